/*
 * Builds a collectible from a neutral mesh, optional meshes per player and one trigger box, and
 * swaps the visible mesh when its owner changes. Init creates all meshes up front, so an owner
 * order only toggles visibility and loads nothing. An object ID of 0 stands for a mesh that was
 * not given, and the owner code tests for it. The trigger box alone takes part in collisions.
 */
#include "cresidentcandy.h"

#include "catomicobject.h"
#include "cengineodecollision.h"
#include "cengines.h"
#include "lcglobals.h"
#include "ownerorder.h"
#include "sorder.h"

cResidentCandy::~cResidentCandy()
{
    LC_ASSERT_AS(m_bInit == false, "m_bInit==false", "close before destroy");
}

void cResidentCandy::Init(cWorldControllers* pWorldControllers, const sCandyDatas& rDatas)
{
    if (m_bInit)
    {
        Close();
    }
    cResidentObject::Init(pWorldControllers, true, lcStringAlloc(rDatas.m_pName));
    m_uShadowStyle = rDatas.m_uShadowStyle;
    m_eOwner = rDatas.m_iOwner;
    m_iRole = rDatas.m_iRole;
    sCollisionObjectSettings sSettings;
    // The meshes are for display only; contacts are left to the zone built below.
    sSettings.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_NONE;
    m_uMeshObjectID = 0;
    if (rDatas.m_pNeutralMesh != nullptr && rDatas.m_pNeutralMesh[0] != 0)
    {
        cAtomicObject* pMesh =
            AddMeshOf(rDatas.m_pNeutralMesh, rDatas.m_bTransparency, rDatas.m_bAnimated, sSettings);
        AddShadowCasterStyled(pMesh, m_uShadowStyle);
        m_uMeshObjectID = pMesh->GetObjectID();
    }
    for (uint32_t i = 0; i < k_MAX_PLAYERS; ++i)
    {
        m_auOwnerMeshObjectID[i] = 0;
        const char* pFile = rDatas.m_apOwnerMeshes[i];
        // A null or an empty name both mean that this player has no mesh. The slot keeps its 0, so
        // the array index stays the player number.
        if (pFile == nullptr || pFile[0] == 0)
        {
            continue;
        }
        cAtomicObject* pMesh =
            AddMeshOf(pFile, rDatas.m_bTransparency, rDatas.m_bAnimated, sSettings);
        AddShadowCasterStyled(pMesh, m_uShadowStyle);
        m_auOwnerMeshObjectID[i] = pMesh->GetObjectID();
        m_pEngines->SetGraphObjectVisible(m_auOwnerMeshObjectID[i], false);
    }
    sCollisionObjectSettings sZone;
    sZone.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_IMMATERIAL;
    sZone.m_uCategoryBits = 0x50000000u;
    sZone.m_uCollideBits = 4;
    sZone.m_uReportBits = 4;
    sZone.m_bStatic = true;
    m_uZoneObjectID = AddBoxAtomic(sZone, rDatas.m_vBoxDown, rDatas.m_vBoxUp)->GetObjectID();
    // Placed once the meshes and the zone have all been added, so none is missing from the object
    // at that point.
    Place(rDatas.m_mPlacement);
    AddLoopingSound(rDatas.m_pSound, rDatas.m_vSoundPosition, m_uSound);
    m_bInit = true;
}

void cResidentCandy::Close()
{
    CloseKind(m_bInit);
}

// Owners 0 to 7 map to their own mesh, and anything else, such as 8 or k_OWNER_NONE, to the
// neutral one. A player without a mesh gives 0, not the neutral mesh.
uint32_t cResidentCandy::MeshShownFor(int32_t iOwner) const
{
    if (iOwner >= 0 && iOwner < static_cast<int32_t>(k_MAX_PLAYERS))
    {
        return m_auOwnerMeshObjectID[iOwner];
    }
    return m_uMeshObjectID;
}

void cResidentCandy::SetOwner(int32_t iOwner)
{
    if (iOwner == m_eOwner)
    {
        return;
    }
    // The old mesh is looked up through m_eOwner, so that member may only change after the swap.
    // Going from 9 to 3 hides the neutral mesh and shows mesh 3; if player 3 has none, nothing is
    // shown.
    if (MeshShownFor(m_eOwner) != 0)
    {
        m_pEngines->SetGraphObjectVisible(MeshShownFor(m_eOwner), false);
    }
    if (MeshShownFor(iOwner) != 0)
    {
        m_pEngines->SetGraphObjectVisible(MeshShownFor(iOwner), true);
    }
    m_eOwner = iOwner;
}

void cResidentCandy::ProcessOrder(const sOrder* pOrder)
{
    LC_ASSERT(m_bInit);
    switch (pOrder->GetType())
    {
    case sOrderTriggerEnable::k_TYPE:
        ProcessSwitchCollision(pOrder, m_uZoneObjectID);
        break;
    case sOrderOwner::k_TYPE:
        if (const sOrderOwner* pOwner = OrderAs<sOrderOwner>(pOrder);
            pOwner != nullptr && IsOwnerInRange(pOwner, k_OWNER_NONE))
        {
            SetOwner(pOwner->m_iOwner);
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
