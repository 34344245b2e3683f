/*
 * Turns game events into pad vibration through one controller per plugged pad. Init loads a shared
 * settings table from an ini file, plug and unplug events create and delete controllers, and
 * PlayEvent forwards an event to the pad's controller. Update lets the controllers append commands
 * to one pending batch, offers it to the output hook and passes a refusal back to them on the next
 * Update. A pad is paused unless its player state is the playing one and no pause reason is set.
 */
#include "coutputinterpreter.h"

#include "lcglobals.h"
#include "lcini.h"
#include "lcinimanager.h"
#include "lcinisection.h"
#include "lckeys.h"
#include "lcmemorymanager.h"
#include "lcstring.h"

namespace
{
constexpr const char* k_pSETTINGS_FILE = "Bin/Settings/OutputControllerPadX360.ini";
constexpr uint32_t k_EVENT_COUNT = E_OUTPUT_GAME_EVENTS::MAX;
constexpr uint32_t k_EVENT_NAME_COUNT = 13;

sVibrationSettings* s_pSettings = nullptr; // one table for the program

// The pad manager of this platform accepts every batch and drives nothing.
bool AcceptAll(lcArray<sOutputCommand>&)
{
    return true;
}
} // namespace

void cOutputController::FreeSettings()
{
    LC_FREE(s_pSettings);
}

const sVibrationSettings* cOutputController::GetSettings(int32_t iEvent)
{
    if (s_pSettings == nullptr || iEvent < 0 || iEvent >= static_cast<int32_t>(k_EVENT_COUNT))
    {
        return nullptr;
    }
    return &s_pSettings[iEvent];
}

void cOutputController::LoadSettings()
{
    FreeSettings();
    lcIni* pIni = g_pIniManager != nullptr ? g_pIniManager->Open(k_pSETTINGS_FILE) : nullptr;
    if (pIni == nullptr)
    {
        return;
    }
    s_pSettings =
        static_cast<sVibrationSettings*>(LC_ALLOC(k_EVENT_COUNT * sizeof(sVibrationSettings)));
    if (s_pSettings == nullptr)
    {
        g_pIniManager->Release(pIni);
        return;
    }
    for (uint32_t i = 0; i < k_EVENT_COUNT; ++i)
    {
        // An event without a section in the file keeps these zeros, while a section without a
        // duration gets -1 below.
        s_pSettings[i] = sVibrationSettings{0, 0, 0.0f, 0};
    }
    const uint32_t uNbSections = pIni->GetSectionCount();
    // Sections are matched by name further down, so their order in the file is free, and the loop
    // takes its length from the file, not from the event count.
    LC_ASSERT(uNbSections == (uint32_t)E_OUTPUT_GAME_EVENTS::MAX, "Wrong event number in file %s",
              k_pSETTINGS_FILE);
    for (uint32_t uSection = 0; uSection < uNbSections; ++uSection)
    {
        const lcStringAlloc sName = pIni->GetSection(uSection)->GetName();
        const sEnumName* pEvent =
            FindEnumByName(k_aOUTPUT_GAME_EVENT_NAMES, k_EVENT_NAME_COUNT, sName.GetText());
        // "The end" names no event of the table.
        if (pEvent != nullptr &&
            (pEvent->m_iValue < 0 || pEvent->m_iValue >= static_cast<int32_t>(k_EVENT_COUNT)))
        {
            pEvent = nullptr;
        }
        LC_ASSERT(pEvent, "Unknown event in file %s", k_pSETTINGS_FILE);
        if (pEvent == nullptr)
        {
            continue;
        }
        sVibrationSettings& rSettings = s_pSettings[pEvent->m_iValue];
        // The file gives motor strength as a fraction of full power: 0.5 becomes 32767.5 and is
        // cut to 32767, 1.0 becomes 65535.
        rSettings.m_iLeftMotor = static_cast<int32_t>(
            pIni->GetFloatDefault(sName.GetText(), "VibrationLeftMotor", 0.0f) * 65535.0f);
        rSettings.m_iRightMotor = static_cast<int32_t>(
            pIni->GetFloatDefault(sName.GetText(), "VibrationRightMotor", 0.0f) * 65535.0f);
        rSettings.m_fDuration = pIni->GetFloatDefault(sName.GetText(), "VibrationDuration", -1.0f);
    }
    g_pIniManager->Release(pIni);
}

cOutputInterpreter::~cOutputInterpreter()
{
    if (m_bInit)
    {
        Close();
    }
    m_aPending.FreeStorage();
}

void cOutputInterpreter::Init(cEngines* pEngines)
{
    if (m_bInit)
    {
        // A second Init starts over: the old controllers are closed and deleted, so pads must be
        // plugged or replaced again.
        Close();
    }
    cOutputController::LoadSettings();
    m_pEngines = pEngines;
    m_aPending.Reserve(k_OUTPUT_PADS);
    for (bool& rPause : m_abPause)
    {
        rPause = false;
    }
    m_bBlocked = false;
    m_bInit = true;
}

void cOutputInterpreter::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    // The table goes before the controllers do, so a controller's Close must not count on
    // GetSettings.
    cOutputController::FreeSettings();
    for (uint32_t uPad = 0; uPad < k_OUTPUT_PADS; ++uPad)
    {
        DeleteController(uPad);
    }
    m_bInit = false;
}

