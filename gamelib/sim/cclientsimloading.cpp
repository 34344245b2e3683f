// The client's clock (synchronised to the server's loop by the countdown and the dynamic lag),
// the car upstream of a network client, and the loading screen drawn while residents arrive.
#include "cclientsim.h"

#include <algorithm>
#include <cstring>

#include "cclientchallenge.h"
#include "cclientchallengemanager.h"
#include "cdatabank.h"
#include "cenginesound.h"
#include "clanguagemanager.h"
#include "cenginegraph.h"
#include "cengines.h"
#include "cresidentcar.h"
#include "cresidentobject.h"
#include "crequestinbox.h"
#include "cstringmanager.h"
#include "cworldaccess.h"
#include "estrings.h"
#include "lcglobals.h"
#include "lgcamerasettings.h"
#include "lgdevice.h"
#include "lghud.h"
#include "lcstringvector.h"
#include "sorder.h"
#include "srequestbase.h"

namespace
{
constexpr int32_t k_LAG_SYNC_MIN = 11;    // |mid| above this moves the clock
constexpr int32_t k_LAG_SPREAD_MAX = 20;  // samples spread at least this far are not used
constexpr int32_t k_LAG_RESET_SPREAD = 100;
constexpr uint32_t k_LOADING_VIEW = 4; // the full-screen main view
constexpr float k_BAR_LENGTH = 200.0f;
constexpr int32_t k_DESC_CHALLENGES = 45; // challenges with a description text
constexpr int32_t k_DESC_FIRST_TEXT = 127;
constexpr int32_t k_DESC_WRAP = 50, k_DESC_LONG_WRAP = 55, k_DESC_WIDE_WRAP = 20;
constexpr uint32_t k_STATE_COUNT = 5; // chassis and four wheels
} // namespace

void cClientSim::SynchronizeClock(int32_t iLoop)
{
    if (SimLoop() != iLoop) // a clock already right is no news for the log
    {
        LC_LOG("synchronize clock from %d to %d", SimLoop(), iLoop);
    }
    GameParams()->m_iSimLoop = iLoop;
    ResetInterpolation();
}

void cClientSim::ResetInterpolation()
{
    for (uint32_t u = 0; u < m_auSimulatedResidents.GetSize(); ++u)
    {
        const uint32_t uID = m_auSimulatedResidents[u];
        if (uID == 0)
        {
            continue;
        }
        cResidentObject* pObject = dynamic_cast<cResidentObject*>(m_pWorldAccess->GetResident(uID));
        if (pObject == nullptr)
        {
            LC_ASSERT(false, "ID (%d) exists, but resident object is NULL", static_cast<int32_t>(uID));
            continue;
        }
        pObject->ClearStampedFrames();
    }
    if (cClientChallenge* pChallenge = m_pChallengeManager->FindChallenge())
    {
        pChallenge->ForgetLocallyDriven();
    }
}

// From the loop stamps of a hundred server orders: a steady offset moves the clock to the
// server's. A stalled frame on either side bunches a run of orders, whose samples fall apart
// from the others (below when they waited, above when the client's clock waited for its
// catch-up); when the whole hundred spreads too wide, its middle half still decides, so that a
// busy machine does not keep the clock wrong for good.
void cClientSim::MeasureDynamicLag(const sOrder* pOrder)
{
    const int32_t iStamp = static_cast<int32_t>(pOrder->GetLoop());
    if (iStamp == 0 || !IsNetworkClient() || pOrder->GetMark() != sOrder::k_MARK_SERVER)
    {
        return;
    }
    const int32_t iNow = SimLoop();
    if (m_uLagSamples < k_LAG_SAMPLES)
    {
        m_aiLagSamples[m_uLagSamples++] = iStamp - iNow;
        return;
    }
    m_uLagSamples = 0;
    std::sort(m_aiLagSamples, m_aiLagSamples + k_LAG_SAMPLES);
    int32_t iLow = m_aiLagSamples[0];
    int32_t iHigh = m_aiLagSamples[k_LAG_SAMPLES - 1];
    const int32_t iSpread = iHigh - iLow;
    if (iSpread >= k_LAG_SPREAD_MAX)
    {
        iLow = m_aiLagSamples[k_LAG_SAMPLES / 4];
        iHigh = m_aiLagSamples[k_LAG_SAMPLES - 1 - k_LAG_SAMPLES / 4];
        if (iHigh - iLow >= k_LAG_SPREAD_MAX)
        {
            LC_LOG("Dynamic Lag out of bonds %d", iSpread);
            if (iSpread > k_LAG_RESET_SPREAD)
            {
                ResetInterpolation();
            }
            return;
        }
    }
    const int32_t iMid = (iHigh + iLow) / 2;
    if (iMid > k_LAG_SYNC_MIN || iMid < -k_LAG_SYNC_MIN)
    {
        LC_LOG("Dynamic Lag %d max delay %d", iLow - 1, iHigh - iLow);
        SynchronizeClock(iNow + iMid);
    }
}

