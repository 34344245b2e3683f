/*
 * Builds the game's engines, releases them again and forwards the game's calls to them by id.
 * CreateEngines makes the data bank first, because its options steer the steps after it, then the
 * other engines; StartEngines links them and publishes g_pEngines. Init puts a graphics device
 * between those two stages, while StartServices runs them without one. Update, called once per
 * frame, waits on the clock, latches the time in m_dTime and runs network and sound. Most
 * forwarding calls test their engine pointer, so a missing engine turns the call into a no-op or a
 * neutral result.
 */
#include "cengines.h"

#include "world.h"

#include <cmath>

#include "cdatabank.h"
#include "cenginefmod.h"
#include "cengineodecollision.h"
#include "cengineodephysics.h"
#include "cenginegraph.h"
#include "cinput.h"
#include "clanguagemanager.h"
#include "cstringmanager.h"
#include "estrings.h"
#include "cnetactivity.h"
#include "cxcheatcodemanager.h"
#include "lcapplication.h"
#include "lcinimanager.h"
#include "lwfileutils.h"
#include "lcini.h"
#include "lwdisplay.h"
#include "joint.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lctime.h"
#include "cshadowmanager.h"
#include "ldxdevice.h"
#include "lghud.h"
#include "lgobject.h"
#include "lgshapemanager.h"
#include "windows.h"
#include "world.h"

// Set at the end of StartEngines. Shutdown and the destructor clear it only if it still points at
// the object going away, so a second instance that has taken over stays published.
cEngines* g_pEngines = nullptr;

namespace
{
// Used both as the local port and as the port of the default remote address.
constexpr uint16_t k_NET_PORT = 3404;
constexpr int32_t k_LAUNCHER_NONE = 3;

// The battles of each world: rows French, British, German, American.
constexpr int32_t k_aaDEFI_CHALLENGES[4][5] = {
    {2, 8, 3, 6, 1}, {10, 19, 11, 17, 13}, {29, 23, 25, 24, 26}, {35, 30, 36, 32, 38}};

// The three texts of a message box are fetched as a dialog would show them.
void FetchMessageTexts(const E_STRINGS& eTitle, const E_STRINGS& eText, const E_STRINGS& eButton)
{
    // Without a string manager there is nothing to fetch. The texts read below are dropped on
    // return.
    if (g_pStrings == nullptr)
    {
        return;
    }
    lcStringAlloc sText;
    g_pStrings->GetString(eTitle, sText);
    g_pStrings->GetString(eText, sText);
    g_pStrings->GetString(eButton, sText);
}
} // namespace

cEngines::cEngines() : m_eLauncher(k_LAUNCHER_NONE) {}

cEngines::~cEngines()
{
    // The data bank stands for the whole set of engines here: the destructor frees none of them,
    // so a caller that skips Shutdown would leave them all allocated.
    LC_ASSERT(m_pDataBank == nullptr, "Shutdown before destroy");
    if (g_pEngines == this)
    {
        g_pEngines = nullptr;
    }
}

// The device starts between the engines' creation and their start: the graph engine, started
// last, finds it and lays its views out on it once.
bool cEngines::Init(HWND__* hRenderView)
{
    CreateEngines();
    StartDevice(hRenderView);
    StartEngines();
    m_pGraph->ShowFps(true); // drawn while the device shows debug texts (DisplayConsole)
    // A device that fails to start is dealt with inside StartDevice through ErrorExit, so no
    // failure is reported through this result.
    return true;
}

// Start without a graphics device of its own. Calls that rely on m_pDevice then do nothing or give
// null, while the graph engine can still be given a device from elsewhere.
void cEngines::StartServices()
{
    CreateEngines();
    StartEngines();
}

// Every engine object must exist before StartEngines runs, because the engines' Init calls take
// pointers to one another.
void cEngines::CreateEngines()
{
    m_ObjectIDs.Reset();
    m_LightIDs.Reset();
    m_HUDIDs.Reset();
    m_SoundIDs.Reset();
    m_aObjects.FreeAll();
    // With the pause fields cleared below, GetTime returns this reading unchanged until the first
    // pause.
    ReadClock();
    m_bPause = false;
    m_dPauseTotal = 0.0;
    m_dPauseStart = 0.0;
    // The data bank has to be ready before the next calls: resolution, display settings and the
    // sound switch are all read from its options, and the sound engine receives the pointer
    // itself.
    m_pDataBank = LC_NEW(cDataBank)();
    m_pDataBank->Init();
    TakeNativeResolution();
    ApplyDisplayOptions();
    ReadTexturesDir();
    EnableSound(m_pDataBank->m_sOptions.m_bEnableSound);
    m_pNet = LC_NEW(cNet)();
    m_pNet->SetRemote("127.0.0.1", k_NET_PORT); // until a server is chosen
    m_pNet->SetLocalPort(k_NET_PORT);
    m_pInput = LC_NEW(cInput)();
    m_pCollision = LC_NEW(cEngineODECollision)();
    m_pPhysics = LC_NEW(cEngineODEPhysics)();
    m_pGraph = LC_NEW(cEngineGraph)();
    m_pNet->Init();
    m_pInput->Init();
}

// Collision, physics, then the graph engine, which takes the device when there is one.
void cEngines::StartEngines()
{
    // Collision receives the physics and graph engines before their own Init has run, so at this
    // point it can count on the pointers but not on started engines.
    m_pCollision->Init(this, m_pPhysics, m_pGraph);
    m_pPhysics->Init(this, m_pCollision);
    m_pGraph->Init(this);
    m_pCheatCodes = LC_NEW(cXCheatCodeManager)();
    m_pCheatCodes->Load("Bin/Settings/CheatCode.ini");
    // Published last, so code that finds g_pEngines set by this call finds engines that have been
    // through Init. During the Init calls above, the engines are handed this object directly
    // instead.
    g_pEngines = this;
}

