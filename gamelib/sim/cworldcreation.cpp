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

namespace
{
template <typename T> T Read(const sOrder* pOrder, uint32_t uOffset)
{
    T t;
    std::memcpy(static_cast<void*>(&t), reinterpret_cast<const uint8_t*>(pOrder) + uOffset,
                sizeof(T));
    return t;
}

lgMatrix ReadMatrix(const sOrder* pOrder, uint32_t uOffset)
{
    lgMatrix m;
    std::memcpy(m.GetData(), reinterpret_cast<const uint8_t*>(pOrder) + uOffset, 64);
    m.SetChanged(true);
    return m;
}

// Payload sizes of the creation orders without a record type of their own.
constexpr uint32_t k_CANDY_CREATE_SIZE = 790;
constexpr uint32_t k_DUMMY_VALUE2_SIZE = 224;
constexpr uint32_t k_GRAPH_NODE_CREATE_SIZE = 28;
constexpr uint32_t k_ZONE_BOX_SIZE = 224;
constexpr uint32_t k_ZONE_PRIMITIVE_SIZE = 228;

struct sCreation
{
    uint32_t m_uOrder;
    uint32_t m_eResident;
    uint32_t m_uMinSize;
};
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
    {20, E_RESIDENT_CANDY, k_CANDY_CREATE_SIZE},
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
    {31, E_RESIDENT_DUMMY, k_DUMMY_VALUE2_SIZE},
    {32, E_RESIDENT_WATER, sizeof(sOrderWaterCreate)},
    {33, E_RESIDENT_WATER, sizeof(sOrderWaterCreate)},
    {34, E_RESIDENT_DETECT, sizeof(sOrderAIDetectCreate)},
    {35, E_RESIDENT_DETECT, k_ZONE_BOX_SIZE},
    {36, E_RESIDENT_DETECT, 212},
    {37, E_RESIDENT_DETECT, k_ZONE_BOX_SIZE},
    {38, E_RESIDENT_DETECT, k_ZONE_PRIMITIVE_SIZE},
    {39, E_RESIDENT_PICKUP, sizeof(sOrderDefiCreate)},
    {45, E_RESIDENT_GRAPHNODE, k_GRAPH_NODE_CREATE_SIZE},
};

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
    float afValues[3];
    std::memcpy(afValues, pValues, sizeof(afValues));
    return P3d(afValues[0], afValues[1], afValues[2]);
}

// Orders 25, 26, 27 and 29 share one layout.
const sOrderOilCreate& BonusCreate(const sOrder* pOrder)
{
    return *static_cast<const sOrderOilCreate*>(pOrder);
}

// Order 19: names of 128 bytes, the validation box, the sound and the challenge's value.
void InitCheckpoint(cResidentCheckpoint* p, cWorldControllers* pControllers,
                    const sOrderCheckpointCreate& r)
{
    using tName = lcStringFixed<126>;
    const tName sName = cResidentObject::RecordOf<tName>(r.m_aName);
    const tName sMesh = cResidentObject::RecordOf<tName>(r.m_aFileName);
    const tName sCollision = cResidentObject::RecordOf<tName>(r.m_aCollisionMesh);
    const tName sSound = cResidentObject::RecordOf<tName>(r.m_aSound);
    lgMatrix mPlacement;
    GetPackedMatrix(r.m_aPlacement, mPlacement);
    mPlacement.SetChanged(true);
    p->Init(pControllers, lcStringAlloc(sName.GetText()), sMesh.GetText(), sCollision.GetText(),
            mPlacement, Vector(r.m_afValidationBoxDown), Vector(r.m_afValidationBoxUp),
            r.m_uMayHaveTransparency != 0, r.m_uShadowStyle, r.m_uDontCastShadowOnLightMap != 0,
            r.m_uCollisionMeshReceiveFX != 0, sSound.GetText(), Vector(r.m_afSoundPosition),
            r.m_fRoughness, r.m_uInvert != 0, r.m_uHidden != 0, r.m_uChallengeValue);
}

