/*
 * Turns a default-object descriptor into a resident made of a visible mesh, a collision shape or
 * both, and lets later orders hang effects on it. Init creates the mesh first, then asks
 * AddCollision for the shape, and from the two results decides which atomic is the main object;
 * shadow, placement and sound follow. Two ids are kept because the main object can be a collision
 * shape while the reflector order needs the visible mesh. ProcessOrder expects an initialised
 * resident and passes attachments to the base's handlers or to ProcessAttachLensFlare.
 */
#include "cresidentfromini.h"

#include <cfloat>

#include "catomiclensflare.h"
#include "cengineodecollision.h"
#include "cengines.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "screationorders.h"
#include "sdescriptordatas.h"
#include "sorder.h"

cResidentFromIni::~cResidentFromIni()
{
    LC_ASSERT_AS(m_bInit == false, "m_bInit==false", "close before destroy");
}

void cResidentFromIni::Init(cWorldControllers* pWorldControllers,
                            cResidentController* pResidentController, const sComDatas& rComDatas,
                            const sDefaultObjectDatas& rDatas, bool bStatic)
{
    LC_ASSERT(rDatas.eColType != E_COLLISION_TYPES::E_COLLISION_TYPE_NONE || !rDatas.bReceiveFX,
              "Object with no collision at all can't receiveFX");
    if (m_bInit)
    {
        Close();
    }
    cResidentObject::Init(pWorldControllers, bStatic,
                          lcStringAlloc(rComDatas.m_sFileName.GetText()));
    m_pResidentController = pResidentController;
    // Both ids are cleared first, since a descriptor without a mesh or shape may set neither, and
    // an id from an earlier Init must not survive.
    m_uMeshObjectID = 0;
    m_uMainObjectID = 0;
    // True just for a shape the descriptor names itself, a mesh file or a primitive; the
    // placeholder sphere of AddCollision does not count.
    const bool bHasCollision = rDatas.szCollisionMeshFile.GetLength() != 0 ||
                               rDatas.m_sColPrimDatas.eType != E_PRIMITIVES::E_PRIMITIVE_NONE;
    // The ground bit is swapped, not added: an object that must not meet ground bodies carries 2
    // in place of 1.
    const uint32_t uGroundBits = rDatas.m_bDontCollideGroundBody ? 2u : 1u;
    cAtomicObject* pMesh = nullptr;
    if (rDatas.szMeshFile.GetLength() != 0)
    {
        sCollisionObjectSettings sMesh;
        sMesh.m_fFriction = rDatas.m_fRoughness;
        sMesh.m_bStatic = bStatic;
        // With a shape of its own to collide with, the visible mesh becomes immaterial, so the
        // object is not solid twice.
        sMesh.m_eCollisionType =
            bHasCollision ? E_COLLISION_TYPES(E_COLLISION_TYPES::E_COLLISION_TYPE_IMMATERIAL)
                          : rDatas.eColType;
        // An FX-receiving mesh without a separate shape gets 0x30000001, or 0x30000002 when it
        // avoids ground bodies. With a separate shape it keeps 0x30000000 and the ground bit goes
        // to that shape.
        sMesh.m_uCategoryBits =
            (rDatas.bReceiveFX ? 0x30000000u : 0x10000000u) | (bHasCollision ? 0u : uGroundBits);
        pMesh = NewAtomic(rDatas.m_bSeventhFlag && rDatas.m_bMayHaveTransparency, false);
        if (rDatas.m_bAnimate)
        {
            pMesh->CreateMeshEx(sMesh, rDatas.szMeshFile.GetText(), "",
                                rDatas.m_bDontCastShadowOnLightMap, rDatas.m_bSeventhFlag,
                                rDatas.m_bAllowDynamicLighting, rDatas.m_fVisibleDist);
        }
        else
        {
            pMesh->CreateMesh(sMesh, rDatas.szMeshFile.GetText(), "", false,
                              rDatas.m_bDontCastShadowOnLightMap, nullptr, 0, rDatas.m_bSeventhFlag,
                              rDatas.m_bAllowDynamicLighting, rDatas.m_fVisibleDist);
        }
        m_uMainObjectID = m_uMeshObjectID = pMesh->GetObjectID();
    }
    cAtomicObject* pCollision = AddCollision(rDatas, bStatic);
    // A mesh with a declared shape stays the main object. Without a mesh the shape takes that
    // place. A mesh with neither shape nor collision type yields it to the placeholder sphere,
    // while m_uMeshObjectID still names the mesh.
    if (pCollision != nullptr && (pMesh == nullptr || !bHasCollision))
    {
        m_uMainObjectID = pCollision->GetObjectID();
    }
    if (pMesh != nullptr)
    {
        AddShadowCasterStyled(pMesh, rDatas.uShadowStyle); // the visible mesh casts, never a
                                                           // collision shape
    }
    Place(rComDatas.mPosition);
    AddLoopingSound(rDatas.m_sSoundFile.GetText(), rDatas.m_vSoundPosition, m_uSound, 5.0f);
    m_bInit = true;
}

