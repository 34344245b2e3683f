/*
 * Turns a level's INI file into creation orders for the objects in it. Each section gives a
 * placement and a file: a plain model, or a descriptor whose object type picks a builder from a
 * table. A builder reads its record, takes a resident ID, sends the order through SendOrder and
 * returns the ID, or 0 when nothing was created. With a server challenge bound, orders go out
 * through the server simulation and the challenge records the IDs it must manage; otherwise the
 * client applies them to its own world. Init must come before BindServerChallenge, since it clears
 * the binding, and both before Load.
 */
#include "cclientchallengeloader.h"

#include <algorithm>
#include <cstring>

#include "cchallenge.h"
#include "cclientchallenge.h"
#include "cclientsim.h"
#include "cdatabank.h"
#include "cengines.h"
#include "cenginesound.h"
#include "cgamelib.h"
#include "ciniloaderdescriptors.h"
#include "cnet.h"
#include "cserversim.h"
#include "cworldaccess.h"
#include "lcglobals.h"
#include "lcini.h"
#include "lcinimanager.h"
#include "lcmemorymanager.h"
#include "screationorders.h"
#include "sdescriptordatas.h"

namespace
{
constexpr int32_t k_PROGRESS_EXTRA_STEPS = 10;
// Target argument of cServerSim::SendOrder; m_bNetworked chooses between the two.
constexpr int32_t k_SENDING_LOCAL_ONLY = 4;
constexpr int32_t k_SENDING_EVERY_WORKSTATION = 0;

// Hands a filled order on, or nothing when the allocation failed (already reported).
template <typename T, typename... tArgs>
uint32_t SendCreation(cClientChallengeLoader& rLoader, uint32_t uID, const tArgs&... rArgs)
{
    // The returned ID doubles as the success flag: callers register an object with the challenge
    // only when it is not 0, so an object whose order could not be allocated is not recorded.
    T* pOrder = NewCreationOrder<T>();
    if (pOrder == nullptr)
    {
        return 0;
    }
    pOrder->Init(uID, rArgs...);
    rLoader.SendOrder(pOrder);
    return uID;
}

// An attachment has no ID of its own; it names the resident it belongs to. When the allocation
// fails the object simply stays without that part.
template <typename T, typename tDatas>
void SendAttachment(cClientChallengeLoader& rLoader, uint32_t uID, const tDatas& rDatas)
{
    T* pOrder = NewCreationOrder<T>();
    if (pOrder != nullptr)
    {
        pOrder->Init(uID, rDatas);
        rLoader.SendOrder(pOrder);
    }
}

// Tests the up row (1) and the at row (2). In a pure rotation these two fix the remaining row, so
// it needs no test, and the position does not matter.
bool IsAxisAligned(const sComDatas& rComDatas)
{
    return rComDatas.mPosition.GetRow(2) == P3d(0.0f, 0.0f, 1.0f) &&
           rComDatas.mPosition.GetRow(1) == P3d(0.0f, 1.0f, 0.0f);
}

// The descriptor file of a level section, opened through the INI manager; null when it does not
// open (reported by the caller).
lcIni* OpenDescriptor(const lcStringFixed<126>& rFileName)
{
    // A section naming "table.ini" opens "Bin/Descriptors/table.ini". The caller has to release
    // the result through the INI manager.
    lcStringAlloc sPath;
    sPath.AssignText("Bin/Descriptors/");
    sPath.AppendText(rFileName.GetText());
    return g_pIniManager->Open(sPath);
}
} // namespace

// The objects whose order is the placement and one record read from the descriptor.
template <typename tOrder, typename tDatas, void (*pfnRead)(lcIni*, tDatas&), bool bRegister>
uint32_t cClientChallengeLoader::CreateFromRecord(lcIni& rDescriptor, sComDatas& rComDatas,
                                                  uint32_t&)
{
    // The reader is a template argument, so each table row becomes its own function with the
    // signature the table requires. The unnamed last parameter is the track chain, which these
    // objects leave alone.
    tDatas sDatas;
    pfnRead(&rDescriptor, sDatas);
    const uint32_t uID = SendCreation<tOrder>(*this, NewResidentID(), rComDatas, sDatas);
    if (bRegister && m_pServerChallenge != nullptr && uID != 0)
    {
        m_pServerChallenge->AddChallengeObject(uID, rComDatas.mPosition); // put back at resets
    }
    return uID;
}

// Track parts and loops: an unplaced one follows the previous one, and every one becomes the
// one the next follows.
template <typename tOrder, typename tDatas,
          void (*pfnRead)(lcIni*, cWorldAccess*, uint32_t, sComDatas&, tDatas&)>
