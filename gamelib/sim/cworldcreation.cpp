// The creation orders of the world: each makes a resident of its type and hands the payload to
// its class's Init.
#include "cworld.h"

#include <cstring>

#include "cdatabank.h"
#include "cengines.h"
#include "cresidentcontroller.h"
#include "cresidentcar.h"
#include "cresidentkinds.h"
#include "cworldcontrollers.h"
#include "lcglobals.h"
#include "screationorders.h"
#include "sdescriptordatas.h"
#include "sorder.h"

namespace
{
// Copies a T out of the order's bytes, uOffset counted from the start of the header. The copy goes
// through memcpy because the offset need not suit T's alignment. Nothing here checks the order's
// size, so callers first compare it with the table's minimum. T has to be a type that can be
// copied byte by byte.
template <typename T> T Read(const sOrder* pOrder, uint32_t uOffset)
{
    T t;
    std::memcpy(static_cast<void*>(&t), reinterpret_cast<const uint8_t*>(pOrder) + uOffset,
                sizeof(T));
    return t;
}

// Order 36 has nothing to read past the common datas, so this end is its minimum size in the table
// below. With the id at bytes 8 to 11, the common datas fill bytes 12 to 211.
constexpr uint32_t k_COM_DATAS_END = 212; // header, id and the common datas

// One row ties an order type to the resident type the controller is asked to build and to the
// fewest bytes the order may have. A longer order passes the size test too.
struct sCreation
{
    uint32_t m_uOrder;
    uint32_t m_eResident;
    uint32_t m_uMinSize;
};
// The table decides what counts as a creation order: a type without a row is not one, even if the
// switch in ProcessCreationOrder has a case for it. Several orders may build the same resident
// type, as 2, 3 and 4 do for cameras. A new order needs both a row here and a case there, and the
// row's resident type must match the class named in that case, or the cast in CreateResident gives
// null and Init is skipped. The sequence of rows has no effect on the lookup.
constexpr sCreation k_aCREATIONS[] = {
    {1, E_RESIDENT_WORLD, sizeof(sOrderWorldCreate)},
    {2, E_RESIDENT_CAMERA, sizeof(sOrderCameraCreate)},
    {3, E_RESIDENT_CAMERA, sizeof(sOrderCameraManagerCreate)},
    {4, E_RESIDENT_CAMERA, sizeof(sOrderPOVCameraCreate)},
    {10, E_RESIDENT_LIGHT, sizeof(sOrderLightCreate)},
    {14, E_RESIDENT_GHOSTCAR, sizeof(sOrderGhostCarCreate)},
    {15, E_RESIDENT_PRIMITIVE, sizeof(sOrderPrimitiveCreate)},
    {16, E_RESIDENT_JOINTPRIMITIVE, sizeof(sOrderJointPrimitiveCreate)},
    {17, E_RESIDENT_BREAKABLE, sizeof(sOrderBreakableCreate)},
    {51, E_RESIDENT_CAR, sizeof(sOrderCarCreate)},
    {12, E_RESIDENT_FROMINI, sizeof(sOrderDefaultObjectCreate)},
    {13, E_RESIDENT_FROMINI, sizeof(sOrderDefaultObjectCreate) + 5},
    {18, E_RESIDENT_TRACKPART, sizeof(sOrderTrackPartCreate)},
    {19, E_RESIDENT_CHECKPOINT, sizeof(sOrderCheckpointCreate)},
    {20, E_RESIDENT_CANDY, sizeof(sOrderValidationBoxCreate)},
    {21, E_RESIDENT_LOOPING, sizeof(sOrderLoopingCreate)},
    {22, E_RESIDENT_FORCEEMITTER, sizeof(sOrderForceEmitterCreate)},
    {23, E_RESIDENT_PICKUPBONUS, sizeof(sOrderPickUpBonusCreate)},
    {24, E_RESIDENT_CARBONUSROCKET, sizeof(sOrderRocketCreate)},
    {25, E_RESIDENT_CARBONUSOIL, sizeof(sOrderOilCreate)},
    {26, E_RESIDENT_CARBONUSTRAP, sizeof(sOrderTrapCreate)},
    {27, E_RESIDENT_CARBONUSOBSTACLE, sizeof(sOrderObstacleCreate)},
    {28, E_RESIDENT_CARBONUSFREEZE, sizeof(sOrderFreezeCreate)},
    {29, E_RESIDENT_CARBONUSMORTAR, sizeof(sOrderMortarCreate)},
    {30, E_RESIDENT_DUMMY, sizeof(sOrderDummyCreate)},
    {31, E_RESIDENT_DUMMY, sizeof(sOrderChallengeDummyCreate)},
    {32, E_RESIDENT_WATER, sizeof(sOrderWaterCreate)},
    {33, E_RESIDENT_WATER, sizeof(sOrderWaterCreate)},
    {34, E_RESIDENT_DETECT, sizeof(sOrderAIDetectCreate)},
    {35, E_RESIDENT_DETECT, sizeof(sOrderGameAreaCreate)},
    {36, E_RESIDENT_DETECT, k_COM_DATAS_END},
    {37, E_RESIDENT_DETECT, sizeof(sOrderGameAreaCreate)},
    {38, E_RESIDENT_DETECT, sizeof(sOrderCameraAreaCreate)},
    {39, E_RESIDENT_PICKUP, sizeof(sOrderDefiCreate)},
    {45, E_RESIDENT_GRAPHNODE, sizeof(sOrderGraphNodeCreate)},
};

// Scans the table from the top and returns the matching row, or null when the type creates
// nothing. The row lives in constant static storage, so the pointer stays valid.
const sCreation* FindCreation(uint32_t uType)
{
    for (const sCreation& r : k_aCREATIONS)
    {
        if (r.m_uOrder == uType)
        {
            return &r;
        }
    }
    return nullptr;
}

// The order's float triples are byte-packed: they may not be aligned.
P3d Vector(const void* pValues)
{
    // Copying into a local array first avoids reading floats through a misaligned pointer. The
    // caller must supply at least 12 readable bytes.
    float afValues[3];
    std::memcpy(afValues, pValues, sizeof(afValues));
    return P3d(afValues[0], afValues[1], afValues[2]);
}

// Orders 25, 26, 27 and 29 share one layout.
const sOrderOilCreate& BonusCreate(const sOrder* pOrder)
{
    // The result refers to the order's own memory and must not be kept after the order is gone.
    // The size was checked against the order's own record type, so a field added to only one of
    // the four layouts would break this shared reading.
    return *static_cast<const sOrderOilCreate*>(pOrder);
}

// Order 19: names of 128 bytes, the validation box, the sound and the challenge's value.
void InitCheckpoint(cResidentCheckpoint* p, cWorldControllers* pControllers,
                    const sOrderCheckpointCreate& r)
{
    using tName = lcStringFixed<126>;
    // The fixed strings are locals that live until the function returns, so the text pointers
    // passed to Init below hold for the whole call.
    const tName sName = cResidentObject::RecordOf<tName>(r.m_aName);
    const tName sMesh = cResidentObject::RecordOf<tName>(r.m_aFileName);
    const tName sCollision = cResidentObject::RecordOf<tName>(r.m_aCollisionMesh);
    const tName sSound = cResidentObject::RecordOf<tName>(r.m_aSound);
    lgMatrix mPlacement;
    GetPackedMatrix(r.m_aPlacement, mPlacement);
    mPlacement.SetChanged(true);
    // The packed flags are integers, and each is compared with zero so that any non-zero value
    // counts as true. The float triples go through Vector because of their packing.
    p->Init(pControllers, lcStringAlloc(sName.GetText()), sMesh.GetText(), sCollision.GetText(),
            mPlacement, Vector(r.m_afValidationBoxDown), Vector(r.m_afValidationBoxUp),
            r.m_uMayHaveTransparency != 0, r.m_uShadowStyle, r.m_uDontCastShadowOnLightMap != 0,
            r.m_uCollisionMeshReceiveFX != 0, sSound.GetText(), Vector(r.m_afSoundPosition),
            r.m_fRoughness, r.m_uInvert != 0, r.m_uHidden != 0, r.m_uChallengeValue);
}

// Order 20: short names of 60 bytes; the second name is the neutral mesh, the file names the
// owners' meshes.
void InitCandy(cResidentCandy* p, cWorldControllers* pControllers,
               const sOrderValidationBoxCreate& r)
{
    using tName = lcStringFixed<58>;
    const tName sName = cResidentObject::RecordOf<tName>(r.m_aName);
    // One mesh name for each possible owner, copied out before the datas below take pointers to
    // the texts.
    tName asFiles[sOrderValidationBoxCreate::k_FILE_NAMES];
    for (uint32_t i = 0; i < sOrderValidationBoxCreate::k_FILE_NAMES; ++i)
    {
        asFiles[i] = cResidentObject::RecordOf<tName>(r.m_aaFileNames[i]);
    }
    const tName sSound = cResidentObject::RecordOf<tName>(r.m_aSound);
    const tName sNeutral = cResidentObject::RecordOf<tName>(r.m_aSecondName);
    // The loop below runs to k_MAX_PLAYERS but indexes asFiles, which has k_FILE_NAMES entries.
    // The assertion stops the build if the two counts drift apart, which would otherwise read past
    // the array or leave names unused.
    static_assert(sOrderValidationBoxCreate::k_FILE_NAMES == cResidentCandy::k_MAX_PLAYERS);
    // The datas borrow the texts of the local strings above instead of owning copies. They are
    // good for the Init call at the end and must not outlive this function.
    cResidentCandy::sCandyDatas d;
    d.m_pName = sName.GetText();
    d.m_pNeutralMesh = sNeutral.GetText();
    for (uint32_t i = 0; i < cResidentCandy::k_MAX_PLAYERS; ++i)
    {
        // The index is the owner's number, so the order of the file names in the record decides
        // which mesh belongs to which owner.
        d.m_apOwnerMeshes[i] = asFiles[i].GetText();
    }
    GetPackedMatrix(r.m_aPlacement, d.m_mPlacement);
    d.m_mPlacement.SetChanged(true);
    d.m_vBoxDown = Vector(r.m_afValidationBoxDown);
    d.m_vBoxUp = Vector(r.m_afValidationBoxUp);
    d.m_bTransparency = r.m_uMayHaveTransparency != 0;
    d.m_bAnimated = r.m_uAnimate != 0;
    d.m_uShadowStyle = r.m_uShadowStyle;
    d.m_pSound = sSound.GetText();
    d.m_vSoundPosition = Vector(r.m_afSoundPosition);
    // Owner and role travel as unsigned words and are read as signed ones, so 0xFFFFFFFF arrives
    // as -1.
    d.m_iOwner = static_cast<int32_t>(r.m_uOwnerTeam);
    d.m_iRole = static_cast<int32_t>(r.m_uCreationOrigin);
    p->Init(pControllers, d);
}

// Order 3 brings only a kind and its settings. The other camera datas keep the defaults of
// sCameraDatas, so a new default there also reaches these cameras.
cResidentCamera::sCameraDatas ManagerCameraDatas(const sOrderCameraManagerCreate& r)
{
    cResidentCamera::sCameraDatas d;
    d.m_uKind = static_cast<uint32_t>(r.m_iCameraKind);
    d.m_sSettings = cResidentObject::RecordOf<lgCameraSettings>(r.m_aCameraSettings);
    return d;
}

// Order 4 brings a name and a placement in its common datas but no lens settings of its own, so
// the caller passes in the level's settings.
cResidentCamera::sCameraDatas PovCameraDatas(const sOrderPOVCameraCreate& r,
                                             const lgCameraSettings& rLevelCamera)
{
    const sComDatas sCom = cResidentObject::RecordOf<sComDatas>(r.m_aComDatas);
    cResidentCamera::sCameraDatas d;
    d.m_sName.AssignText(sCom.m_sFileName.GetText());
    d.m_uScriptType = 4;
    d.m_mBase = sCom.mPosition;
    // The aim point starts at the camera's own position; the viewing direction is not derived from
    // it here.
    d.m_vAimPoint = sCom.mPosition.GetPosition();
    d.m_sSettings = rLevelCamera;
    return d;
}

// Order 30's word, or order 31's creation origin: the dummy reads the word at the end.
int32_t DummyValue(const sOrder* pOrder)
{
    // The two records keep their word in different fields, so the type has to be tested before the
    // cast. Every type other than order 30 is read as order 31, so callers may pass only these
    // two.
    if (pOrder->GetType() == sOrderDummyCreate::k_TYPE)
    {
        return static_cast<int32_t>(static_cast<const sOrderDummyCreate*>(pOrder)->m_uValue);
    }
    return static_cast<int32_t>(static_cast<const sOrderChallengeDummyCreate*>(pOrder)->m_uOrigin);
}

// Orders 34 to 38: the zone's shape; the fog's is a sphere of 10.
cResidentDetect::sDetectDatas ZoneDatas(const sOrder* pOrder)
{
    // Fields that a case does not set keep their defaults; the detect flag and the zone role are
    // set for order 34 alone.
    cResidentDetect::sDetectDatas d;
    switch (pOrder->GetType())
    {
    case sOrderAIDetectCreate::k_TYPE:
    {
        // This record is the only one of the five that brings a flag and a role along with its
        // primitive type and lengths.
        const auto& r = *static_cast<const sOrderAIDetectCreate*>(pOrder);
        d.m_ePrimitive = r.m_iPrimitiveType;
        d.m_vSize = Vector(r.m_aLengths);
        d.m_iDetectFlag = r.m_iOne;
        d.m_eZoneRole = r.m_iZoneKind;
        break;
    }
    case sOrderFogCreate::k_TYPE:
        // The fog order may end right after the common datas, so the shape comes from constants.
        // Reading lengths from it could run past its end.
        d.m_ePrimitive = E_PRIMITIVES::E_PRIMITIVE_SPHERE;
        d.m_vSize = P3d(10.0f, 10.0f, 10.0f);
        break;
    case sOrderCameraAreaCreate::k_TYPE:
    {
        // The shape is free here as for order 34, but the record gives no flag or role to copy.
        const auto& r = *static_cast<const sOrderCameraAreaCreate*>(pOrder);
        d.m_ePrimitive = r.m_iPrimitiveType;
        d.m_vSize = Vector(r.m_aLengths);
        break;
    }
    // Orders 35 and 37 arrive here, and the table demands the size of sOrderGameAreaCreate for
    // both, so the lengths lie inside the order. Another zone order added without its own case
    // would also be read with this layout.
    default: // the minimap's and the game area's boxes: their lengths follow the common datas
        d.m_ePrimitive = E_PRIMITIVES::E_PRIMITIVE_BOX;
        d.m_vSize = Vector(static_cast<const sOrderGameAreaCreate*>(pOrder)->m_aLengths);
        break;
    }
    return d;
}
} // namespace