// Expects CreateEngines to have run: the debug text switch comes from the options, and the texture
// folder from m_sTexturesDir. With no data bank, debug texts are simply off.
void cEngines::StartDevice(HWND__* hRenderView)
{
    m_pDevice = LC_NEW(ldxDevice)();
    m_pDevice->SetDebugText(m_pDataBank != nullptr && m_pDataBank->m_sOptions.m_bDisplayConsole);
    if (g_pLanguage != nullptr)
    {
        m_pDevice->GetFontFile() = g_pLanguage->GetFontFile();
    }
    if (!m_pDevice->Init(hRenderView))
    {
        LC_ERROR("Nimbrost graphic engine cannot be initialized.\nQuorvel will now closed.");
        ErrorExit(-1);
    }
    SetTextureFolder();
}

// Textures come from "Graph/Maps/<TexturesDir>/" of the options.
void cEngines::SetTextureFolder()
{
    // Needs an existing device and the name read by ReadTexturesDir. The closing slash is added
    // here, so the option holds the bare folder name.
    lcStringAlloc& rFolder = m_pDevice->GetTextureFolder();
    rFolder.AssignText("Graph/Maps/");
    rFolder.Append(m_sTexturesDir);
    rFolder.AppendText("/");
}

// The desktop's current mode becomes the options' mode; the switch is cleared in memory, so that
// options saved later keep that mode. Without a desktop mode the options stay as they are.
void cEngines::TakeNativeResolution()
{
    sGameOptions& rOptions = m_pDataBank->m_sOptions;
    if (!rOptions.m_bNativeResolution)
    {
        return;
    }
    DEVMODEA sMode = {};
    // Windows requires the structure's size to be filled in before the call.
    sMode.dmSize = sizeof(sMode);
    if (EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &sMode))
    {
        rOptions.m_iWindowWidth = static_cast<int32_t>(sMode.dmPelsWidth);
        rOptions.m_iWindowHeight = static_cast<int32_t>(sMode.dmPelsHeight);
        rOptions.m_iWindowDepth = static_cast<int32_t>(sMode.dmBitsPerPel);
        rOptions.m_iRefreshRate = static_cast<int32_t>(sMode.dmDisplayFrequency);
    }
    // Cleared even when the query failed, so a later call returns at the first test and leaves the
    // options alone.
    rOptions.m_bNativeResolution = false;
}

// Copies the options to the application's display, and does nothing when there is no application
// or no display. The cast is unchecked, so the application's display must really be an lwDisplay.
void cEngines::ApplyDisplayOptions()
{
    lwDisplay* pDisplay = g_pApplication != nullptr
                              ? static_cast<lwDisplay*>(g_pApplication->GetDisplay())
                              : nullptr;
    if (pDisplay == nullptr || m_pDataBank == nullptr)
    {
        return;
    }
    const sGameOptions& rOptions = m_pDataBank->m_sOptions;
    pDisplay->m_iMultiSampling = rOptions.m_iMultiSampling;
    pDisplay->m_iDevice = rOptions.m_iWindowDevice;
    pDisplay->m_fGamma = rOptions.m_fGamma;
    pDisplay->m_uWaterEffect = rOptions.m_bWaterEffect ? 1 : 0;
}

// An options file that opens nowhere is reported here as well as by the data bank: the texture
// folder then falls back to "Graph/Maps//". A user's file without the folder (or with an empty
// one) takes the default copy's: an empty folder would leave every texture of the game unfound.
void cEngines::ReadTexturesDir()
{
    m_sTexturesDir.AssignText("");
    if (g_pIniManager == nullptr)
    {
        return;
    }
    lcStringAlloc sUserPath = GetLocalAppDataFolder();
    sUserPath.AppendText("Save/Settings/Options.ini");
    bool bOpened = false;
    // The user's file is tried first. The default file is opened only if the first one is absent
    // or gives no folder name.
    for (const char* pPath : {sUserPath.GetText(), "Default/Settings/Options.ini"})
    {
        lcIni* pIni = g_pIniManager->Open(pPath);
        if (pIni == nullptr)
        {
            continue;
        }
        bOpened = true;
        if (pIni->FindSection("graph") && pIni->FindKey("TexturesDir"))
        {
            m_sTexturesDir = pIni->GetCurrentValue();
        }
        // Released before the result is tested, so the early return below does not leave the file
        // open.
        g_pIniManager->Release(pIni);
        if (!m_sTexturesDir.IsEmpty())
        {
            return;
        }
    }
    // Reached only when no file gave a folder name. The assertion fires if neither file opened; a
    // file that opened without the key ends here with an empty name and no report.
    LC_ASSERT_AS(bOpened, "pOptionsIni");
}

// Frame period in seconds for a refresh rate: one refresh less 10 ms, held between 0 and 0.015. A
// rate of 60 gives 0.0167 - 0.01, about 0.0067; 30 gives 0.0233, cut to 0.015; 144 gives a
// negative value, raised to 0. A rate of 0 divides to infinity and takes the 0.015 default.
double cEngines::FullScreenFramePeriod(int32_t iRefreshRate)
{
    const float fPeriod = 1.0f / static_cast<float>(iRefreshRate) - 0.01f;
    if (!std::isfinite(fPeriod))
    {
        return 0.015;
    }
    return std::fmin(std::fmax(static_cast<double>(fPeriod), 0.0), 0.015);
}