uint32_t cClientChallengeLoader::CreateChained(lcIni& rDescriptor, sComDatas& rComDatas,
                                               uint32_t& ruLastTrackPart)
{
    const uint32_t uID = NewResidentID();
    // Parts 10 (placed) and 11 (unplaced) give 11 the previous part 10. A placed part 12 gets 0
    // and starts a new chain, which a following unplaced part then continues from 12.
    const uint32_t uPrevious = rComDatas.bPositionGiven ? 0 : ruLastTrackPart;
    tDatas sDatas;
    // The reader receives the world, the previous part and a writable placement, so that an
    // unplaced part can be given its position. It must therefore run before the order below takes
    // mPosition.
    pfnRead(&rDescriptor, m_pWorldAccess, uPrevious, rComDatas, sDatas);
    if (SendCreation<tOrder>(*this, uID, rComDatas.m_sFileName, rComDatas.mPosition, sDatas) == 0)
    {
        return 0;
    }
    if (m_pServerChallenge != nullptr)
    {
        m_pServerChallenge->AddTrackPart(uPrevious, uID);
    }
    // Reached only after the order was sent, so a failed part leaves the chain at the last one
    // that was created.
    ruLastTrackPart = uID;
    return uID;
}

template <int32_t iKind>
uint32_t cClientChallengeLoader::CreateDetectZone(lcIni& rDescriptor, sComDatas& rComDatas,
                                                  uint32_t&)
{
    // Detection and repulsor zones share this reader and order; only the kind fixed by the table
    // row differs.
    sZonePrimDatas sZone;
    cIniLoader::ReadPrimitive(rDescriptor, sZone);
    return SendCreation<sOrderAIDetectCreate>(*this, NewResidentID(), rComDatas, sZone, iKind);
}

// Only a known launcher (editor, PC, console) places achievement markers.
template <int32_t iMarkerKind>
uint32_t cClientChallengeLoader::CreateAchievement(lcIni& rDescriptor, sComDatas& rComDatas,
                                                   uint32_t&)
{
    const int32_t eLauncher = m_pEngines->m_eLauncher;
    if (eLauncher < E_LAUNCHER_EDITOR || eLauncher > E_LAUNCHER_CONSOLE)
    {
        return 0;
    }
    // Uses the record and order of the battle markers, but unlike CreateDefi does not consult the
    // player's profile.
    sDefiDatas sDatas;
    cIniLoader::ReadDefi(&rDescriptor, sDatas);
    const uint32_t uID =
        SendCreation<sOrderDefiCreate>(*this, NewResidentID(), rComDatas, sDatas, iMarkerKind);
    if (m_pServerChallenge != nullptr && uID != 0)
    {
        // Recorded as a pick-up of the host's challenge, as in CreateDefi.
        m_pServerChallenge->AddPickUp(uID);
    }
    return uID;
}

// ObjectType names in the order they are compared (whole names, ignoring case); the first
// match builds. An empty type is a default object; an unknown one creates nothing.
const cClientChallengeLoader::sBuilderRow cClientChallengeLoader::k_aBUILDERS[] = {
    {"", &cClientChallengeLoader::CreateDefaultObject},
    {"defi", &cClientChallengeLoader::CreateDefi},
    {"purecollider", &cClientChallengeLoader::CreatePureCollider},
    {"replaycamera", &cClientChallengeLoader::CreateNothing},
    {"scriptedcamera", &cClientChallengeLoader::CreateScriptedCamera},
    {"povcamera", &cClientChallengeLoader::CreateFromRecord<sOrderPOVCameraCreate, sPovCameraDatas,
                                                            cIniLoader::ReadPovCamera, true>},
    {"light", &cClientChallengeLoader::CreateLight},
    {"forceemitter",
     &cClientChallengeLoader::CreateFromRecord<sOrderForceEmitterCreate, sForceEmitterDatas,
                                               cIniLoader::ReadForceEmitter>},
    {"trackpart", &cClientChallengeLoader::CreateChained<sOrderTrackPartCreate, sTrackPartDatas,
                                                         cIniLoader::ReadTrackPart>},
    {"looping", &cClientChallengeLoader::CreateChained<sOrderLoopingCreate, sLoopingDatas,
                                                       cIniLoader::ReadLooping>},
    {"AIDetect", &cClientChallengeLoader::CreateDetectZone<k_DETECT_ZONE_DETECT>},
    {"AIRepulsor", &cClientChallengeLoader::CreateDetectZone<k_DETECT_ZONE_REPULSOR>},
    {"Minimap", &cClientChallengeLoader::CreateMinimap},
    {"Fog", &cClientChallengeLoader::CreateFog},
    {"water", &cClientChallengeLoader::CreateFromRecord<sOrderWaterCreate, sWaterDatas,
                                                        cIniLoader::ReadWater>},
    {"pickupbonus", &cClientChallengeLoader::CreatePickUpBonus},
    {"achievement1", &cClientChallengeLoader::CreateAchievement<k_MARKER_ACHIEVEMENT1>},
    {"achievement2", &cClientChallengeLoader::CreateAchievement<k_MARKER_ACHIEVEMENT2>},
    {"primitive", &cClientChallengeLoader::CreatePrimitive},
    {"jointprimitive",
     &cClientChallengeLoader::CreateFromRecord<sOrderJointPrimitiveCreate, sJointPrimitiveDatas,
                                               cIniLoader::ReadJointPrimitive, true>},
    {"breakable", &cClientChallengeLoader::CreateFromRecord<sOrderBreakableCreate, sBreakableDatas,
                                                            cIniLoader::ReadBreakable, true>},
    {"gamearea", &cClientChallengeLoader::CreateGameArea},
    {"cameraarea", &cClientChallengeLoader::CreateCameraArea},
};