// The car of a local slot, or null (a car id without a car resident is reported).
cResidentCar* cClientSim::LocalCar(uint32_t uSlot) const
{
    const int32_t ePlayer = m_aeLocalPlayers[uSlot];
    const uint32_t uCar = ePlayer != k_PLAYER_NONE ? GetPlayerCarID(ePlayer) : 0;
    if (uCar == 0)
    {
        return nullptr;
    }
    cResidentCar* pCar = dynamic_cast<cResidentCar*>(m_pWorldAccess->GetResident(uCar));
    LC_ASSERT(pCar != nullptr, "pCar");
    return pCar;
}

// The car's two demands (throttle, steering) are averaged over a pair of steps; a network
// client sends its local cars' packed states on the second step of each pair while the race
// runs.
void cClientSim::SendCarStates()
{
    if (m_iCountDownStep == k_COUNTDOWN_NONE)
    {
        return;
    }
    if (m_uUpstreamStep == 0)
    {
        for (uint32_t uSlot = 0; uSlot < k_MAX_LOCAL_PLAYERS; ++uSlot)
        {
            if (const cResidentCar* pCar = LocalCar(uSlot))
            {
                m_afUpstreamA[uSlot] += pCar->GetAppliedThrottle();
                m_afUpstreamB[uSlot] += pCar->GetAppliedSteering();
            }
        }
        m_uUpstreamStep = 1;
        return;
    }
    static bool s_bWaitLogged = false; // once per process
    if (IsNetworkClient() && !s_bWaitLogged)
    {
        s_bWaitLogged = true;
        LC_LOG("Car Wait counter is %d with upstream %f", 1, 5600.0);
    }
    const bool bSend = IsNetworkClient() && m_pRequestInbox != nullptr && m_iCountDownStep == 0;
    for (uint32_t uSlot = 0; bSend && uSlot < k_MAX_LOCAL_PLAYERS; ++uSlot)
    {
        cResidentCar* pCar = LocalCar(uSlot);
        if (pCar == nullptr)
        {
            continue;
        }
        sPhysicObjectState asStates[k_STATE_COUNT];
        pCar->GetPhysicState(asStates);
        uint16_t auPacked[21] = {};
        cResidentCar::PackState(asStates, auPacked,
                                (pCar->GetAppliedThrottle() + m_afUpstreamA[uSlot]) * 0.5f,
                                (m_afUpstreamB[uSlot] + pCar->GetAppliedSteering()) * 0.5f);
        sRequestCarState sState(static_cast<uint8_t>(m_aeLocalPlayers[uSlot]));
        std::memcpy(sState.m_aState, auPacked, sizeof(sState.m_aState));
        m_pRequestInbox->PostRequest(NewRequest(sState), false);
    }
    m_uUpstreamStep = 0;
    for (uint32_t uSlot = 0; uSlot < k_MAX_LOCAL_PLAYERS; ++uSlot)
    {
        m_afUpstreamA[uSlot] = m_afUpstreamB[uSlot] = 0.0f;
    }
}

// A loading screen that exists only restarts its counts. The 3D sounds are silent while it
// exists.
void cClientSim::CreateLoadingScreen(uint32_t uExpected)
{
    if (m_uLoadingScreen == 0)
    {
        cEngineSound* pSound = m_pEngines->GetSound();
        m_iSavedVolume = pSound != nullptr ? pSound->GetSoundVolume() : 0;
        if (pSound != nullptr)
        {
            pSound->SetSoundVolume(0);
        }
        if (m_fHUDScaleX == 0.0f)
        {
            m_fHUDScaleX = m_fHUDScaleY = 1.0f;
        }
        lcStringVector tDescription;
        ReadLoadingDescription(uExpected, tDescription);
        CreateLoadingHUDs(tDescription);
    }
    m_uLoadingExpected = uExpected;
    m_uLoadingCreated = 0;
}