// The graph engine goes first: closing it hands the resource cache back from the device.
void cEngines::Shutdown()
{
    // Each pointer is tested first, so Shutdown also copes with a set of engines that was only
    // partly created.
    if (m_pGraph != nullptr)
    {
        m_pGraph->Close();
        LC_DELETE(m_pGraph);
    }
    if (m_pPhysics != nullptr)
    {
        m_pPhysics->Close();
        LC_DELETE(m_pPhysics);
    }
    if (m_pCollision != nullptr)
    {
        m_pCollision->Close();
        LC_DELETE(m_pCollision);
    }
    m_aObjects.FreeAll();
    // The device outlives the graph engine, which may still use it while closing.
    if (m_pDevice != nullptr)
    {
        m_pDevice->Close();
        LC_DELETE(m_pDevice);
    }
    if (m_pInput != nullptr)
    {
        m_pInput->Close();
        LC_DELETE(m_pInput);
    }
    if (m_pNet != nullptr)
    {
        m_pNet->Close();
        LC_DELETE(m_pNet);
    }
    // Sound must stop before the data bank goes, since the sound engine was given that pointer in
    // its Init.
    EnableSound(false);
    if (m_pDataBank != nullptr)
    {
        m_pDataBank->Close();
        LC_DELETE(m_pDataBank);
    }
    LC_DELETE(m_pCheatCodes);
    if (g_pEngines == this)
    {
        g_pEngines = nullptr;
    }
}

// Waits until at least half a frame period has passed since the last latched time, then runs
// network and sound. With a period of 0.015 and a last tick at 10.000, the loop ends at the first
// reading of 10.0075 or later.
void cEngines::Update()
{
    const double dPrevious = m_dTime;
    const double dHalfPeriod =
        0.5 * (g_pApplication != nullptr ? g_pApplication->GetFramePeriod() : 0.015);
    // The body runs at least once, so the clock is read on every call. The second condition ends
    // the wait if the clock went backwards; without it, the loop would hold the game until the
    // clock had caught up again.
    do
    {
        WaitUntil(dPrevious + dHalfPeriod);
        ReadClock();
    } while (m_dTime - dPrevious < dHalfPeriod && m_dTime >= dPrevious);
    if (m_pNet != nullptr)
    {
        m_pNet->Update(); // transport pass, then the activity's upstream control
    }
    if (m_pSound != nullptr)
    {
        m_pSound->Update();
    }
}

// Repeating the current state does nothing. If the sound engine fails to start it is removed
// again, so the game goes on in silence and a later call can retry; the other methods take a null
// m_pSound to mean that sound is off.
void cEngines::EnableSound(bool bEnable)
{
    if (bEnable && m_pSound == nullptr)
    {
        m_pSound = LC_NEW(cEngineFMod)();
        if (!m_pSound->Init(m_pDataBank))
        {
            m_pSound->Close();
            LC_DELETE(m_pSound);
        }
    }
    else if (!bEnable && m_pSound != nullptr)
    {
        m_pSound->Close();
        LC_DELETE(m_pSound);
    }
}

void cEngines::SetSoundVolume(uint32_t uSoundID, int32_t iVolume)
{
    if (m_pSound != nullptr)
    {
        m_pSound->SetVolume(uSoundID, iVolume);
    }
}

int32_t cEngines::GetSoundFrequency(uint32_t uSoundID)
{
    return m_pSound != nullptr ? m_pSound->GetFrequency(uSoundID) : 0;
}

void cEngines::UnloadSound(uint32_t uSoundID)
{
    if (m_pSound != nullptr)
    {
        m_pSound->Unload(uSoundID);
    }
    // The id is given back even when sound is off, so switching sound off between loading and
    // unloading does not use up ids.
    m_SoundIDs.ReleaseID(uSoundID);
}

// On the performance counter the whole milliseconds left are slept, so an idle game does not
// hold a core; an injected clock only moves when read, so it is read again at once. What is left
// is counted from now, not from the last tick: a frame that took the half period already waits
// for nothing.
void cEngines::WaitUntil(double dDeadline) const
{
    if (m_pfnClock != nullptr)
    {
        Sleep(0);
        return;
    }
    const double dLeft = dDeadline - GetTimeSeconds();
    // A wait of 0.0071 s sleeps 7 ms; the fraction is cut off so that the request does not exceed
    // the time left, and Update's loop covers the rest. Under 1 ms, or over a second, which a
    // normal half period does not reach, it only yields and lets the caller read the clock again.
    if (dLeft >= 0.001 && dLeft <= 1.0)
    {
        Sleep(static_cast<DWORD>(dLeft * 1000.0));
        return;
    }
    Sleep(0);
}

// Latches the time, so everything that asks GetTime between two readings works with the same
// value.
void cEngines::ReadClock()
{
    m_dTime = m_pfnClock != nullptr ? m_pfnClock(m_pClockContext) : GetTimeSeconds();
}

// A null function goes back to the performance counter. The new clock counts from the next
// ReadClock; until then m_dTime keeps the old clock's value. The context is passed back to the
// function as it is, so it must live as long as the clock is set.
void cEngines::SetClock(tClock pfnClock, void* pContext)
{
    m_pfnClock = pfnClock;
    m_pClockContext = pContext;
}

// Game time without the pauses. Paused at 10.0 and resumed at 12.5, the total becomes 2.5, so a
// clock at 13.0 gives 10.5. During the pause the result stays at 10.0, and it does not jump on
// resuming.
double cEngines::GetTime() const
{
    return (m_bPause ? m_dPauseStart : m_dTime) - m_dPauseTotal;
}

// Pauses do not nest: a second call keeps the first start time, and a single ResumeClock ends the
// pause.
void cEngines::PauseClock()
{
    if (!m_bPause)
    {
        m_dPauseStart = m_dTime;
        m_bPause = true;
    }
}