cClientChallengeLoader::~cClientChallengeLoader()
{
    // Only reports; the destructor does not call Close itself.
    LC_ASSERT_AS(m_bInit == false, "m_bInit==false", "close before destroy");
}

void cClientChallengeLoader::Init(cEngines* pEngines, cClientSim* pClientSim,
                                  cWorldAccess* pWorldAccess)
{
    if (m_bInit)
    {
        Close();
    }
    m_pEngines = pEngines;
    m_pClientSim = pClientSim;
    m_pWorldAccess = pWorldAccess;
    // Any earlier server binding is dropped, so BindServerChallenge has to be called again after
    // each Init.
    m_pServerChallenge = nullptr;
    m_pServerSim = nullptr;
    m_bInit = true;
}

void cClientChallengeLoader::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    // The engines pointer and the order observer keep their values; the simulation, the world and
    // the server binding are let go.
    m_pClientSim = nullptr;
    m_pWorldAccess = nullptr;
    m_pServerChallenge = nullptr;
    m_pServerSim = nullptr;
    m_bInit = false;
}

void cClientChallengeLoader::BindServerChallenge(cChallenge* pChallenge, cServerSim* pServerSim)
{
    m_pServerChallenge = pChallenge;
    // A null challenge unbinds the server simulation as well, which sends later orders down the
    // local path of SendOrder.
    m_pServerSim = pChallenge != nullptr ? pServerSim : nullptr;
}

void cClientChallengeLoader::SetOrderObserver(tOrderObserver pfnObserver, void* pContext)
{
    // The context is handed back unchanged with each order; a null observer turns observation off.
    m_pfnObserver = pfnObserver;
    m_pObserverContext = pContext;
}

// On a host the server sends the order to every workstation (or this one alone); without a
// server challenge this client applies it to its own world at once.
void cClientChallengeLoader::SendOrder(sOrder* pOrder)
{
    if (pOrder == nullptr)
    {
        return;
    }
    if (m_pfnObserver != nullptr)
    {
        // The observer sees the order before delivery, and so before the local path stamps it.
        m_pfnObserver(m_pObserverContext, *pOrder);
    }
    if (m_pServerChallenge != nullptr && m_pServerSim != nullptr)
    {
        m_pServerSim->SendOrder(pOrder,
                                m_bNetworked ? k_SENDING_EVERY_WORKSTATION : k_SENDING_LOCAL_ONLY);
        // The server's sending already covers this workstation. Going on would apply the order
        // here a second time.
        return;
    }
    // Keep this sequence: the client simulation sees the order once before and once after the
    // world has handled it, and the stamp with the current simulation step is in place before
    // either ProcessOrder runs.
    m_pClientSim->PreProcessOrder(pOrder);
    pOrder->StampClient(
        static_cast<uint32_t>(m_pEngines->GetDataBank()->GetLocalGameParams().m_iSimLoop));
    m_pWorldAccess->ProcessOrder(pOrder);
    m_pClientSim->ProcessOrder(pOrder);
}

uint32_t cClientChallengeLoader::NewResidentID()
{
    // IDs come from the client simulation on a host too; the server simulation is given orders
    // whose ID is already chosen.
    return m_pClientSim->GetIdManager().GetID();
}

void cClientChallengeLoader::SendProgress(int32_t iPhase, int32_t iStepCount)
{
    // Progress travels through SendOrder like any creation, so on a networked host the other
    // workstations receive it as well. A failed allocation drops just this report.
    sOrderLoadingProgress* pOrder = NewCreationOrder<sOrderLoadingProgress>();
    if (pOrder != nullptr)
    {
        pOrder->Init(iPhase, iStepCount);
        SendOrder(pOrder);
    }
}