// Order 20: short names of 60 bytes (length word and 58 bytes of text).
void InitCandy(cResidentCandy* p, cWorldControllers* pControllers, const sOrder* pOrder)
{
    lcStringFixed<58> asNames[11];
    const uint32_t auOffsets[11] = {12, 72, 132, 192, 252, 312, 372, 432, 492, 552, 710};
    for (uint32_t i = 0; i < 11; ++i)
    {
        asNames[i] = Read<lcStringFixed<58>>(pOrder, auOffsets[i]);
    }
    cResidentCandy::sCandyDatas d;
    d.m_pName = asNames[0].GetText();
    d.m_pNeutralMesh = asNames[1].GetText();
    for (uint32_t i = 0; i < cResidentCandy::k_MAX_PLAYERS; ++i)
    {
        d.m_apOwnerMeshes[i] = asNames[2 + i].GetText();
    }
    d.m_mPlacement = ReadMatrix(pOrder, 612);
    d.m_vBoxDown = Read<P3d>(pOrder, 680);
    d.m_vBoxUp = Read<P3d>(pOrder, 692);
    d.m_bTransparency = Read<uint8_t>(pOrder, 704) != 0;
    d.m_bAnimated = Read<uint8_t>(pOrder, 705) != 0;
    d.m_uShadowStyle = Read<uint32_t>(pOrder, 706);
    d.m_pSound = asNames[10].GetText();
    d.m_vSoundPosition = Read<P3d>(pOrder, 770);
    d.m_iOwner = Read<int32_t>(pOrder, 782);
    d.m_iRole = Read<int32_t>(pOrder, 786);
    p->Init(pControllers, d);
}

cResidentCamera::sCameraDatas ManagerCameraDatas(const sOrderCameraManagerCreate& r)
{
    cResidentCamera::sCameraDatas d;
    d.m_uKind = static_cast<uint32_t>(r.m_iCameraKind);
    d.m_sSettings = cResidentObject::RecordOf<lgCameraSettings>(r.m_aCameraSettings);
    return d;
}

cResidentCamera::sCameraDatas PovCameraDatas(const sOrderPOVCameraCreate& r,
                                             const lgCameraSettings& rLevelCamera)
{
    const sComDatas sCom = cResidentObject::RecordOf<sComDatas>(r.m_aComDatas);
    cResidentCamera::sCameraDatas d;
    d.m_sName.AssignText(sCom.m_sFileName.GetText());
    d.m_uScriptType = 4;
    d.m_mBase = sCom.mPosition;
    d.m_vAimPoint = sCom.mPosition.GetPosition();
    d.m_sSettings = rLevelCamera;
    return d;
}

cResidentDetect::sDetectDatas ZoneDatas(const sOrder* pOrder)
{
    cResidentDetect::sDetectDatas d;
    switch (pOrder->GetType())
    {
    case 34:
        d.m_ePrimitive = Read<int32_t>(pOrder, 212);
        d.m_vSize = Read<P3d>(pOrder, 216);
        d.m_iDetectFlag = Read<int32_t>(pOrder, 228);
        d.m_eZoneRole = Read<int32_t>(pOrder, 232);
        break;
    case 36:
        d.m_ePrimitive = E_PRIMITIVES::E_PRIMITIVE_SPHERE;
        d.m_vSize = P3d(10.0f, 10.0f, 10.0f);
        break;
    case 38:
        d.m_ePrimitive = Read<int32_t>(pOrder, 212);
        d.m_vSize = Read<P3d>(pOrder, 216);
        break;
    default: // 35 and 37: a box of the sizes at 212
        d.m_ePrimitive = E_PRIMITIVES::E_PRIMITIVE_BOX;
        d.m_vSize = Read<P3d>(pOrder, 212);
        break;
    }
    return d;
}
} // namespace

template <typename tResident> tResident* cWorld::CreateResident(uint32_t uID, uint32_t eType)
{
    m_pResidentController->CreateResident(uID, eType);
    return dynamic_cast<tResident*>(m_pResidentController->GetResident(uID));
}