void cEngines::ResumeClock()
{
    if (m_bPause)
    {
        // Uses the latched time, so the pause is measured between clock readings rather than up to
        // the moment of this call.
        m_dPauseTotal += m_dTime - m_dPauseStart;
        m_bPause = false;
    }
}

// Without a network object the game counts as solo, its workstation id is -1, and sending orders
// or adding workstations does nothing.
E_NET_STATUS cEngines::nGetNetStatus() const
{
    return m_pNet != nullptr ? m_pNet->GetStatus() : E_NET_STATUS_SOLO;
}

int32_t cEngines::nGetMyWorkstationID() const
{
    return m_pNet != nullptr ? m_pNet->GetMyWorkstationID() : -1;
}

void cEngines::SendToWorkstations(const sOrder* pOrder, bool bReliable, int32_t iExcept)
{
    if (m_pNet != nullptr)
    {
        m_pNet->SendToWorkstations(pOrder, bReliable, iExcept);
    }
}

void cEngines::AddWorkstation(int32_t iWorkstation)
{
    if (m_pNet != nullptr)
    {
        m_pNet->AddWorkstation(iWorkstation);
    }
}

// The cheat manager exists only from StartEngines to Shutdown; outside that span the answer is
// that no cheat was found.
E_CHEAT_CODES cEngines::FindCheatCode(int32_t iCommand)
{
    return m_pCheatCodes != nullptr ? m_pCheatCodes->FindCheatCode(iCommand)
                                    : E_CHEAT_CODES(E_CHEAT_CODES::E_CHEAT_CODE_NONE);
}

E_CHEAT_CODES cEngines::FindCheatCode(int32_t iCommand, int64_t iNowMs)
{
    return m_pCheatCodes != nullptr ? m_pCheatCodes->FindCheatCode(iCommand, iNowMs)
                                    : E_CHEAT_CODES(E_CHEAT_CODES::E_CHEAT_CODE_NONE);
}

bool cEngines::IsCheatCodeActive(E_CHEAT_CODES eCheat) const
{
    return m_pCheatCodes != nullptr && m_pCheatCodes->IsCheatCodeActive(eCheat);
}

lgDevice* cEngines::GetDevice() const
{
    return m_pDevice;
}

// The callback is not remembered here: without a device it is dropped, so it has to be set after
// Init has made one.
void cEngines::SetDeviceResizeCallback(void (*pfnResize)(int32_t iWidth, int32_t iHeight))
{
    if (m_pDevice != nullptr)
    {
        m_pDevice->SetResizeCallback(pfnResize);
    }
}

// The table is indexed by object id and holds the owner's id. It grows to fit the id, and
// registering the same id again replaces the owner.
void cEngines::RegisterObject(uint32_t uID, uint32_t uOwner)
{
    m_aObjects.EnsureIndex(uID);
    m_aObjects[uID] = uOwner;
}

void cEngines::CreateDummyObject(uint32_t uID, uint32_t uOwner)
{
    RegisterObject(uID, uOwner);
    if (m_pCollision != nullptr)
    {
        m_pCollision->CreateDummy(uID); // id 0 is reported there
    }
}

// Clears the owner and removes the object from the collision and graph engines. An id beyond the
// table is accepted, as it may never have been registered.
void cEngines::DestroyObject(uint32_t uID)
{
    if (uID < m_aObjects.GetSize())
    {
        m_aObjects[uID] = 0;
    }
    // An id that only names an owner has no collision object to destroy.
    if (m_pCollision != nullptr && m_pCollision->HasObject(uID))
    {
        m_pCollision->DestroyObject(uID);
    }
    if (m_pGraph != nullptr)
    {
        m_pGraph->DestroyObject(uID);
    }
    // Released last, so the id becomes available again only after both engines have dropped the
    // object that used it.
    m_ObjectIDs.ReleaseID(uID);
}

void cEngines::StepPhysicsWorld(double dStep)
{
    if (m_pPhysics != nullptr)
    {
        m_pPhysics->StepWorld(dStep);
    }
}

namespace
{
const char* const k_PHYSIC_EXPRESSION =
    "_ObjectID.ID<m_asPhysicObjects.size() && m_asPhysicObjects[_ObjectID.ID].m_iObjID.Exist()";

// A missing physics engine and an unknown id are treated alike: the assertion is reported and null
// comes back, so callers must test the result before using it.
dxBody* FindBody(const cEngineODEPhysics* pPhysics, uint32_t uID, const char* pMessage)
{
    dxBody* pBody = pPhysics != nullptr ? pPhysics->GetBody(uID) : nullptr;
    if (pBody == nullptr)
    {
        lcReportAssert(nullptr, __FILE__, __LINE__, k_PHYSIC_EXPRESSION, "%s", pMessage);
    }
    return pBody;
}

// The vector turned from body axes into world axes.
void ToWorld(const dxBody* b, const P3d& r, dReal* pOut)
{
    const dReal a[3] = {r.x, r.y, r.z};
    // The body's rotation matrix times the vector. For a body turned 90 degrees about z, (1, 0, 0)
    // becomes (0, 1, 0). The copy keeps input and output apart, since the product is written while
    // the input is still being read.
    dMultiply0_331(pOut, b->R, a);
}

// Adds rather than replaces, so several forces given before one step all count.
void Accumulate(dReal* pTo, const dReal* pAdd)
{
    for (uint32_t i = 0; i < 3; ++i)
    {
        pTo[i] += pAdd[i];
    }
}
} // namespace

