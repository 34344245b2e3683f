/*
 * Runs a bonus that can be hidden and brought back with a new type and amount. Init builds a mesh,
 * an immaterial trigger sphere and two sounds, one looping and one for the return. Orders then
 * switch the sphere, the visibility and the available flag together. No method here counts the
 * reload time down: the bonus returns when a respawn order arrives. A zone id of 0 marks a
 * resident built without a mesh.
 */
#include "cresidentpickupbonus.h"

#include "catomicobject.h"
#include "cengineodecollision.h"
#include "cengines.h"
#include "lcglobals.h"
#include "screationorders.h"
#include "sorder.h"

cResidentPickUpBonus::~cResidentPickUpBonus()
{
    LC_ASSERT_AS(m_bInit == false, "m_bInit==false", "close before destroy");
}

void cResidentPickUpBonus::Init(cWorldControllers* pWorldControllers,
                                const sOrderPickUpBonusCreate& rOrder)
{
    if (m_bInit)
    {
        Close();
    }
    const lcStringFixed<126> sMesh = FixedStringOf(rOrder.m_aFileName);
    const lcStringFixed<126> sName = FixedStringOf(rOrder.m_aDescriptor);
    cResidentObject::Init(pWorldControllers, true, lcStringAlloc(sName.GetText()));
    // Cleared before the mesh check, so that a rebuild without a mesh does not keep the ids of the
    // previous build; ProcessOrder tests the zone id.
    m_uZoneObjectID = 0;
    m_uMeshObjectID = 0;
    m_bAvailable = false;
    if (sMesh.GetLength() == 0)
    {
        // A level's or a host's record: one report, and an inert resident the orders and the
        // unload pass over, rather than a half-made one each later order asserts on.
        LC_ERROR("Can't init resident pick-up bonus without a valid mesh");
        // Set on this path too, because ProcessOrder asserts the flag and CloseKind expects it.
        m_bInit = true;
        return;
    }
    m_uShadowStyle = static_cast<uint32_t>(rOrder.m_iShadowStyle);
    LC_ASSERT_AS(rOrder.m_iBonusType != k_BONUS_NONE, "eBonusType != E_CARBONUS_TYPE_NONE");
    LC_ASSERT_AS(rOrder.m_dReloadTime >= 0.0, "tReloadTime >= 0.f");
    m_eBonusType = rOrder.m_iBonusType;
    m_uAmount = static_cast<uint32_t>(rOrder.m_iAmount);
    m_tReloadTime = rOrder.m_dReloadTime;
    sCollisionObjectSettings sSettings;
    sSettings.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_NONE;
    cAtomicObject* pMesh = AddMeshOf(sMesh.GetText(), rOrder.m_uMayHaveTransparency != 0,
                                     rOrder.m_uAnimate != 0, sSettings);
    // Style 0 registers no caster; styles 1 and 2 are the others accepted.
    AddShadowCasterStyled(pMesh, m_uShadowStyle);
    m_uMeshObjectID = pMesh->GetObjectID();
    sCollisionObjectSettings sZone;
    sZone.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_IMMATERIAL;
    sZone.m_uCategoryBits = 0x50000000u;
    sZone.m_bStatic = true;
    m_uZoneObjectID =
        AddSphereAtomic(sZone, PointOf(rOrder.m_aValidationCenter), rOrder.m_fValidationRadius)
            ->GetObjectID();
    Place(MatrixOf(rOrder.m_aPlacement));
    const lcStringFixed<126> sSound = FixedStringOf(rOrder.m_aSound);
    const P3d vSoundPosition = PointOf(rOrder.m_aSoundPosition);
    AddLoopingSound(sSound.GetText(), vSoundPosition, m_uSound);
    // Play style 0 plays once, and the sound stays silent until ProcessRespawn activates it.
    AddSound("3d events/pickup_respawn.wav", vSoundPosition, 0, 0, 0, m_uRespawnSound, false, 0);
    // Sound offsets are in the resident's frame, so this follows Place; the velocity is zero
    // because the resident is static.
    UpdateSoundPositions(P3d(0.0f, 0.0f, 0.0f));
    m_bAvailable = true;
    m_bInit = true;
}

void cResidentPickUpBonus::Close()
{
    CloseKind(m_bInit);
}

void cResidentPickUpBonus::ProcessRespawn(const sOrder* pOrder)
{
    const sOrderPickUpRespawn* pRespawn = OrderAs<sOrderPickUpRespawn>(pOrder);
    if (pRespawn == nullptr)
    {
        // An order that cannot be read as a respawn leaves the bonus unchanged, hidden or not.
        return;
    }
    const uint8_t uSound = pRespawn->m_uFlag;
    // Held as signed values, so an amount of zero or below trips the assertion further down.
    const int32_t aiBonus[2] = {static_cast<int32_t>(pRespawn->m_uBonusType),
                                static_cast<int32_t>(pRespawn->m_uAmount)};
    // The flag only chooses whether the return is heard; the bonus comes back either way.
    if (uSound != 0)
    {
        ActivateSound(m_uRespawnSound, true, false);
        UpdateSoundPositions(P3d(0.0f, 0.0f, 0.0f));
    }
    LC_ASSERT_AS(aiBonus[0] != k_BONUS_NONE, "eBonusType != E_CARBONUS_TYPE_NONE");
    LC_ASSERT_AS(aiBonus[1] > 0, "uAmount > 0");
    // The order replaces what Init stored: a bonus hidden with amount 10 and respawned with 25 is
    // then worth 25.
    m_eBonusType = aiBonus[0];
    m_uAmount = static_cast<uint32_t>(aiBonus[1]);
    m_pEngines->GetCollision()->EnableObject(m_uZoneObjectID, true);
    SetVisible(true);
    m_bAvailable = true;
}

void cResidentPickUpBonus::ProcessOrder(const sOrder* pOrder)
{
    LC_ASSERT(m_bInit);
    if (m_uZoneObjectID == 0)
    {
        return; // built without a mesh: nothing to show, take or bring back
    }
    switch (pOrder->GetType())
    {
    case sOrderParticlesAttach::k_TYPE:
        ProcessAttachMesh(pOrder);
        break;
    case sOrderBillboardAttach::k_TYPE:
        ProcessAttachBillboard(pOrder);
        break;
    case sOrderPickUpHide::k_TYPE:
        // Type and amount stay as they are while hidden, until the next respawn overwrites them.
        m_pEngines->GetCollision()->EnableObject(m_uZoneObjectID, false);
        SetVisible(false);
        m_bAvailable = false;
        break;
    case sOrderPickUpRespawn::k_TYPE:
        ProcessRespawn(pOrder);
        break;
    case sOrderSetMatrix::k_TYPE:
        ProcessSetMatrix(pOrder);
        break;
    default:
        ReportUnmanagedOrder(pOrder);
        break;
    }
}