void cClientChallengeLoader::Load(const lcStringAlloc& rName)
{
    LC_ASSERT(m_bInit);
    m_uCreated = 0;
    const bool bNetworkClient = m_pEngines->GetNet() != nullptr &&
                                m_pEngines->GetNet()->IsNetworkClient();
    // Applies when no server challenge is bound. Not even progress orders are sent in this case.
    if (m_pServerChallenge == nullptr && (m_bNetworked || bNetworkClient))
    {
        return; // a network client receives the objects from the server
    }
    if (rName.IsEmpty())
    {
        // An empty level still produces a start and an end, so whoever follows the loading phases
        // sees a complete load of zero steps.
        SendProgress(k_LOADING_PHASE_START, 0);
        SendProgress(k_LOADING_PHASE_END, 0);
        return;
    }
    lcStringAlloc sPath;
    sPath.AssignText("Bin/Levels/");
    sPath.Append(rName);
    lcIni* pLevel = g_pIniManager->Open(sPath);
    if (pLevel == nullptr)
    {
        // A path over the text limit gets no error line from here. The start and end pair is sent
        // in both cases.
        if (!lcIniManager::IsOverTextLimit(sPath))
        {
            LC_ERROR("Level object file %s cannot be opened", sPath.GetText());
        }
        SendProgress(k_LOADING_PHASE_START, 0);
        SendProgress(k_LOADING_PHASE_END, 0);
        return;
    }
    const uint32_t uSections = pLevel->GetSectionCount();
    // A level of 40 sections announces 40 + 10 = 50 steps.
    SendProgress(k_LOADING_PHASE_START, static_cast<int32_t>(uSections) + k_PROGRESS_EXTRA_STEPS);
    m_pEngines->Update();
    // The chain lives for one load: an unplaced track part at the start of a level has previous
    // part 0, never one from an earlier level.
    uint32_t uLastTrackPart = 0;
    for (uint32_t uSection = 0; uSection < uSections; ++uSection)
    {
        LoadSection(*pLevel, uSection, uLastTrackPart);
        PumpDuringLoad();
    }
    // Sections are selected inside this file, so it must stay open until the loop is done. The log
    // line below uses only the path and the counts.
    g_pIniManager->Release(pLevel);
    LC_LOG("Level %s: %u residents created from %u sections", sPath.GetText(), m_uCreated,
           uSections);
    SendProgress(k_LOADING_PHASE_END, 0);
}

// The host's challenge keeps every object of its level, to destroy them with the level.
void cClientChallengeLoader::LoadSection(lcIni& rLevel, uint32_t uSection,
                                         uint32_t& ruLastTrackPart)
{
    // ReadComDatas reads whichever section is selected, so the selection has to come first.
    rLevel.SelectSection(uSection);
    sComDatas sPlacement;
    cIniLoader::ReadComDatas(&rLevel, sPlacement);
    // The placement is handed on writable, because a chained track part may only receive its
    // position while it is being built.
    const uint32_t uID = CreateObject(sPlacement, ruLastTrackPart);
    // Zero is also an ordinary answer, for example for a battle already won or for disabled
    // bonuses; such sections are neither counted nor recorded.
    if (uID == 0)
    {
        return;
    }
    ++m_uCreated;
    if (m_pServerChallenge != nullptr)
    {
        m_pServerChallenge->AddOwnResident(uID);
    }
}

// A large level must not let network peers time out or streamed sound starve. Not
// cEngines::Update: its wait for the next half frame would slow every section down.
void cClientChallengeLoader::PumpDuringLoad()
{
    // Sound and network may each be absent, so both are tested on every pass.
    if (cEngineSound* pSound = m_pEngines->GetSound())
    {
        pSound->Update();
    }
    if (cNet* pNet = m_pEngines->GetNet())
    {
        pNet->Update(); // the transport pass, then the activity's update
    }
}

uint32_t cClientChallengeLoader::CreateObject(sComDatas& rComDatas, uint32_t& ruLastTrackPart)
{
    lcStringAlloc sFileName;
    sFileName.AssignText(rComDatas.m_sFileName.GetText());
    const lcStringAlloc sExtension = sFileName.GetExtension();
    // A name without extension is reported but still tried as a descriptor; only an empty name
    // ends here.
    if (sExtension.IsEmpty())
    {
        LC_ERROR("Can't read object filename. File must have .ldo or .ini extension");
        if (sFileName.IsEmpty())
        {
            return 0; // no file to look for: the section carries no object
        }
    }
    // "table.ldo" and "TABLE.LDO" are plain models. Any other extension is opened as a descriptor.
    if (sExtension.EqualsNoCase(lcStringAlloc::FromLiteral("ldo")))
    {
        return CreatePlainModel(rComDatas);
    }
    return CreateFromDescriptor(rComDatas, ruLastTrackPart);
}