// Tells which id an order would create without creating anything. It returns false both for a type
// that is not in the table and for an order that is too short, and then leaves ruID untouched.
bool cWorld::GetCreationID(const sOrder* pOrder, uint32_t& ruID)
{
    const sCreation* pCreation = FindCreation(pOrder->GetType());
    if (pCreation == nullptr || pOrder->GetSize() < pCreation->m_uMinSize)
    {
        return false;
    }
    // The world order keeps its id at byte 12, the other creation orders at byte 8.
    // ProcessCreationOrder uses the same offsets, and the two must change together.
    ruID = Read<uint32_t>(pOrder, pOrder->GetType() == sOrderWorldCreate::k_TYPE ? 12 : 8);
    return true;
}

// The controller builds the object from eType and files it under uID; the object is then looked up
// again and cast to the class the caller expects. The result is null when no resident has that id
// or when it is of another class, so each caller tests it before Init. The resident belongs to the
// controller's table, and the pointer is only borrowed.
template <typename tResident> tResident* cWorld::CreateResident(uint32_t uID, uint32_t eType)
{
    m_pResidentController->CreateResident(uID, eType);
    return dynamic_cast<tResident*>(m_pResidentController->GetResident(uID));
}

// Returns whether the order is a creation order, not whether a resident was made. False means only
// that the type has no row in the table; a short order or a failed creation still returns true, so
// it counts as handled.
bool cWorld::ProcessCreationOrder(const sOrder* pOrder)
{
    const sCreation* pCreation = FindCreation(pOrder->GetType());
    if (pCreation == nullptr)
    {
        return false;
    }
    // This test comes before any cast to a record type, because the cases below read fields
    // straight from the order's bytes. The order is reported and dropped before a resident exists,
    // so no half-built one stays in the table.
    if (pOrder->GetSize() < pCreation->m_uMinSize)
    {
        LC_ERROR("creation order %u too short", pOrder->GetType());
        return true;
    }
    const uint32_t uType = pOrder->GetType();
    // Same id offsets as in GetCreationID: 12 for the world, 8 for the others.
    const uint32_t uID = Read<uint32_t>(pOrder, uType == 1 ? 12 : 8);
    cResidentController* pTable = m_pResidentController;
    cWorldControllers* pControllers = m_pWorldControllers;
    // Every creation with common datas lays them out after its id, as the dummy's record does.
    const sComDatas sCom =
        pOrder->GetSize() >= sizeof(sOrderDummyCreate) - sizeof(uint32_t)
            ? cResidentObject::RecordOf<sComDatas>(
                  static_cast<const sOrderDummyCreate*>(pOrder)->m_aComDatas)
            : sComDatas();
    // Each case creates the resident first and calls Init only if one of the right class came
    // back. The common datas above are copied from any order that is long enough, whatever its
    // real layout, so sCom may be used only in cases whose record has them after the id.
    switch (uType)
    {
    case sOrderWorldCreate::k_TYPE:
        if (auto* p = CreateResident<cResidentWorld>(uID, pCreation->m_eResident))
            p->Init(pControllers, static_cast<const sOrderWorldCreate*>(pOrder)->m_iUniverse);
        break;
    case sOrderCameraCreate::k_TYPE:
        // The three camera orders build the same class and differ only in how their record is
        // turned into camera datas.
        if (auto* p = CreateResident<cResidentCamera>(uID, pCreation->m_eResident))
            p->Init(pControllers, pTable,
                    cResidentCamera::DatasOf(*static_cast<const sOrderCameraCreate*>(pOrder)));
        break;
    case sOrderCameraManagerCreate::k_TYPE:
        if (auto* p = CreateResident<cResidentCamera>(uID, pCreation->m_eResident))
            p->Init(pControllers, pTable,
                    ManagerCameraDatas(*static_cast<const sOrderCameraManagerCreate*>(pOrder)));
        break;
    case sOrderPOVCameraCreate::k_TYPE:
        // The level's camera settings are copied from the data bank when this order runs, so they
        // have to be loaded by then.
        if (auto* p = CreateResident<cResidentCamera>(uID, pCreation->m_eResident))
            p->Init(pControllers, pTable,
                    PovCameraDatas(*static_cast<const sOrderPOVCameraCreate*>(pOrder),
                                   m_pEngines->GetDataBank()->m_sWorldSettings.m_sCameraSettings));
        break;
    case sOrderLightCreate::k_TYPE:
        if (auto* p = CreateResident<cResidentLight>(uID, pCreation->m_eResident))
            p->Init(pControllers, pTable, *static_cast<const sOrderLightCreate*>(pOrder));
        break;
    case sOrderDefaultObjectCreate::k_TYPE:
    case sOrderChallengeObjectCreate::k_TYPE:
        // The last argument is true for every order 12, while order 13 decides it by its flag. The
        // type test comes first and cuts the expression short, so the flag is never read from an
        // order 12, which may be five bytes shorter.
        if (auto* p = CreateResident<cResidentFromIni>(uID, pCreation->m_eResident))
            p->Init(pControllers, pTable, sCom,
                    cResidentObject::RecordOf<sDefaultObjectDatas>(
                        static_cast<const sOrderDefaultObjectCreate*>(pOrder)->m_aDatas),
                    uType == sOrderDefaultObjectCreate::k_TYPE ||
                        static_cast<const sOrderChallengeObjectCreate*>(pOrder)->m_uFlag != 0);
        break;
    case sOrderGhostCarCreate::k_TYPE:
        if (auto* p = CreateResident<cResidentGhostCar>(uID, pCreation->m_eResident))
            p->Init(pControllers,
                    static_cast<int32_t>(static_cast<const sOrderGhostCarCreate*>(pOrder)->m_uCar));
        break;
    case sOrderPrimitiveCreate::k_TYPE:
        if (auto* p = CreateResident<cResidentPrimitive>(uID, pCreation->m_eResident))
            p->Init(pControllers, *static_cast<const sOrderPrimitiveCreate*>(pOrder));
        break;
    case sOrderJointPrimitiveCreate::k_TYPE:
        // The payload after the common datas is copied into its own record before Init gets it, as
        // for breakables, force emitters and water.
        if (auto* p = CreateResident<cResidentJointPrimitive>(uID, pCreation->m_eResident))
            p->Init(pControllers, sCom,
                    cResidentObject::RecordOf<sJointPrimitiveDatas>(
                        static_cast<const sOrderJointPrimitiveCreate*>(pOrder)->m_aDatas));
        break;
    case sOrderBreakableCreate::k_TYPE:
        if (auto* p = CreateResident<cResidentBreakable>(uID, pCreation->m_eResident))
            p->Init(pControllers, sCom,
                    cResidentObject::RecordOf<sBreakableDatas>(
                        static_cast<const sOrderBreakableCreate*>(pOrder)->m_aDatas));
        break;
    case sOrderCarCreate::k_TYPE:
        if (auto* p = CreateResident<cResidentCar>(uID, pCreation->m_eResident))
        {
            const auto& r = *static_cast<const sOrderCarCreate*>(pOrder);
            p->Init(pControllers, pTable, E_CARS(r.m_iCar), r.m_iTeam, r.m_uLocalComputerDriver != 0);
        }
        break;
    case sOrderTrackPartCreate::k_TYPE:
        // Init receives the order's record itself here, so the reference is good only while the
        // order exists.
        if (auto* p = CreateResident<cResidentTrackPart>(uID, pCreation->m_eResident))
            p->Init(pControllers, *static_cast<const sOrderTrackPartCreate*>(pOrder));
        break;
    case sOrderCheckpointCreate::k_TYPE:
        if (auto* p = CreateResident<cResidentCheckpoint>(uID, pCreation->m_eResident))
            InitCheckpoint(p, pControllers, *static_cast<const sOrderCheckpointCreate*>(pOrder));
        break;
    case sOrderValidationBoxCreate::k_TYPE:
        if (auto* p = CreateResident<cResidentCandy>(uID, pCreation->m_eResident))
            InitCandy(p, pControllers, *static_cast<const sOrderValidationBoxCreate*>(pOrder));
        break;
    case sOrderLoopingCreate::k_TYPE:
        if (auto* p = CreateResident<cResidentLooping>(uID, pCreation->m_eResident))
            p->Init(pControllers, *static_cast<const sOrderLoopingCreate*>(pOrder));
        break;
    case sOrderForceEmitterCreate::k_TYPE:
        if (auto* p = CreateResident<cResidentForceEmitter>(uID, pCreation->m_eResident))
            p->Init(pControllers, sCom,
                    cResidentObject::RecordOf<sForceEmitterDatas>(
                        static_cast<const sOrderForceEmitterCreate*>(pOrder)->m_aDatas));
        break;
    case sOrderPickUpBonusCreate::k_TYPE:
        if (auto* p = CreateResident<cResidentPickUpBonus>(uID, pCreation->m_eResident))
            p->Init(pControllers, *static_cast<const sOrderPickUpBonusCreate*>(pOrder));
        break;
    case sOrderRocketCreate::k_TYPE:
        // The rocket has its own record because it also needs a car value and a heading, which the
        // shared layout read by BonusCreate does not supply to the other bonuses.
        if (auto* p = CreateResident<cResidentCarBonusRocket>(uID, pCreation->m_eResident))
        {
            const auto& r = *static_cast<const sOrderRocketCreate*>(pOrder);
            p->Init(pControllers, pTable, r.m_uCarID, r.m_iCarValue, r.m_iLauncher, r.m_fHeading);
        }
        break;
    case sOrderOilCreate::k_TYPE:
        if (auto* p = CreateResident<cResidentCarBonusOil>(uID, pCreation->m_eResident))
            p->Init(pControllers, pTable, BonusCreate(pOrder).m_uCarID, BonusCreate(pOrder).m_iLauncher);
        break;
    case sOrderTrapCreate::k_TYPE:
        if (auto* p = CreateResident<cResidentCarBonusTrap>(uID, pCreation->m_eResident))
            p->Init(pControllers, pTable, BonusCreate(pOrder).m_uCarID, BonusCreate(pOrder).m_iLauncher);
        break;
    case sOrderObstacleCreate::k_TYPE:
        if (auto* p = CreateResident<cResidentCarBonusObstacle>(uID, pCreation->m_eResident))
            p->Init(pControllers, pTable, BonusCreate(pOrder).m_uCarID, BonusCreate(pOrder).m_iLauncher);
        break;
    case sOrderFreezeCreate::k_TYPE:
        // The freeze bonus passes a car value but no heading, so it reads neither the rocket's
        // record nor the shared one.
        if (auto* p = CreateResident<cResidentCarBonusFreeze>(uID, pCreation->m_eResident))
        {
            const auto& r = *static_cast<const sOrderFreezeCreate*>(pOrder);
            p->Init(pControllers, pTable, r.m_uCarID, r.m_iCarValue, r.m_iLauncher);
        }
        break;
    case sOrderMortarCreate::k_TYPE:
        if (auto* p = CreateResident<cResidentCarBonusMortar>(uID, pCreation->m_eResident))
            p->Init(pControllers, pTable, BonusCreate(pOrder).m_uCarID, BonusCreate(pOrder).m_iLauncher);
        break;
    case sOrderDummyCreate::k_TYPE:
    case sOrderChallengeDummyCreate::k_TYPE:
        // Both dummy orders share the common datas; DummyValue picks the one word that differs by
        // the order's type.
        if (auto* p = CreateResident<cResidentDummy>(uID, pCreation->m_eResident))
            p->Init(pControllers, sCom, DummyValue(pOrder));
        break;
    case sOrderWaterCreate::k_TYPE:
    case sOrderChallengeWaterCreate::k_TYPE:
        // Order 33 is read through order 32's record, which is also the size the table demands for
        // both.
        if (auto* p = CreateResident<cResidentWater>(uID, pCreation->m_eResident))
            p->Init(pControllers, sCom,
                    cResidentObject::RecordOf<sWaterDatas>(
                        static_cast<const sOrderWaterCreate*>(pOrder)->m_aDatas));
        break;
    case sOrderAIDetectCreate::k_TYPE:
    case sOrderMinimapCreate::k_TYPE:
    case sOrderFogCreate::k_TYPE:
    case sOrderGameAreaCreate::k_TYPE:
    case sOrderCameraAreaCreate::k_TYPE:
        // The five zone orders make the same class; only the shape, flag and role from ZoneDatas
        // tell them apart.
        if (auto* p = CreateResident<cResidentDetect>(uID, pCreation->m_eResident))
            p->Init(pControllers, sCom, ZoneDatas(pOrder));
        break;
    case sOrderDefiCreate::k_TYPE:
        if (auto* p = CreateResident<cResidentPickUp>(uID, pCreation->m_eResident))
            p->Init(pControllers, *static_cast<const sOrderDefiCreate*>(pOrder));
        break;
    case sOrderGraphNodeCreate::k_TYPE:
        if (auto* p = CreateResident<cResidentGraphNode>(uID, pCreation->m_eResident))
            p->Init(pControllers,
                    Vector(static_cast<const sOrderGraphNodeCreate*>(pOrder)->m_afPosition));
        break;
    // Reached only by a type that has a row in the table but no case here. No resident is made,
    // yet the order still counts as handled.
    default:
        break;
    }
    return true;
}