void cOutputInterpreter::DeleteController(uint32_t uPad)
{
    if (m_apControllers[uPad] != nullptr)
    {
        m_apControllers[uPad]->Close();
        LC_DELETE(m_apControllers[uPad]);
    }
}

void cOutputInterpreter::ReplaceController(uint32_t uPad, cOutputController* pController)
{
    if (uPad >= k_OUTPUT_PADS)
    {
        if (pController != nullptr)
        {
            pController->Close();
            LC_DELETE(pController);
        }
        return;
    }
    // The controller passed in must not be the one already in this slot, as that one is deleted
    // here.
    DeleteController(uPad);
    m_apControllers[uPad] = pController;
    // The new controller missed earlier pause changes, so it is told the pad's present state.
    UpdateControllerPause(uPad);
}

uint32_t cOutputInterpreter::PadOfModifier(int32_t iModifier) const
{
    // A modifier below PAD1 wraps to a huge unsigned number, so the one upper bound test rejects
    // both ends; PAD1 + 2 gives 2.
    const uint32_t uController = static_cast<uint32_t>(iModifier - E_KEYMODIFER::E_KEYMODIFER_PAD1);
    LC_ASSERT(uController < k_OUTPUT_PADS);
    return uController < k_OUTPUT_PADS ? uController : k_OUTPUT_PADS;
}

void cOutputInterpreter::HandleInputEvent(const sInputEvent& rEvent)
{
    const int32_t iType = rEvent.m_eType.Get();
    if (iType == E_INPUTEVENT::E_INPUTEVENT_PAD_REMOVED)
    {
        const uint32_t uController = PadOfModifier(rEvent.m_eModifiers.Get());
        if (uController < k_OUTPUT_PADS)
        {
            DeleteController(uController);
        }
    }
    else if (iType == E_INPUTEVENT::E_INPUTEVENT_PAD_PLUGGED)
    {
        const uint32_t uController = PadOfModifier(rEvent.m_eModifiers.Get());
        if (uController >= k_OUTPUT_PADS)
        {
            return;
        }
        LC_ASSERT(!m_apControllers[uController]);
        if (m_apControllers[uController] != nullptr)
        {
            return; // keep the controller in place rather than leak it
        }
        m_apControllers[uController] = LC_NEW(cOutputControllerDefault)();
        if (!m_apControllers[uController]->Init(m_pEngines, uController))
        {
            LC_DELETE(m_apControllers[uController]);
            m_apControllers[uController] = LC_NEW(cOutputControllerDefault)();
            m_apControllers[uController]->Init(m_pEngines, uController);
        }
        UpdateControllerPause(uController);
    }
}

void cOutputInterpreter::SetPause(uint32_t uReason, bool bPause)
{
    if (uReason >= 4)
    {
        LC_ASSERT(uReason < 4);
        return;
    }
    if (m_abPause[uReason] == bPause)
    {
        return;
    }
    LC_TRACE("event %d set pause to %d", static_cast<int32_t>(uReason), bPause ? 1 : 0);
    m_abPause[uReason] = bPause;
    for (uint32_t uPad = 0; uPad < k_OUTPUT_PADS; ++uPad)
    {
        UpdateControllerPause(uPad);
    }
}

void cOutputInterpreter::SetControllerState(uint32_t uPad, int32_t iState)
{
    if (uPad < k_OUTPUT_PADS)
    {
        // Storing the state does not tell the controller: that waits for UpdateControllerPause,
        // called for this pad or through a changed pause reason.
        m_aiControllerStates[uPad] = iState;
    }
}

bool cOutputInterpreter::IsPadPaused(uint32_t uPad) const
{
    if (uPad >= k_OUTPUT_PADS)
    {
        return true;
    }
    // States start at 0, not 3, so a pad counts as paused until SetControllerState marks its
    // player as playing.
    bool bPaused = m_aiControllerStates[uPad] != k_PLAYING_STATE;
    for (bool bReason : m_abPause)
    {
        bPaused = bPaused || bReason;
    }
    return bPaused;
}

void cOutputInterpreter::UpdateControllerPause(uint32_t uPad)
{
    if (uPad >= k_OUTPUT_PADS || m_apControllers[uPad] == nullptr)
    {
        return;
    }
    const bool bPaused = IsPadPaused(uPad);
    m_apControllers[uPad]->SetPause(bPaused);
    LC_TRACE("controller %d set pause to %d", static_cast<int32_t>(uPad), bPaused ? 1 : 0);
}

void cOutputInterpreter::Update()
{
    // Controllers see the hook's answer to an earlier batch, since the batch of this call is
    // offered after they have run.
    for (cOutputController* pController : m_apControllers)
    {
        if (pController != nullptr)
        {
            pController->Update(m_aPending, m_bBlocked);
        }
    }
    if (m_aPending.GetSize() != 0)
    {
        tPadOutputHook pfnHook = m_pfnOutputHook != nullptr ? m_pfnOutputHook : AcceptAll;
        // A refused batch is dropped, not sent again. The flag changes here just when there is a
        // batch, so a refusal stands through empty updates.
        m_bBlocked = !pfnHook(m_aPending);
        m_aPending.RemoveAll();
    }
}

void cOutputInterpreter::PlayEvent(uint32_t uPad, E_OUTPUT_GAME_EVENTS eEvent, float fStrength)
{
    cOutputController* pController = GetController(uPad);
    if (pController != nullptr)
    {
        // Pause is not tested here; a controller has to apply the state it got through SetPause.
        pController->PlayEvent(eEvent, fStrength);
    }
}