uint32_t cClientChallengeLoader::CreateFromDescriptor(sComDatas& rComDatas,
                                                      uint32_t& ruLastTrackPart)
{
    lcIni* pDescriptor = OpenDescriptor(rComDatas.m_sFileName);
    if (pDescriptor == nullptr)
    {
        LC_ERROR("Descriptor %s cannot be opened", rComDatas.m_sFileName.GetText());
        return 0;
    }
    uint32_t uID = 0;
    // When a client challenge is set it handles the descriptor instead of the table. It gets this
    // loader and the track chain as well, and answers through uID.
    if (m_pClientChallenge != nullptr)
    {
        m_pClientChallenge->LoadObjects(*pDescriptor, rComDatas, uID, *this, ruLastTrackPart);
    }
    else
    {
        uID = CreateDescriptorObject(*pDescriptor, rComDatas, ruLastTrackPart);
    }
    if (uID != 0)
    {
        // Checked after building rather than before, since an unplaced track part gets its
        // position from its builder.
        LC_ASSERT_AS(rComDatas.bPositionGiven, "sComDatas.bPositionGiven",
                     "Object position was not given and cannot be computed");
        AttachDescriptorParts(uID, *pDescriptor, rComDatas);
    }
    else
    {
        // The type is read again just for the trace, as the builders do not hand it back.
        lcStringAlloc sType;
        cIniLoader::ReadObjectType(*pDescriptor, sType);
        LC_TRACE("Descriptor %s (ObjectType = %s) was not loaded", rComDatas.m_sFileName.GetText(),
                 sType.GetText());
    }
    // Released last because the attachments and the trace above still read from the descriptor.
    // Both outcomes pass through here.
    g_pIniManager->Release(pDescriptor);
    return uID;
}

uint32_t cClientChallengeLoader::CreateDescriptorObject(lcIni& rDescriptor, sComDatas& rComDatas,
                                                        uint32_t& ruLastTrackPart)
{
    lcStringAlloc sType;
    cIniLoader::ReadObjectType(rDescriptor, sType);
    for (const sBuilderRow& rRow : k_aBUILDERS)
    {
        const bool bMatch =
            rRow.m_pObjectType[0] == 0
                ? sType.IsEmpty()
                : sType.EqualsNoCase(lcStringAlloc::FromLiteral(rRow.m_pObjectType));
        if (bMatch)
        {
            // All builders share one signature so that the row's member pointer can be called on
            // this loader. The track chain goes by reference because CreateChained updates it.
            return (this->*rRow.m_pfnBuild)(rDescriptor, rComDatas, ruLastTrackPart);
        }
    }
    // An unknown type ends as 0, which CreateFromDescriptor traces with the type's name.
    return 0;
}

void cClientChallengeLoader::AttachDescriptorParts(uint32_t uID, lcIni& rDescriptor,
                                                   const sComDatas& rComDatas)
{
    // Runs after the object's own order, because each attachment refers to the resident by uID. An
    // empty file name means the descriptor has no such part.
    sAnimParticleDatas sParts;
    cIniLoader::ReadAnimParticles(&rDescriptor, sParts);
    if (sParts.m_sAnimation.m_sFileName.GetLength() != 0)
    {
        if (m_pServerChallenge != nullptr)
        {
            m_pServerChallenge->AddChallengeObject(uID, rComDatas.mPosition); // animated: put back
        }
        SendAttachment<sOrderAnimationAttach>(*this, uID, sParts.m_sAnimation);
    }
    if (sParts.m_sParticles.m_sFileName.GetLength() != 0)
    {
        SendAttachment<sOrderParticlesAttach>(*this, uID, sParts.m_sParticles);
    }
    if (sParts.m_sBillboard.m_sFileName.GetLength() != 0)
    {
        SendAttachment<sOrderBillboardAttach>(*this, uID, sParts.m_sBillboard);
    }
    if (sParts.m_sLensFlare.m_sFileName.GetLength() != 0)
    {
        SendAttachment<sOrderLensFlareAttach>(*this, uID, sParts.m_sLensFlare);
    }
    // A reflector has no file name, so its normal decides: (0, 0, 0) attaches nothing. Normalize
    // works on this copy, so a normal of (0, 2, 0) is sent with the record just as it was read.
    P3d vNormal = sParts.m_sReflector.m_vNormal;
    if (vNormal.Normalize() > 0.0f)
    {
        SendAttachment<sOrderReflectorAttach>(*this, uID, sParts.m_sReflector);
    }
}

uint32_t cClientChallengeLoader::CreatePlainModel(sComDatas& rComDatas)
{
    sDefaultObjectDatas sDatas;
    // The section's own file is the mesh; the rest of the record keeps its defaults. No descriptor
    // is involved, so plain models get no attachments.
    sDatas.szMeshFile = rComDatas.m_sFileName;
    const uint32_t uID =
        SendCreation<sOrderDefaultObjectCreate>(*this, NewResidentID(), rComDatas, sDatas);
    // Nothing here can compute a missing position. The test for 0 keeps a failed allocation from
    // being reported as a placement error.
    LC_ASSERT_AS(uID == 0 || rComDatas.bPositionGiven, "sComDatas.bPositionGiven",
                 "Object position was not given and cannot be computed");
    return uID;
}