// Mode 0 turns gravity off, mode 1 clears the own-gravity flag, and any other value sets it. Mode
// 0 leaves that flag as it was, but the next non-zero mode writes it again.
void cEngines::SetPhysicObjectGravityMode(uint32_t uID, int32_t iMode)
{
    dxBody* b = FindBody(m_pPhysics, uID, "physic object not found");
    if (b == nullptr)
    {
        return;
    }
    if (iMode == 0)
    {
        b->flags |= dxBodyNoGravity;
        return;
    }
    // Both remaining modes need this bit cleared, or a body once put in mode 0 would stay without
    // gravity.
    b->flags &= ~dxBodyNoGravity;
    if (iMode == 1)
    {
        b->flags &= ~dxBodyOwnGravity;
    }
    else
    {
        b->flags |= dxBodyOwnGravity;
    }
}

// Stores the vector only. Whether the body has its own-gravity flag set is decided separately by
// SetPhysicObjectGravityMode.
void cEngines::SetPhysicObjectGravity(uint32_t uID, const P3d& rGravity)
{
    dxBody* b = FindBody(m_pPhysics, uID, "physic object not found");
    if (b != nullptr)
    {
        b->gravity[0] = rGravity.x;
        b->gravity[1] = rGravity.y;
        b->gravity[2] = rGravity.z;
    }
}

void cEngines::SetPhysicObjectMaxSpeeds(uint32_t uID, float fMaxLinearSpeed,
                                        float fMaxAngularSpeed)
{
    dxBody* b = FindBody(m_pPhysics, uID, "physic object not found");
    LC_ASSERT_AS(fMaxLinearSpeed >= 0.f && fMaxAngularSpeed >= 0.f,
                 "_fMaxLinearSpeed>=0.f && _fMaxAngularSpeed>=0.f");
    // The two limits are set together or not at all: one negative or NaN value leaves both old
    // limits in place.
    if (b != nullptr && fMaxLinearSpeed >= 0.0f && fMaxAngularSpeed >= 0.0f)
    {
        b->max_linear_speed = fMaxLinearSpeed;
        b->max_angular_speed = fMaxAngularSpeed;
    }
}

// The force is in world axes. Adding to the accumulator does not change the body's flags, so a
// disabled body stays disabled until SetPhysicObjectEnabled wakes it.
void cEngines::AddPhysicObjectForce(uint32_t uID, const P3d& rForce)
{
    dxBody* b = FindBody(m_pPhysics, uID, "physic object not found");
    if (b != nullptr)
    {
        const dReal a[3] = {rForce.x, rForce.y, rForce.z};
        Accumulate(b->facc, a);
    }
}

// The force is given in body axes, so it turns with the object, and is converted using the
// rotation at the time of the call. It adds no torque.
void cEngines::AddPhysicObjectRelForce(uint32_t uID, const P3d& rForce)
{
    dxBody* b = FindBody(m_pPhysics, uID, "physic object not found");
    if (b != nullptr)
    {
        dReal a[3];
        ToWorld(b, rForce, a);
        Accumulate(b->facc, a);
    }
}

void cEngines::AddPhysicObjectRelTorque(uint32_t uID, const P3d& rTorque)
{
    dxBody* b = FindBody(m_pPhysics, uID, "physic object not found");
    if (b != nullptr)
    {
        dReal a[3];
        ToWorld(b, rTorque, a);
        Accumulate(b->tacc, a);
    }
}

void cEngines::SetJointSuspension(uint32_t uJointID, float fValue1, float fValue2)
{
    (void)fValue2; // handed to a parameter the joint does not have
    dxJoint* j = m_pPhysics != nullptr ? m_pPhysics->GetJoint(uJointID) : nullptr;
    if (j == nullptr)
    {
        return;
    }
    // The cast further down is valid only for a Hinge2 joint, so other types are reported and left
    // unchanged.
    const bool bHinge2 = dJointGetType(j) == dJointTypeHinge2;
    LC_ASSERT_AS(bHinge2,
                 "DJointToEJoint(dJointGetType(iJoint)) == E_JOINT_TYPES::E_JOINT_TYPE_HINGE2",
                 "Suspension settings are only valid for Hinge2 joint type");
    if (bHinge2)
    {
        static_cast<dxJointHinge2*>(j)->susp_cfm = fValue1;
    }
}

void cEngines::SetCollisionObjectMatrix(uint32_t uID, const lgMatrix& rMatrix)
{
    if (m_pCollision != nullptr)
    {
        m_pCollision->SetObjectMatrix(uID, rMatrix);
    }
}

void cEngines::GetObjectMatrix(uint32_t uID, lgMatrix& rOut) const
{
    // A collision object with a primitive type answers first, then the graph engine, and last a
    // collision object whose type is none. If no engine knows the id, the caller gets no sign of
    // it, so rOut should hold a usable value beforehand.
    if (m_pCollision != nullptr &&
        m_pCollision->GetObjectType(uID) != E_PRIMITIVES::E_PRIMITIVE_NONE)
    {
        m_pCollision->GetObjectMatrix(uID, rOut);
        return;
    }
    if (m_pGraph != nullptr && m_pGraph->GetObjectMatrix(uID, rOut))
    {
        return;
    }
    if (m_pCollision != nullptr && m_pCollision->HasObject(uID))
    {
        m_pCollision->GetObjectMatrix(uID, rOut);
    }
}

void cEngines::SetGraphObjectMatrix(uint32_t uID, const lgMatrix& rMatrix)
{
    if (m_pCollision != nullptr)
    {
        // An object with a real collision shape ignores this call: GetObjectMatrix reads its place
        // from the collision engine, and moving only the drawn object would make the two disagree.
        // Dummies and ids without a primitive pass through.
        const int32_t ePrimitive = m_pCollision->GetObjectType(uID);
        if (ePrimitive != E_PRIMITIVES::E_PRIMITIVE_NONE &&
            ePrimitive != E_PRIMITIVES::E_PRIMITIVE_DUMMY)
        {
            return;
        }
    }
    if (m_pGraph != nullptr)
    {
        m_pGraph->SetObjectMatrix(uID, rMatrix);
    }
}