// The challenge's description in at most four lines; narrower lines for the languages whose
// characters are wide.
void cClientSim::ReadLoadingDescription(uint32_t uExpected, lcStringVector& rLines) const
{
    const int32_t eChallenge = GameParams()->m_eChallenge;
    if (uExpected == 0 || eChallenge < 0 || eChallenge >= k_DESC_CHALLENGES || g_pStrings == nullptr)
    {
        return;
    }
    lcStringAlloc sText;
    g_pStrings->GetString(E_STRINGS(eChallenge + k_DESC_FIRST_TEXT), sText);
    const int32_t eLanguage = g_pLanguage != nullptr ? g_pLanguage->GetLanguage().Get() : 0;
    const bool bWide = eLanguage == E_LANGUAGES::E_LANGUAGE_JAPANESE ||
                       eLanguage == E_LANGUAGES::E_LANGUAGE_KOREAN ||
                       eLanguage == E_LANGUAGES::E_LANGUAGE_TCHINESE;
    sText.WordWrap(rLines, bWide ? k_DESC_WIDE_WRAP : k_DESC_WRAP);
    if (!bWide && rLines.Size() > k_DESC_LINES)
    {
        rLines.Clear();
        sText.WordWrap(rLines, k_DESC_LONG_WRAP);
    }
    LC_ASSERT(rLines.Size() <= k_DESC_LINES, "s <= k_MAX_DESC_LINES");
}

// Background, car picture, title, description lines, progress bar and black overlay, each a HUD
// of the graph engine scaled to the viewport.
void cClientSim::CreateLoadingHUDs(const lcStringVector& rDescription)
{
    const float fHeight = static_cast<float>(m_auViewport[0]);
    const float fWidth = static_cast<float>(m_auViewport[3]);
    float fScale1 = 1.0f;
    float fScale2 = 1.0f;
    if (fHeight < 768.0f)
    {
        fScale1 = fScale2 = fHeight / 768.0f;
    }
    else if (fWidth < 1024.0f)
    {
        fScale1 = fScale2 = fWidth / 1024.0f;
    }
    if (fHeight > 1200.0f)
    {
        fScale1 = fWidth / fHeight >= 16.0f / 9.0f - 0.01f ? fHeight / 1080.0f : fHeight / 1200.0f;
    }
    if (fWidth > 1920.0f)
    {
        fScale2 = fWidth / 1920.0f;
    }
    lcIdManager& rIds = m_pEngines->GetHUDIDs();
    auto Place = [this, fScale1, fScale2](uint32_t uID, float fX, float fY, int32_t iAlignX,
                                          int32_t iAlignY, int32_t iDepth, bool bScale)
    {
        if (m_pEngines->GetHUD(uID) == nullptr)
        {
            return; // a device without HUD elements
        }
        m_pEngines->SetHUDPosition(uID, fX, fY);
        m_pEngines->SetHUDAlignment(uID, iAlignX, iAlignY, iDepth, bScale);
        m_pEngines->SetHUDScale(uID, fScale1, fScale2);
    };
    m_uLoadingScreen = rIds.GetID();
    m_pEngines->CreateHUD(m_uLoadingScreen, "HUD/Off/ChargementIG");
    Place(m_uLoadingScreen, 0.0f, 0.0f, 0, 0, 1, true);
    m_uLoadingCar = rIds.GetID();
    m_pEngines->CreateHUD(m_uLoadingCar, "HUD/Off/Voitures_Loading1");
    Place(m_uLoadingCar, 175.0f, 100.0f, 0, 0, 3, true);
    m_uLoadingTitle = rIds.GetID();
    m_pEngines->CreateHUDText(m_uLoadingTitle, "Bauhaus93_40", 24.0f, 24.0f, nullptr, true);
    lcStringAlloc sTitle;
    if (g_pStrings != nullptr)
    {
        g_pStrings->GetString(E_STRINGS(274), sTitle);
    }
    m_pEngines->SetHUDText(m_uLoadingTitle, sTitle);
    Place(m_uLoadingTitle, 0.0f, 230.0f, 0, 0, 4, true);
    for (uint32_t uLine = 0; uLine < k_DESC_LINES; ++uLine)
    {
        m_auLoadingDesc[uLine] = rIds.GetID();
        m_pEngines->CreateHUDText(m_auLoadingDesc[uLine], "LoadingDesc", 24.0f, 24.0f, nullptr,
                                  true);
        m_pEngines->SetHUDText(m_auLoadingDesc[uLine],
                               uLine < rDescription.Size() ? rDescription[uLine] : lcStringAlloc(""));
        Place(m_auLoadingDesc[uLine], 30.0f, 35.0f * static_cast<float>(uLine + 1) + 90.0f, -1, -1,
              4, true);
    }
    m_uLoadingProgress = rIds.GetID();
    m_pEngines->CreateHUD(m_uLoadingProgress, "HUD/Off/barre_loading");
    Place(m_uLoadingProgress, -200.0f, 270.0f, 0, 0, 2, false);
    m_uLoadingBlack = rIds.GetID();
    m_pEngines->CreateHUDOverlay(m_uLoadingBlack, "noir", sColorRecord{0, 0, 0, 255});
    if (m_pEngines->GetHUD(m_uLoadingBlack) != nullptr)
    {
        m_pEngines->SetHUDAlignment(m_uLoadingBlack, -1, 1, 0, false);
        m_pEngines->SetHUDScale(m_uLoadingBlack, fScale1, fScale2);
    }
}