uint32_t cClientChallengeLoader::CreateDefaultObject(lcIni& rDescriptor, sComDatas& rComDatas,
                                                     uint32_t&)
{
    sDefaultObjectDatas datas;
    cIniLoader::ReadDefaultObject(rDescriptor, datas);
    // The collision shape may come from a mesh file or from a primitive, not from both.
    LC_ASSERT_AS(datas.szCollisionMeshFile.GetLength() == 0 ||
                     datas.m_sColPrimDatas.eType == E_PRIMITIVES::E_PRIMITIVE_NONE,
                 "datas.szCollisionMeshFile.GetLength() == 0 || "
                 "datas.sColPrimDatas.eType==E_PRIMITIVES::E_PRIMITIVE_NONE",
                 "Default objects can't have a collision mesh AND a collision primitive");
    return SendCreation<sOrderDefaultObjectCreate>(*this, NewResidentID(), rComDatas, datas);
}

uint32_t cClientChallengeLoader::CreatePureCollider(lcIni& rDescriptor, sComDatas& rComDatas,
                                                    uint32_t&)
{
    sDefaultObjectDatas datas;
    cIniLoader::ReadDefaultObject(rDescriptor, datas);
    // Cleared after reading, so the descriptor cannot switch it on. Otherwise a pure collider is
    // sent with the same record and order as a default object.
    datas.m_bSeventhFlag = false;
    // For a pure collider the main mesh file or the primitive is the shape itself, so a separate
    // collision mesh has no place.
    LC_ASSERT_AS(datas.szCollisionMeshFile.GetLength() == 0,
                 "datas.szCollisionMeshFile.GetLength() == 0",
                 "Pure collider objects can't have an additional collision mesh");
    LC_ASSERT_AS(datas.szMeshFile.GetLength() == 0 ||
                     datas.m_sColPrimDatas.eType == E_PRIMITIVES::E_PRIMITIVE_NONE,
                 "datas.szMeshFile.GetLength() == 0 || "
                 "datas.sColPrimDatas.eType==E_PRIMITIVES::E_PRIMITIVE_NONE",
                 "Pure collider objects can't have a mesh AND a collision primitive");
    return SendCreation<sOrderDefaultObjectCreate>(*this, NewResidentID(), rComDatas, datas);
}

// A battle marker shows until the first local player has won that battle; the editor sees all.
uint32_t cClientChallengeLoader::CreateDefi(lcIni& rDescriptor, sComDatas& rComDatas, uint32_t&)
{
    sDefiDatas sDatas;
    cIniLoader::ReadDefi(&rDescriptor, sDatas);
    const sPlayerProfile& rProfile = m_pEngines->GetDataBank()->GetPlayerProfile(0);
    // The range test must come before the array access. An index outside the table, such as -1,
    // counts as not won, so its marker is created.
    const bool bGot = sDatas.m_iDefi >= 0 && sDatas.m_iDefi < k_DEFI_MAX &&
                      rProfile.m_aiDefis[sDatas.m_iDefi] != 0;
    if (bGot && m_pEngines->m_eLauncher != E_LAUNCHER_EDITOR)
    {
        // Returns before an ID is taken or an order sent.
        return 0;
    }
    const uint32_t uID =
        SendCreation<sOrderDefiCreate>(*this, NewResidentID(), rComDatas, sDatas, k_MARKER_DEFI);
    if (m_pServerChallenge != nullptr && uID != 0)
    {
        // Recorded as a pick-up so that the host's challenge knows the marker's ID.
        m_pServerChallenge->AddPickUp(uID);
    }
    return uID;
}

uint32_t cClientChallengeLoader::CreateNothing(lcIni&, sComDatas&, uint32_t&)
{
    // Keeps the type known to the table while creating nothing. The result 0 still leads to the
    // "was not loaded" trace.
    return 0;
}

// The camera settings are the current level's view settings.
uint32_t cClientChallengeLoader::CreateScriptedCamera(lcIni& rDescriptor, sComDatas& rComDatas,
                                                      uint32_t&)
{
    sAimerDatas sAimer;
    cIniLoader::ReadAimer(&rDescriptor, sAimer);
    P3d vBoxDown;
    P3d vBoxUp;
    // Starts from 1, and the assertion below rejects 0, which stands for no script type.
    int32_t iScriptType = 1;
    cIniLoader::ReadScriptedCamera(rDescriptor, vBoxDown, vBoxUp, iScriptType);
    LC_ASSERT_AS(iScriptType != 0, "datas.eScriptType != E_SCRIPTED_CAMERATYPE_NONE");
    return SendCreation<sOrderCameraCreate>(
        *this, NewResidentID(), rComDatas.m_sFileName, iScriptType, rComDatas.mPosition, sAimer,
        vBoxDown, vBoxUp, m_pEngines->GetDataBank()->m_sWorldSettings.m_sCameraSettings);
}