void cEngines::SetGraphObjectVisible(uint32_t uID, bool bVisible)
{
    if (m_pGraph != nullptr)
    {
        m_pGraph->SetObjectVisible(uID, bVisible);
    }
}

void cEngines::ResetGraphObjectBatches(uint32_t uID)
{
    lgObject* pObject = m_pGraph != nullptr ? m_pGraph->GetWorldObject(uID) : nullptr;
    if (pObject != nullptr)
    {
        pObject->ResetParticles();
    }
}

int32_t cEngines::GetGraphObjectAtomicIndex(uint32_t uID, const char* pName) const
{
    return m_pGraph != nullptr ? m_pGraph->GetObjectAtomicIndex(uID, pName) : -1;
}

void cEngines::GetGraphObjectAtomicMatrix(uint32_t uID, int32_t iIndex, lgMatrix& rOut) const
{
    if (m_pGraph != nullptr)
    {
        m_pGraph->GetObjectAtomicMatrix(uID, iIndex, rOut);
    }
}

lgHud* cEngines::CreateHUD(uint32_t uHUDID, const char* pPicture)
{
    // The graph engine's device: the facade's, or the one a tool or test gave the graph engine.
    lgDevice* pDevice = m_pGraph != nullptr ? m_pGraph->GetDevice() : nullptr;
    lgHud* pHUD = pDevice != nullptr ? pDevice->CreateHud(uHUDID, lcStringAlloc(pPicture)) : nullptr;
    if (m_pGraph != nullptr)
    {
        // Registered even when creation gave null, so the id does not go on naming an earlier
        // element.
        m_pGraph->SetHUD(uHUDID, pHUD);
    }
    return pHUD;
}

// With bNoColors set, the corner colours are withheld and the device receives null for them.
lgHud* cEngines::CreateHUDText(uint32_t uHUDID, const char* pFont, float fSizeA, float fSizeB,
                               const sColorRecord* pCorners, bool bNoColors)
{
    lgDevice* pDevice = m_pGraph != nullptr ? m_pGraph->GetDevice() : nullptr;
    lgHud* pHUD = pDevice != nullptr
                      ? pDevice->CreateHudText(uHUDID, lcStringAlloc(pFont), fSizeA, fSizeB,
                                                 bNoColors ? nullptr : pCorners)
                      : nullptr;
    if (m_pGraph != nullptr)
    {
        m_pGraph->SetHUD(uHUDID, pHUD);
    }
    return pHUD;
}

lgHud* cEngines::CreateHUDOverlay(uint32_t uHUDID, const char* pPicture,
                                  const sColorRecord& rColor)
{
    // Made on the facade's own device, unlike the other two kinds of HUD. After StartServices the
    // result is therefore null, even if the graph engine has been given a device.
    lgHud* pHUD = m_pDevice != nullptr
                      ? m_pDevice->CreateHudOverlay(uHUDID, lcStringAlloc(pPicture), rColor)
                      : nullptr;
    if (pHUD != nullptr)
    {
        pHUD->m_iWidth = 10;
        pHUD->m_iHeight = 10;
        pHUD->m_bFillView = true;
    }
    if (m_pGraph != nullptr)
    {
        m_pGraph->SetHUD(uHUDID, pHUD);
    }
    return pHUD;
}

lgHud* cEngines::GetHUD(uint32_t uHUDID) const
{
    return m_pGraph != nullptr ? m_pGraph->GetHUD(uHUDID) : nullptr;
}

void cEngines::SetHUDText(uint32_t uHUDID, const lcStringAlloc& rText)
{
    if (lgHud* pHUD = GetHUD(uHUDID))
    {
        pHUD->SetText(rText);
    }
}

void cEngines::SetHUDOpacity(uint32_t uHUDID, float fPercent)
{
    LC_ASSERT_AS(fPercent >= 0.f, "_fPercent >= 0.f");
    LC_ASSERT_AS(fPercent <= 1.f, "_fPercent <= 1.f");
    lgHud* pHUD = GetHUD(uHUDID);
    // Written as a negated range test so that NaN is refused too.
    if (pHUD == nullptr || !(fPercent >= 0.0f && fPercent <= 1.0f))
    {
        return;
    }
    sColorRecord sColor = pHUD->m_sColor;
    // The fraction is cut off: 0.5 gives 127 and 1.0 gives 255. Only alpha changes; the other
    // channels keep the element's current colour.
    sColor.a = static_cast<uint8_t>(fPercent * 255.0f);
    pHUD->SetColor(sColor);
}

void cEngines::SetHUDPosition(uint32_t uHUDID, float fX, float fY)
{
    if (lgHud* pHUD = GetHUD(uHUDID))
    {
        // Offsets are whole numbers, cut towards zero: 12.7 is stored as 12, and GetHUDPosition
        // then returns 12.0. A caller moving an element by fractions must keep its own exact
        // position.
        pHUD->SetOffset(static_cast<int32_t>(fX), static_cast<int32_t>(fY));
    }
}

// For an unknown id, rX and rY keep the values the caller gave them.
void cEngines::GetHUDPosition(uint32_t uHUDID, float& rX, float& rY) const
{
    if (const lgHud* pHUD = GetHUD(uHUDID))
    {
        rX = static_cast<float>(pHUD->m_iOffsetX);
        rY = static_cast<float>(pHUD->m_iOffsetY);
    }
}

