/*
 * Builds a static decor piece and the box that marks where its force acts, and works out that
 * force as one world vector. Init creates the optional visible mesh, lets AddCollision add a
 * collision mesh or a placeholder sphere, adds the special box, places the resident and then turns
 * the force by the placed matrix. The force is not applied here: other code reads it through
 * GetForce and finds the box by its id. The only order handled is the one that sets the matrix.
 */
#include "cresidentforceemitter.h"

#include <cfloat>

#include "catomicobject.h"
#include "cengineodecollision.h"
#include "cengines.h"
#include "lcglobals.h"
#include "sdescriptordatas.h"
#include "sorder.h"

cResidentForceEmitter::~cResidentForceEmitter()
{
    LC_ASSERT_AS(m_bInit == false, "m_bInit==false", "close before destroy");
}

void cResidentForceEmitter::Init(cWorldControllers* pWorldControllers, const sComDatas& rComDatas,
                                 const sForceEmitterDatas& rDatas)
{
    if (m_bInit)
    {
        Close();
    }
    cResidentObject::Init(pWorldControllers, true, lcStringAlloc(rComDatas.m_sFileName.GetText()));
    const bool bMesh = rDatas.m_sFileName.GetLength() != 0;
    const bool bCollisionMesh = rDatas.m_sCollisionMeshFile.GetLength() != 0;
    m_uMainObjectID = 0;
    if (bMesh)
    {
        sCollisionObjectSettings sMesh;
        sMesh.m_bStatic = true;
        sMesh.m_fFriction = rDatas.m_fRoughness;
        // Just one shape carries the record's collision type. When a separate collision mesh
        // exists, the visible mesh turns immaterial and leaves the contact to it.
        sMesh.m_eCollisionType =
            bCollisionMesh ? E_COLLISION_TYPES(E_COLLISION_TYPES::E_COLLISION_TYPE_IMMATERIAL)
                           : rDatas.m_eCollisionType;
        // A mesh that receives FX gets 0x30000001 when it is its own collider and 0x30000000 when
        // a collision mesh takes over bit 1.
        sMesh.m_uCategoryBits =
            (rDatas.m_bReceiveFX ? 0x30000000u : 0x10000000u) | (bCollisionMesh ? 0u : 1u);
        cAtomicObject* pMesh = NewAtomic(rDatas.m_bMayHaveTransparency, false);
        if (rDatas.m_bAnimate)
        {
            pMesh->CreateMeshEx(sMesh, rDatas.m_sFileName.GetText(), "", false, true, false,
                                FLT_MAX);
        }
        else
        {
            pMesh->CreateMesh(sMesh, rDatas.m_sFileName.GetText(), "", false, false, nullptr, 0,
                              true, false, FLT_MAX);
        }
        m_uMainObjectID = pMesh->GetObjectID();
        AddShadowCasterStyled(pMesh, rDatas.m_uShadowStyle);
    }
    AddCollision(rDatas, bMesh);
    sCollisionObjectSettings sBox;
    sBox.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_IMMATERIAL;
    sBox.m_uReportFlags = 2;
    sBox.m_uCategoryBits = 0x40000000u;
    sBox.m_uCollideBits = 4;
    sBox.m_uReportBits = 4;
    sBox.m_bStatic = true;
    m_uZoneObjectID =
        AddBoxAtomic(sBox, rDatas.m_vSpecialBoxDown, rDatas.m_vSpecialBoxUp)->GetObjectID();
    Place(rComDatas.mPosition);
    AddLoopingSound(rDatas.m_sSoundFile.GetText(), rDatas.m_vSoundPosition, m_uSound, 5.0f);
    // Read after Place, so that the force is turned by the placement given to this Init.
    lgMatrix mTurn = m_mMatrix;
    // Clearing the position leaves the turn without the translation; otherwise an emitter standing
    // at x = 500 would add 500 to the force. With a half turn about Y, direction (0, 0, 1) at
    // power 20 becomes (0, 0, -20).
    mTurn.SetPosition(P3d(0.0f, 0.0f, 0.0f));
    m_vForce = mTurn.TransformCoord(rDatas.m_vForceDirection * rDatas.m_fForcePower);
    m_bInit = true;
}

// Runs after the visible mesh is made, because the placeholder branch may replace the main object
// id that the mesh has just set.
void cResidentForceEmitter::AddCollision(const sForceEmitterDatas& rDatas, bool bHasMesh)
{
    if (rDatas.m_sCollisionMeshFile.GetLength() != 0)
    {
        sCollisionObjectSettings sCollision;
        sCollision.m_bStatic = true;
        sCollision.m_fFriction = rDatas.m_fRoughness;
        sCollision.m_eCollisionType = rDatas.m_eCollisionType;
        sCollision.m_uCategoryBits = 1;
        cAtomicObject* pCollision = NewAtomic(false, false);
        if (rDatas.m_bAnimate)
        {
            pCollision->CreateMeshEx(sCollision, rDatas.m_sCollisionMeshFile.GetText(), "", true,
                                     false, false, FLT_MAX);
        }
        else
        {
            pCollision->CreateMesh(sCollision, rDatas.m_sCollisionMeshFile.GetText(), "", true,
                                   true, nullptr, 0, false, false, FLT_MAX);
        }
        return;
    }
    // Without a collision mesh, a sphere stands in when there is no visible mesh or when the
    // record asks for no collision. In the second case the main id moves from the mesh to the
    // sphere. A mesh with a real collision type needs nothing more, as it collides itself.
    if (rDatas.m_eCollisionType == E_COLLISION_TYPES::E_COLLISION_TYPE_NONE || !bHasMesh)
    {
        sCollisionObjectSettings sSphere;
        sSphere.m_bStatic = true;
        sSphere.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_IMMATERIAL;
        sSphere.m_uCategoryBits = 0x10000000u;
        m_uMainObjectID =
            AddSphereAtomic(sSphere, P3d(0.0f, 0.0f, 0.0f), k_PLACEHOLDER_RADIUS)->GetObjectID();
    }
}

void cResidentForceEmitter::Close()
{
    CloseKind(m_bInit);
}

void cResidentForceEmitter::ProcessOrder(const sOrder* pOrder)
{
    LC_ASSERT(m_bInit);
    if (pOrder->GetType() == sOrderSetMatrix::k_TYPE)
    {
        ProcessSetMatrix(pOrder);
        return;
    }
    ReportUnmanagedOrder(pOrder);
}