// No default of the light record may reach a level light: it starts as zero bytes.
uint32_t cClientChallengeLoader::CreateLight(lcIni& rDescriptor, sComDatas& rComDatas, uint32_t&)
{
    sLightDatas sDatas;
    // Overwrites what the constructor set, so it must stay before ReadLight; after it, the values
    // read would be wiped.
    std::memset(static_cast<void*>(&sDatas.sLi), 0, sizeof(sDatas.sLi));
    cIniLoader::ReadLight(&rDescriptor, sDatas);
    const uint32_t uID = SendCreation<sOrderLightCreate>(*this, NewResidentID(), rComDatas.mPosition,
                                                         sDatas.sLi, rComDatas.m_sFileName);
    if (m_pServerChallenge != nullptr && uID != 0)
    {
        // The host's challenge keeps lights in a list of their own, apart from objects and
        // pick-ups.
        m_pServerChallenge->AddLight(uID);
    }
    return uID;
}

uint32_t cClientChallengeLoader::CreateMinimap(lcIni& rDescriptor, sComDatas& rComDatas, uint32_t&)
{
    // The box is sent as three lengths along the axes, so a rotated placement is reported.
    LC_ASSERT_AS(IsAxisAligned(rComDatas),
                 "sComDatas.mPosition.GetAt() == fAt && sComDatas.mPosition.GetUp() == fUp",
                 "Minimap is an axis aligned box and thus should not be oriented");
    P3d vLengths;
    lcStringFixed<126> sFileName;
    // Passing the file name makes the reader fill it together with the lengths; CreateGameArea
    // passes null because it needs the lengths alone.
    cIniLoader::ReadZoneBox(rDescriptor, vLengths, &sFileName);
    return SendCreation<sOrderMinimapCreate>(*this, NewResidentID(), rComDatas, vLengths,
                                             sFileName);
}

uint32_t cClientChallengeLoader::CreateFog(lcIni& rDescriptor, sComDatas& rComDatas, uint32_t&)
{
    sFogDatas sFog;
    cIniLoader::ReadFog(rDescriptor, sFog);
    return SendCreation<sOrderFogCreate>(*this, NewResidentID(), rComDatas, sFog);
}

// Pick-ups appear when the options enable bonuses, under the editor, or in a solo game whose
// client simulation asks for its own bonuses.
uint32_t cClientChallengeLoader::CreatePickUpBonus(lcIni& rDescriptor, sComDatas& rComDatas,
                                                   uint32_t&)
{
    // The client simulation's own setting counts only in a solo game; in a network game the option
    // or the editor must allow bonuses.
    const bool bLocal = m_pEngines->nGetNetStatus() == E_NET_STATUS_SOLO &&
                        m_pClientSim != nullptr && m_pClientSim->GetLocalBonus() != 0;
    const bool bEnabled = m_pEngines->GetDataBank()->m_sOptions.m_bEnableBonus ||
                          m_pEngines->m_eLauncher == E_LAUNCHER_EDITOR || bLocal;
    if (!bEnabled)
    {
        return 0;
    }
    sPickUpBonusDatas sDatas;
    cIniLoader::ReadPickUpBonus(&rDescriptor, sDatas);
    // Taken before the order is built because the refill timer below needs the same ID.
    const uint32_t uID = NewResidentID();
    int32_t iType = sDatas.m_iBonusType;
    int32_t iAmount = sDatas.m_iAmount;
    // Without a server challenge there is no timer and no draw: the order carries type and amount
    // exactly as read.
    if (m_pServerChallenge != nullptr)
    {
        // Every bonus pick-up of the host has its refill timer and draws its first bonus from it;
        // the draw fills what the descriptor leaves open (type 13, amount 0). A timer that offers
        // nothing draws no number, so a pick-up whose descriptor fixes both needs no draw and is
        // not reported for probabilities it never uses.
        sPickUpBonusTimer sTimer;
        sTimer.m_uResidentID = uID;
        // The timer keeps the values as read, for example type 13 and amount 0. The drawn values
        // below go only into the order, so what the descriptor left open stays open in the timer.
        sTimer.m_iBonusType = iType;
        sTimer.m_iAmount = iAmount;
        for (uint32_t u = 0; u < sPickUpBonusTimer::k_BONUS_TYPES; ++u)
        {
            // A negative probability counts as 0; cast directly, -5 would become the weight
            // 4294967291.
            sTimer.m_auWeights[u] = static_cast<uint32_t>(std::max(0, sDatas.m_aiProbabilities[u]));
        }
        // Must precede the draw, which addresses the timer by index: the one just added is the
        // last, at size - 1.
        m_pServerChallenge->AddPickUpBonusTimer(sTimer);
        const bool bRandomType = iType == k_PICKUP_RANDOM_TYPE;
        if (sTimer.NeedsDraw())
        {
            uint32_t uType = 0;
            uint32_t uAmount = 0;
            m_pServerChallenge->DrawRandomBonus(
                m_pServerChallenge->GetPickUpBonusTimers().GetSize() - 1, uType, uAmount);
            // Only open values are replaced. If the draw gives type 4 and amount 3, a descriptor
            // with type 13 and amount 0 yields 4 and 3, while one with type 2 and amount 0 yields
            // 2 and 3.
            iType = bRandomType ? static_cast<int32_t>(uType) : iType;
            iAmount = iAmount == 0 ? static_cast<int32_t>(uAmount) : iAmount;
        }
    }
    return SendCreation<sOrderPickUpBonusCreate>(*this, uID, rComDatas.m_sFileName,
                                                 rComDatas.mPosition, sDatas, iType, iAmount);
}