// One whole frame per created resident: the bar grows with the share of residents made (it is
// not clamped: more residents than expected draw it longer).
void cClientSim::DrawLoadingProgress()
{
    cEngineGraph* pGraph = m_pEngines->GetGraph();
    if (pGraph == nullptr || m_uLoadingScreen == 0)
    {
        return;
    }
    const float fShare = static_cast<float>(m_uLoadingCreated) / static_cast<float>(m_uLoadingExpected);
    if (m_pEngines->GetHUD(m_uLoadingProgress) != nullptr)
    {
        m_pEngines->SetHUDScale(m_uLoadingProgress, 2.0f * m_fHUDScaleX * k_BAR_LENGTH * fShare,
                                2.0f * m_fHUDScaleY);
    }
    const uint32_t auHUDs[] = {m_uLoadingScreen,  m_uLoadingCar,     m_uLoadingTitle,
                               m_auLoadingDesc[0], m_auLoadingDesc[1], m_auLoadingDesc[2],
                               m_auLoadingDesc[3], m_uLoadingBlack,    m_uLoadingProgress};
    pGraph->ClearHUDLists();
    for (uint32_t uHUD : auHUDs)
    {
        if (uHUD != 0 && pGraph->GetHUD(uHUD) != nullptr)
        {
            pGraph->DrawHUD(uHUD, k_LOADING_VIEW);
        }
    }
    pGraph->Render();
}

// The loading view's camera: the default planes and a quarter-turn field of view; hidden, it
// takes the display colour kept for it.
void cClientSim::SetLoadingCamera(const uint8_t* pColour)
{
    lgDevice* pDevice = m_pEngines->GetGraph() != nullptr ? m_pEngines->GetGraph()->GetDevice()
                                                          : nullptr;
    if (pDevice == nullptr)
    {
        return;
    }
    lgCameraSettings sCamera;
    sCamera.m_fFarPlane = 20000.0f;
    sCamera.m_fNearPlane = 0.1f;
    sCamera.m_fNearPlaneWidth = 0.2f;
    sCamera.m_fFieldOfView = 1.5707964f;
    if (pColour != nullptr)
    {
        std::memcpy(sCamera.m_aClearColor, pColour, sizeof(sCamera.m_aClearColor));
    }
    const sScreenRect sRect = {static_cast<int32_t>(m_auViewport[0]),
                               static_cast<int32_t>(m_auViewport[1]),
                               static_cast<int32_t>(m_auViewport[2]),
                               static_cast<int32_t>(m_auViewport[3])};
    pDevice->SetViewCamera(k_LOADING_VIEW, sRect, sCamera);
}

void cClientSim::ShowLoadingScreen()
{
    LC_ASSERT(m_uLoadingScreen != 0, "m_uLoadingScreen.Exist()");
    SetLoadingCamera(nullptr);
    m_bLoadingScreenShown = true;
}

void cClientSim::HideLoadingScreen()
{
    LC_ASSERT(m_uLoadingScreen != 0, "m_uLoadingScreen.Exist()");
    m_bLoadingScreenShown = false;
    static constexpr uint8_t k_auBLACK[4] = {0, 0, 0, 255};
    const cDataBank* pBank = m_pEngines->GetDataBank();
    SetLoadingCamera(pBank != nullptr ? pBank->m_auLoadingDisplay : k_auBLACK);
}

void cClientSim::DestroyLoadingHUD(uint32_t& ruID)
{
    if (ruID == 0)
    {
        return;
    }
    if (m_pEngines->GetGraph() != nullptr)
    {
        m_pEngines->GetGraph()->DestroyHUD(ruID);
    }
    m_pEngines->GetHUDIDs().ReleaseID(ruID);
    ruID = 0;
}

// Nothing needs the shown flag once the screen is gone: it is cleared with the expected count,
// so that the frames are drawn again.
void cClientSim::DestroyLoadingScreen()
{
    LC_ASSERT(m_uLoadingScreen != 0, "m_uLoadingScreen.Exist()");
    DestroyLoadingHUD(m_uLoadingScreen);
    DestroyLoadingHUD(m_uLoadingCar);
    DestroyLoadingHUD(m_uLoadingTitle);
    for (uint32_t& rLine : m_auLoadingDesc)
    {
        DestroyLoadingHUD(rLine);
    }
    DestroyLoadingHUD(m_uLoadingBlack);
    DestroyLoadingHUD(m_uLoadingProgress);
    m_bLoadingScreenShown = false;
    m_uLoadingExpected = 0;
    if (cEngineSound* pSound = m_pEngines->GetSound())
    {
        pSound->SetSoundVolume(m_iSavedVolume);
    }
    LC_LOG("destroying loading screen at %f", m_pEngines->GetEngineTime());
}