// Creates at most one atomic and returns it, or null when the visible mesh does the colliding or
// there is nothing to build. A collision mesh file wins over a primitive, and the placeholder
// sphere is the last choice.
cAtomicObject* cResidentFromIni::AddCollision(const sDefaultObjectDatas& rDatas, bool bStatic)
{
    sCollisionObjectSettings s;
    s.m_fFriction = rDatas.m_fRoughness;
    s.m_bStatic = bStatic;
    s.m_eCollisionType = rDatas.eColType;
    // Bit 0x10000000 is given here only when no visible mesh carries it already: a lone collider
    // gets 0x10000001, one beside a mesh just 1.
    s.m_uCategoryBits = (rDatas.szMeshFile.GetLength() != 0 ? 0u : 0x10000000u) |
                        (rDatas.m_bDontCollideGroundBody ? 2u : 1u);
    const sColPrimDatas& rPrim = rDatas.m_sColPrimDatas;
    if (rDatas.szCollisionMeshFile.GetLength() != 0)
    {
        cAtomicObject* p = NewAtomic(false, false);
        if (rDatas.m_bAnimate)
        {
            p->CreateMeshEx(s, rDatas.szCollisionMeshFile.GetText(), "", true, false, false,
                            FLT_MAX);
        }
        else
        {
            p->CreateMesh(s, rDatas.szCollisionMeshFile.GetText(), "", true, true, nullptr, 0,
                          false, false, FLT_MAX);
        }
        return p;
    }
    if (rPrim.eType != E_PRIMITIVES::E_PRIMITIVE_NONE)
    {
        cAtomicObject* p = NewAtomic(false, false);
        // Sphere and box are offset by the descriptor's relative position; the plane takes neither
        // position nor size from it.
        switch (rPrim.eType)
        {
        case E_PRIMITIVES::E_PRIMITIVE_SPHERE:
            p->CreateCollisionSphere(s, rPrim.m_vRelPosition, rPrim.m_fRadius);
            break;
        case E_PRIMITIVES::E_PRIMITIVE_BOX:
            p->CreateCollisionBox(s, rPrim.m_vRelPosition, rPrim.m_vLengths);
            break;
        case E_PRIMITIVES::E_PRIMITIVE_PLANE:
            p->CreateCollisionPlane(s);
            break;
        default:
            LC_ERROR("unmanaged collision primitive : %s", GetPrimitiveName(rPrim.eType));
            break;
        }
        return p;
    }
    // An object with no collision type and no shape still gets an immaterial sphere, so that it
    // has an object id even without a mesh.
    if (rDatas.eColType == E_COLLISION_TYPES::E_COLLISION_TYPE_NONE)
    {
        sCollisionObjectSettings sSphere;
        sSphere.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_IMMATERIAL;
        sSphere.m_uCategoryBits = 0x10000000u;
        sSphere.m_bStatic = bStatic;
        cAtomicObject* p = AddSphereAtomic(sSphere, P3d(0, 0, 0), k_PLACEHOLDER_RADIUS);
        m_uMainObjectID = p->GetObjectID();
        return p;
    }
    return nullptr;
}