uint32_t cClientChallengeLoader::CreatePrimitive(lcIni& rDescriptor, sComDatas& rComDatas,
                                                 uint32_t&)
{
    sPhysicObjectDatas sDatas;
    cIniLoader::ReadPhysicObject(&rDescriptor, sDatas);
    // Works like CreateFromRecord with registration, except that this order takes the file name
    // and the position separately instead of the whole placement.
    const uint32_t uID = SendCreation<sOrderPrimitiveCreate>(
        *this, NewResidentID(), rComDatas.m_sFileName, rComDatas.mPosition, sDatas);
    if (m_pServerChallenge != nullptr && uID != 0)
    {
        m_pServerChallenge->AddChallengeObject(uID, rComDatas.mPosition); // put back at resets
    }
    return uID;
}

uint32_t cClientChallengeLoader::CreateGameArea(lcIni& rDescriptor, sComDatas& rComDatas, uint32_t&)
{
    // As with the minimap, the area is sent as three lengths, so its placement may move it but not
    // turn it.
    LC_ASSERT(IsAxisAligned(rComDatas),
              "Game area is an axis aligned box and thus should not be oriented");
    P3d vLengths;
    cIniLoader::ReadZoneBox(rDescriptor, vLengths, nullptr);
    const uint32_t uID =
        SendCreation<sOrderGameAreaCreate>(*this, NewResidentID(), rComDatas, vLengths);
    if (m_pServerChallenge != nullptr && uID != 0)
    {
        // The challenge holds a single game area; an ID already set means the level has a second
        // one. The ID set last is the one handed over.
        LC_ASSERT_AS(m_pServerChallenge->GetGameAreaID() == 0, "!m_uGameAreaID.Exist()");
        m_pServerChallenge->SetGameAreaID(uID);
    }
    return uID;
}

uint32_t cClientChallengeLoader::CreateCameraArea(lcIni& rDescriptor, sComDatas& rComDatas,
                                                  uint32_t&)
{
    LC_ASSERT(IsAxisAligned(rComDatas),
              "Camera area is an axis aligned box and thus should not be oriented");
    sZonePrimDatas sZone;
    // Reads a box primitive rather than the bare lengths a game area uses, so the order carries a
    // zone record.
    cIniLoader::ReadBoxPrimitive(rDescriptor, sZone);
    const uint32_t uID =
        SendCreation<sOrderCameraAreaCreate>(*this, NewResidentID(), rComDatas, sZone);
    if (m_pServerChallenge != nullptr && uID != 0)
    {
        // One camera area per challenge, under the same rule as the game area.
        LC_ASSERT_AS(m_pServerChallenge->GetCameraAreaID() == 0, "!m_uCameraAreaID.Exist()");
        m_pServerChallenge->SetCameraAreaID(uID);
    }
    return uID;
}

uint32_t cClientChallengeLoader::CreateChallengeBreakable(lcIni& rDescriptor,
                                                          const sComDatas& rComDatas,
                                                          uint32_t uReportContacts,
                                                          uint32_t uOrigin)
{
    // Not a row of the builder table. Unlike the "breakable" row it does not register the object
    // to be put back at resets, so a caller that wants this has to use the returned ID.
    const uint32_t uID = NewResidentID();
    sBreakableDatas sDatas;
    cIniLoader::ReadBreakable(&rDescriptor, sDatas);
    // These two fields carry the caller's values to the order in spite of their name. They are set
    // after reading so that nothing from the descriptor can replace them.
    sDatas.m_auUnused[0] = uReportContacts;
    sDatas.m_auUnused[1] = uOrigin;
    return SendCreation<sOrderBreakableCreate>(*this, uID, rComDatas, sDatas);
}