bool cWorld::ProcessCreationOrder(const sOrder* pOrder)
{
    const sCreation* pCreation = FindCreation(pOrder->GetType());
    if (pCreation == nullptr)
    {
        return false;
    }
    if (pOrder->GetSize() < pCreation->m_uMinSize)
    {
        LC_ERROR("creation order %u too short", pOrder->GetType());
        return true;
    }
    const uint32_t uType = pOrder->GetType();
    const uint32_t uID = Read<uint32_t>(pOrder, uType == 1 ? 12 : 8);
    cResidentController* pTable = m_pResidentController;
    cWorldControllers* pControllers = m_pWorldControllers;
    const sComDatas sCom = pOrder->GetSize() >= 212 ? Read<sComDatas>(pOrder, 12) : sComDatas();
    switch (uType)
    {
    case 1:
        if (auto* p = CreateResident<cResidentWorld>(uID, pCreation->m_eResident))
            p->Init(pControllers, static_cast<const sOrderWorldCreate*>(pOrder)->m_iUniverse);
        break;
    case 2:
        if (auto* p = CreateResident<cResidentCamera>(uID, pCreation->m_eResident))
            p->Init(pControllers, pTable,
                    cResidentCamera::DatasOf(*static_cast<const sOrderCameraCreate*>(pOrder)));
        break;
    case 3:
        if (auto* p = CreateResident<cResidentCamera>(uID, pCreation->m_eResident))
            p->Init(pControllers, pTable,
                    ManagerCameraDatas(*static_cast<const sOrderCameraManagerCreate*>(pOrder)));
        break;
    case 4:
        if (auto* p = CreateResident<cResidentCamera>(uID, pCreation->m_eResident))
            p->Init(pControllers, pTable,
                    PovCameraDatas(*static_cast<const sOrderPOVCameraCreate*>(pOrder),
                                   m_pEngines->GetDataBank()->m_sWorldSettings.m_sCameraSettings));
        break;
    case 10:
        if (auto* p = CreateResident<cResidentLight>(uID, pCreation->m_eResident))
            p->Init(pControllers, pTable, *static_cast<const sOrderLightCreate*>(pOrder));
        break;
    case 12:
    case 13:
        if (auto* p = CreateResident<cResidentFromIni>(uID, pCreation->m_eResident))
            p->Init(pControllers, pTable, sCom, Read<sDefaultObjectDatas>(pOrder, 212),
                    uType == 12 || Read<uint8_t>(pOrder, 668) != 0);
        break;
    case 14:
        if (auto* p = CreateResident<cResidentGhostCar>(uID, pCreation->m_eResident))
            p->Init(pControllers,
                    static_cast<int32_t>(static_cast<const sOrderGhostCarCreate*>(pOrder)->m_uCar));
        break;
    case 15:
        if (auto* p = CreateResident<cResidentPrimitive>(uID, pCreation->m_eResident))
            p->Init(pControllers, *static_cast<const sOrderPrimitiveCreate*>(pOrder));
        break;
    case 16:
        if (auto* p = CreateResident<cResidentJointPrimitive>(uID, pCreation->m_eResident))
            p->Init(pControllers, sCom, Read<sJointPrimitiveDatas>(pOrder, 212));
        break;
    case 17:
        if (auto* p = CreateResident<cResidentBreakable>(uID, pCreation->m_eResident))
            p->Init(pControllers, sCom, Read<sBreakableDatas>(pOrder, 212));
        break;
    case 51:
        if (auto* p = CreateResident<cResidentCar>(uID, pCreation->m_eResident))
        {
            const auto& r = *static_cast<const sOrderCarCreate*>(pOrder);
            p->Init(pControllers, pTable, E_CARS(r.m_iCar), r.m_iTeam, r.m_uLocalComputerDriver != 0);
        }
        break;
    case 18:
        if (auto* p = CreateResident<cResidentTrackPart>(uID, pCreation->m_eResident))
            p->Init(pControllers, *static_cast<const sOrderTrackPartCreate*>(pOrder));
        break;
    case 19:
        if (auto* p = CreateResident<cResidentCheckpoint>(uID, pCreation->m_eResident))
            InitCheckpoint(p, pControllers, *static_cast<const sOrderCheckpointCreate*>(pOrder));
        break;
    case 20:
        if (auto* p = CreateResident<cResidentCandy>(uID, pCreation->m_eResident))
            InitCandy(p, pControllers, pOrder);
        break;
    case 21:
        if (auto* p = CreateResident<cResidentLooping>(uID, pCreation->m_eResident))
            p->Init(pControllers, *static_cast<const sOrderLoopingCreate*>(pOrder));
        break;
    case 22:
        if (auto* p = CreateResident<cResidentForceEmitter>(uID, pCreation->m_eResident))
            p->Init(pControllers, sCom, Read<sForceEmitterDatas>(pOrder, 212));
        break;
    case 23:
        if (auto* p = CreateResident<cResidentPickUpBonus>(uID, pCreation->m_eResident))
            p->Init(pControllers, *static_cast<const sOrderPickUpBonusCreate*>(pOrder));
        break;
    case 24:
        if (auto* p = CreateResident<cResidentCarBonusRocket>(uID, pCreation->m_eResident))
        {
            const auto& r = *static_cast<const sOrderRocketCreate*>(pOrder);
            p->Init(pControllers, pTable, r.m_uCarID, r.m_iCarValue, r.m_iLauncher, r.m_fHeading);
        }
        break;
    case 25:
        if (auto* p = CreateResident<cResidentCarBonusOil>(uID, pCreation->m_eResident))
            p->Init(pControllers, pTable, BonusCreate(pOrder).m_uCarID, BonusCreate(pOrder).m_iLauncher);
        break;
    case 26:
        if (auto* p = CreateResident<cResidentCarBonusTrap>(uID, pCreation->m_eResident))
            p->Init(pControllers, pTable, BonusCreate(pOrder).m_uCarID, BonusCreate(pOrder).m_iLauncher);
        break;
    case 27:
        if (auto* p = CreateResident<cResidentCarBonusObstacle>(uID, pCreation->m_eResident))
            p->Init(pControllers, pTable, BonusCreate(pOrder).m_uCarID, BonusCreate(pOrder).m_iLauncher);
        break;
    case 28:
        if (auto* p = CreateResident<cResidentCarBonusFreeze>(uID, pCreation->m_eResident))
        {
            const auto& r = *static_cast<const sOrderFreezeCreate*>(pOrder);
            p->Init(pControllers, pTable, r.m_uCarID, r.m_iCarValue, r.m_iLauncher);
        }
        break;
    case 29:
        if (auto* p = CreateResident<cResidentCarBonusMortar>(uID, pCreation->m_eResident))
            p->Init(pControllers, pTable, BonusCreate(pOrder).m_uCarID, BonusCreate(pOrder).m_iLauncher);
        break;
    case 30:
    case 31:
        if (auto* p = CreateResident<cResidentDummy>(uID, pCreation->m_eResident))
            p->Init(pControllers, sCom, Read<int32_t>(pOrder, uType == 30 ? 212 : 220));
        break;
    case 32:
    case 33:
        if (auto* p = CreateResident<cResidentWater>(uID, pCreation->m_eResident))
            p->Init(pControllers, sCom, Read<sWaterDatas>(pOrder, 212));
        break;
    case 34:
    case 35:
    case 36:
    case 37:
    case 38:
        if (auto* p = CreateResident<cResidentDetect>(uID, pCreation->m_eResident))
            p->Init(pControllers, sCom, ZoneDatas(pOrder));
        break;
    case 39:
        if (auto* p = CreateResident<cResidentPickUp>(uID, pCreation->m_eResident))
            p->Init(pControllers, *static_cast<const sOrderDefiCreate*>(pOrder));
        break;
    case 45:
        if (auto* p = CreateResident<cResidentGraphNode>(uID, pCreation->m_eResident))
            p->Init(pControllers, Read<P3d>(pOrder, 16));
        break;
    default:
        break;
    }
    return true;
}