void cEngines::SetHUDScale(uint32_t uHUDID, float fX, float fY)
{
    lgHud* pHUD = GetHUD(uHUDID);
    LC_ASSERT_AS(pHUD != nullptr, "pHUD");
    if (pHUD != nullptr)
    {
        pHUD->m_fScaleX = fX;
        pHUD->m_fScaleY = fY;
    }
}

void cEngines::SetHUDAlignment(uint32_t uHUDID, int32_t iHorizontal, int32_t iVertical,
                               int32_t iLayer, bool bUseScale)
{
    if (lgHud* pHUD = GetHUD(uHUDID))
    {
        pHUD->SetAlignment(iHorizontal, iVertical, iLayer, bUseScale);
    }
}

void cEngines::PrepareRenderObjects()
{
    // The graph engine's device is preferred; the facade's own is used when there is no graph
    // engine or it has no device.
    lgDevice* pDevice = m_pGraph != nullptr && m_pGraph->GetDevice() != nullptr ? m_pGraph->GetDevice()
                                                                               : m_pDevice;
    if (pDevice != nullptr)
    {
        pDevice->OptimizeScene();
    }
}

// Returns how many shapes remain. A 0 can also mean that there was no device or shape manager, so
// it does not prove that the last shape was removed.
uint32_t cEngines::RemoveShape(int32_t iShapeID)
{
    const lgDevice* pDevice = m_pGraph != nullptr ? m_pGraph->GetDevice() : m_pDevice;
    lgShapeManager* pShapes = pDevice != nullptr ? pDevice->GetShapeManager() : nullptr;
    if (pShapes == nullptr)
    {
        return 0;
    }
    pShapes->RemoveShape(iShapeID);
    return pShapes->GetShapeCount();
}

void cEngines::SetShadowCasterPosition(int32_t iGraphLightID, const P3d& rPosition)
{
    cShadowManager* pShadows = m_pGraph != nullptr ? m_pGraph->GetShadowManager() : nullptr;
    // A position given before the shadow manager is initialised is dropped, not kept for later.
    if (pShadows != nullptr && pShadows->IsInit())
    {
        pShadows->SetLightShadowPosition(iGraphLightID, rPosition);
    }
}

// Tests bit 3 of the object's flags, value 8, while IsGraphObjectAnimated tests bit 2, value 4.
// Without a graph engine both answer false.
bool cEngines::GetGraphObjectMaterialFlag(uint32_t uID) const
{
    return m_pGraph != nullptr && (m_pGraph->GetObjectFlags(uID) & (1u << 3)) != 0;
}

bool cEngines::IsGraphObjectAnimated(uint32_t uID) const
{
    return m_pGraph != nullptr && (m_pGraph->GetObjectFlags(uID) & (1u << 2)) != 0;
}

// Uses the data bank without a test, as do GetCarBonusData and GetLevelFileName, so these may be
// called only between CreateEngines and Shutdown.
sCarData& cEngines::GetCarData(E_CARS eCar)
{
    return m_pDataBank->GetCarData(eCar);
}

sCarBonus* cEngines::GetCarBonusData(E_CARBONUS_TYPE eCarBonus)
{
    return m_pDataBank->GetCarBonusData(eCarBonus);
}

E_CHALLENGES cEngines::GetDefiChallenge(uint32_t uWorld, uint32_t uBattle)
{
    LC_ASSERT(uWorld < 4 && uBattle < 5);
    // World 1, battle 2 gives 11. After the assertion, each index out of range falls back to 0 on
    // its own: world 7, battle 3 reads row 0 and gives 6.
    return E_CHALLENGES(k_aaDEFI_CHALLENGES[uWorld < 4 ? uWorld : 0][uBattle < 5 ? uBattle : 0]);
}

sLevelInfo& cEngines::GetLevelFileName(E_CHALLENGES eChallenge)
{
    const int32_t iChallenge = eChallenge;
    const char* pName = GetChallengeName(iChallenge);
    // The name lookup guards the index: a challenge without a name gets entry 0 as it stands, with
    // no file read.
    sLevelInfo& rInfo = m_pDataBank->m_asLevelInfos[pName != nullptr ? iChallenge : 0];
    if (pName != nullptr)
    {
        lcStringAlloc sPath("Bin/Levels/");
        sPath.AppendText(pName);
        sPath.AppendText(".dam");
        // The level file is read on each call, straight into the data bank's entry. The caller
        // receives a reference to that shared entry, so a later call for the same challenge
        // rewrites what it sees.
        cDataBank::LoadLevelInfo(sPath, rInfo);
    }
    return rInfo;
}

sGameParams* cEngines::dLocalGameParams()
{
    return m_pDataBank != nullptr ? &m_pDataBank->GetLocalGameParams() : nullptr;
}

bool cEngines::ShowMessageBox(E_STRINGS eTitle, E_STRINGS eText, E_STRINGS eButton)
{
    FetchMessageTexts(eTitle, eText, eButton);
    return false;
}

// A message the player must read before the game goes on (an aborted network game). The
// platform's box has an OK button of its own, so the button text is fetched but not shown.
int32_t cEngines::ShowModalMessageBox(E_STRINGS eTitle, E_STRINGS eText, E_STRINGS eButton)
{
    if (g_pStrings == nullptr)
    {
        LC_TRACE("Modal message box failed");
        return -1;
    }
    lcStringAlloc sTitle;
    lcStringAlloc sText;
    lcStringAlloc sButton;
    g_pStrings->GetString(eTitle, sTitle);
    g_pStrings->GetString(eText, sText);
    g_pStrings->GetString(eButton, sButton);
    // The box below takes narrow text, so both shown strings are converted first.
    sTitle.ToNarrow();
    sText.ToNarrow();
    // Blocks until the player closes the box; the active window, if there is one, becomes its
    // owner and takes no input meanwhile. Windows returns 0 only when the box could not be shown,
    // which is reported as -1.
    if (MessageBoxA(GetActiveWindow(), sText.GetText(), sTitle.GetText(),
                    MB_OK | MB_ICONINFORMATION) == 0)
    {
        LC_TRACE("Modal message box failed");
        return -1;
    }
    return 0;
}

