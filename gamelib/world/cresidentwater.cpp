/*
 * Builds a water body from a surface mesh, a collision mesh, both or neither, and picks the object
 * that stands for it in the world. The bounding sphere of the surface, or else of the collision
 * mesh, sets how far the sound carries. Once initialised, the resident acts only on the set-matrix
 * order and reports others.
 */
#include "cresidentwater.h"

#include <cfloat>

#include "catomicobject.h"
#include "cengineodecollision.h"
#include "cengines.h"
#include "lcglobals.h"
#include "sdescriptordatas.h"
#include "sorder.h"

cResidentWater::~cResidentWater()
{
    LC_ASSERT_AS(m_bInit == false, "m_bInit==false", "close before destroy");
}

void cResidentWater::Init(cWorldControllers* pWorldControllers, const sComDatas& rComDatas,
                          const sWaterDatas& rDatas)
{
    if (m_bInit)
    {
        Close();
    }
    const bool bStatic = rDatas.m_bFourthFlag;
    cResidentObject::Init(pWorldControllers, bStatic,
                          lcStringAlloc(rComDatas.m_sFileName.GetText()));
    sCollisionObjectSettings s;
    s.m_fFriction = rDatas.m_fRoughness;
    s.m_fSoftERP = rDatas.m_fSoftERP;
    s.m_fSoftCFM = rDatas.m_fSoftCFM;
    s.m_bStatic = bStatic;
    m_bFreeze = rDatas.m_bFreeze;
    // These values stand when there is no mesh to measure.
    m_fSoundRadius = 1.0f;
    m_uMainObjectID = 0;
    const bool bSurface = rDatas.m_sFileName.GetLength() != 0;
    const bool bCollisionMesh = rDatas.m_sCollisionMeshFile.GetLength() != 0;
    P3d vCentre;
    if (bSurface)
    {
        // With a separate collision mesh the surface becomes immaterial, so that the water's
        // collision type applies to one mesh only.
        s.m_eCollisionType = bCollisionMesh
                                 ? E_COLLISION_TYPES(E_COLLISION_TYPES::E_COLLISION_TYPE_IMMATERIAL)
                                 : rDatas.m_eCollisionType;
        s.m_uCategoryBits = 0x10000000u | (bCollisionMesh ? 0u : 2u);
        cAtomicObject* p = NewAtomic(rDatas.m_bMayHaveTransparency, false);
        if (rDatas.m_bAnimate)
        {
            p->CreateMeshEx(s, rDatas.m_sFileName.GetText(), "", true, true, false, FLT_MAX);
        }
        else
        {
            p->CreateMesh(s, rDatas.m_sFileName.GetText(), "", true, true, nullptr, 0, true, false,
                          FLT_MAX);
        }
        m_uMainObjectID = p->GetObjectID();
        m_pEngines->GetCollision()->GetBoundingSphere(m_uMainObjectID, vCentre, m_fSoundRadius);
    }
    if (bCollisionMesh)
    {
        s.m_eCollisionType = rDatas.m_eCollisionType;
        // Between them the meshes carry both category bits once. With both present, the surface
        // has 0x10000000 and the collision mesh 2; a mesh on its own has 0x10000002.
        s.m_uCategoryBits = (bSurface ? 0u : 0x10000000u) | 2u;
        cAtomicObject* p = NewAtomic(false, false);
        if (rDatas.m_bAnimate)
        {
            p->CreateMeshEx(s, rDatas.m_sCollisionMeshFile.GetText(), "", true, false, false,
                            FLT_MAX);
        }
        else
        {
            p->CreateMesh(s, rDatas.m_sCollisionMeshFile.GetText(), "", true, true, nullptr, 0,
                          false, false, FLT_MAX);
        }
        if (!bSurface)
        {
            m_uMainObjectID = p->GetObjectID();
            m_pEngines->GetCollision()->GetBoundingSphere(m_uMainObjectID, vCentre, m_fSoundRadius);
        }
    }
    else if (rDatas.m_eCollisionType == E_COLLISION_TYPES::E_COLLISION_TYPE_NONE)
    {
        sCollisionObjectSettings sSphere;
        sSphere.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_IMMATERIAL;
        sSphere.m_uCategoryBits = 0x10000000u;
        sSphere.m_bStatic = bStatic;
        // Without a collision mesh and with collision type NONE, an immaterial sphere supplies the
        // main ID, even if a surface had set it. The sound radius is not touched: it stays at the
        // surface's value, or at 1 without one.
        m_uMainObjectID =
            AddSphereAtomic(sSphere, P3d(0, 0, 0), k_PLACEHOLDER_RADIUS)->GetObjectID();
    }
    Place(rComDatas.mPosition);
    // The sound distance is a fifth of the radius: a mesh with bounding radius 50 gives 10.
    AddLoopingSound(rDatas.m_sSoundFile.GetText(), rDatas.m_vSoundPosition, m_uSound,
                    0.2f * m_fSoundRadius);
    m_bInit = true;
}

void cResidentWater::Close()
{
    CloseKind(m_bInit);
}

void cResidentWater::ProcessOrder(const sOrder* pOrder)
{
    LC_ASSERT(m_bInit);
    if (pOrder->GetType() == sOrderSetMatrix::k_TYPE)
    {
        ProcessSetMatrix(pOrder);
        return;
    }
    ReportUnmanagedOrder(pOrder);
}