void cResidentFromIni::Close()
{
    CloseKind(m_bInit);
}

void cResidentFromIni::ProcessAttachLensFlare(const sOrder* pOrder)
{
    // The size is checked before the cast, because reading the fields of a shorter order would run
    // past its end. Such an order is reported and dropped.
    if (pOrder->GetSize() < sizeof(sOrderLensFlareAttach))
    {
        LC_ERROR("order %u too short", pOrder->GetType());
        return;
    }
    const sOrderLensFlareAttach& r = *static_cast<const sOrderLensFlareAttach*>(pOrder);
    sLensFlareDatas sFlare;
    sFlare.m_sFileName = FixedStringOf(r.m_aFileName);
    sFlare.m_afLengths[0] = r.m_afLengths[0];
    sFlare.m_afLengths[1] = r.m_afLengths[1];
    sFlare.m_uColor = r.m_uColor;
    sFlare.m_fConeAngle = r.m_fConeAngle;
    sFlare.m_mPlacement = MatrixOf(r.m_aPlacement);
    cAtomicLensFlare* pFlare = LC_NEW(cAtomicLensFlare)();
    pFlare->Init(m_pEngines, m_pWorldControllers, m_pResidentController, m_uResidentID, sFlare,
                 false, false);
    // The flare joins the resident's list after the resident was placed, so the matrix updates are
    // run again here with its new index.
    const uint32_t uIndex = AddAtomic(pFlare);
    m_bUpdateSubObjects = true;
    UpdateCollisionMatrix(uIndex);
    UpdateAtomicMatrix(uIndex);
}

void cResidentFromIni::ProcessOrder(const sOrder* pOrder)
{
    LC_ASSERT(m_bInit);
    switch (pOrder->GetType())
    {
    case sOrderAnimationAttach::k_TYPE:
        // A too short animation order is skipped without a report, unlike the lens flare order.
        if (pOrder->GetSize() >= sizeof(sOrderAnimationAttach))
        {
            const sOrderAnimationAttach& r = *static_cast<const sOrderAnimationAttach*>(pOrder);
            sAnimationDatas sAnimation;
            sAnimation.m_sFileName = FixedStringOf(r.m_aFileName);
            sAnimation.m_vBoxCenter = PointOf(r.m_aBoxCenter);
            sAnimation.m_vBoxLengths = PointOf(r.m_aBoxLengths);
            AddAnimationBox(sAnimation);
        }
        break;
    case sOrderParticlesAttach::k_TYPE:
        ProcessAttachMesh(pOrder);
        break;
    case sOrderBillboardAttach::k_TYPE:
        ProcessAttachBillboard(pOrder);
        break;
    case sOrderLensFlareAttach::k_TYPE:
        ProcessAttachLensFlare(pOrder);
        break;
    case sOrderReflectorAttach::k_TYPE:
        // Uses the mesh id and not the main id, which may name a collision shape or the
        // placeholder.
        ProcessReflector(pOrder, m_uMeshObjectID);
        break;
    case sOrderDebugShape::k_TYPE:
        ProcessReflectorBox(pOrder);
        break;
    case sOrderVisible::k_TYPE:
        // An order that OrderAs does not accept leaves the visibility as it was.
        if (const sOrderVisible* pVisible = OrderAs<sOrderVisible>(pOrder))
        {
            SetVisible(pVisible->m_uVisible != 0);
        }
        break;
    case sOrderSetMatrix::k_TYPE:
        ProcessSetMatrix(pOrder);
        break;
    default:
        ReportUnmanagedOrder(pOrder);
        break;
    }
}