// --- Rigid bodies ---

namespace
{
dxBody* BodyOf(const cEngineODEPhysics* pPhysics, uint32_t uID)
{
    return FindBody(pPhysics, uID, "physic object not found");
}

// The idle-countdown settings check the id with a shorter expression.
dxBody* IdleBodyOf(const cEngineODEPhysics* pPhysics, uint32_t uID)
{
    dxBody* pBody = pPhysics != nullptr ? pPhysics->GetBody(uID) : nullptr;
    LC_ASSERT_AS(pBody != nullptr, "m_asPhysicObjects[_ObjectID.ID].m_iObjID.Exist()",
                 "physic object not found");
    return pBody;
}
} // namespace

void cEngines::SetPhysicObjectState(uint32_t uID, const sPhysicObjectState& rState)
{
    dxBody* pBody = BodyOf(m_pPhysics, uID);
    if (pBody == nullptr)
    {
        return;
    }
    const P3d& v = rState.m_vLinearVelocity;
    const P3d& w = rState.m_vAngularVelocity;
    pBody->lvel[0] = v.x;
    pBody->lvel[1] = v.y;
    pBody->lvel[2] = v.z;
    pBody->avel[0] = w.x;
    pBody->avel[1] = w.y;
    pBody->avel[2] = w.z;
    // The matrix goes through the collision engine, which must exist whenever a body does. Neither
    // this nor the velocities above go through SetPhysicObjectEnabled, so a caller that needs the
    // body awake asks for that separately.
    m_pCollision->SetObjectMatrix(uID, rState.m_mMatrix);
}

void cEngines::SetPhysicObjectEnabled(uint32_t uID, bool bEnabled)
{
    dxBody* pBody = BodyOf(m_pPhysics, uID);
    if (pBody == nullptr)
    {
        return;
    }
    if (!bEnabled)
    {
        dBodyDisable(pBody);
        return;
    }
    dBodyEnableStableGroup(pBody);
    // Refilled on waking only. A body that fell asleep with its counters used up could otherwise
    // be put back to sleep at the next idle test.
    pBody->adis_timeleft = pBody->adis.idle_time;
    pBody->adis_stepsleft = pBody->adis.idle_steps;
    pBody->adis_left_contact = 0; // the idle mark: a woken body starts its idle count afresh
}

// An unknown id counts as not enabled and, unlike in the setters, raises no report.
bool cEngines::IsPhysicObjectEnabled(uint32_t uID) const
{
    const dxBody* pBody = m_pPhysics != nullptr ? m_pPhysics->GetBody(uID) : nullptr;
    return pBody != nullptr && (pBody->flags & dxBodyDisabled) == 0;
}

void cEngines::AddPhysicObjectTorque(uint32_t uID, const P3d& rTorque)
{
    dxBody* pBody = BodyOf(m_pPhysics, uID);
    if (pBody != nullptr)
    {
        pBody->tacc[0] += rTorque.x;
        pBody->tacc[1] += rTorque.y;
        pBody->tacc[2] += rTorque.z;
    }
}

void cEngines::SetPhysicObjectAutoDisableThresholds(uint32_t uID, float fHorizontal,
                                                    float fVertical, float fAngular)
{
    dxBody* pBody = IdleBodyOf(m_pPhysics, uID);
    if (pBody != nullptr)
    {
        // Thresholds are stored squared, so they can be compared with squared speeds without a
        // square root: 0.2 is kept as 0.04. The sign is lost, so -0.2 has the same effect.
        pBody->adis.horizontal_threshold = fHorizontal * fHorizontal;
        pBody->adis.vertical_threshold = fVertical * fVertical;
        pBody->adis.angular_threshold = fAngular * fAngular;
    }
}

void cEngines::SetPhysicObjectAutoDisableStep(uint32_t uID, double dStep)
{
    dxBody* pBody = IdleBodyOf(m_pPhysics, uID);
    if (pBody != nullptr)
    {
        // Stores the step, narrowed to float, without switching it on;
        // EnablePhysicObjectAutoDisableStep sets the flag and leaves the value alone, so the two
        // calls may come in either order.
        pBody->own_step = static_cast<float>(dStep);
    }
}

void cEngines::EnablePhysicObjectAutoDisableStep(uint32_t uID, bool bEnabled)
{
    dxBody* pBody = IdleBodyOf(m_pPhysics, uID);
    if (pBody != nullptr)
    {
        pBody->flags = bEnabled ? (pBody->flags | dxBodyOwnStep) : (pBody->flags & ~dxBodyOwnStep);
    }
}

// The physics object must exist before the binding. If it does not, this is reported and the
// collision object stays as it was.
void cEngines::BindCollisionObjectToPhysicObject(uint32_t uCollisionID, uint32_t uPhysicID)
{
    dxBody* pBody = m_pPhysics != nullptr ? m_pPhysics->GetBody(uPhysicID) : nullptr;
    LC_ASSERT_AS(pBody != nullptr,
                 "PhysicObjectID.ID<m_asPhysicObjects.size() && "
                 "m_asPhysicObjects[PhysicObjectID.ID].m_iObjID.Exist()",
                 "physic object not found : unable to attach to it");
    if (pBody != nullptr)
    {
        m_pCollision->BindToBody(uCollisionID, pBody, false);
    }
}
