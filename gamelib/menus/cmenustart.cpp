/*
 * Builds the loading screen, animates it in Render and hands over to page 1 once the player
 * validates. OnShow turns the three volumes down to 0, and Start sets them back from the options
 * in the data bank. Open leaves the start button hidden; EndLoading highlights it, and that
 * highlight is what lets OnMove accept a validate. Render takes the bar's width from m_fProgress
 * and starts the pulse at 100.
 */
#include "cmenustart.h"

#include <cmath>

#include "cdatabank.h"
#include "cenginegraph.h"
#include "cengines.h"
#include "cenginesound.h"
#include "lcglobals.h"
#include "lcstring.h"
#include "lghud.h"
#include "smenustate.h"

namespace
{
float g_fPulse = 0.0f; // drives the pulsing of the prompt and the bar
}

void cMenuStart::Open(sMenuDatas*)
{
    m_fProgress = 0.0f;
    // The widgets are built in the reference frame: the scale they have is 1 until the front
    // end rescales them (OnResize then scales the bar's place from it).
    m_afScale[0] = m_afScale[1] = 1.0f;
    CreateBackground("Chargement");
    lcStringAlloc sEmpty;
    m_uStartButton = SFLB__CreateButtonT("image-transparente", "image-transparente",
                                         "image-transparente", sEmpty, P2d{0, 0}, 0, 1);
    ButtonSetStatus(m_uStartButton, E_BUTTON_HIDDEN);
    m_uPromptText =
        CreateDescription(E_STRINGS(245), P2d{512, 500}, false, false, 1, E_TEXT_ALIGN_CENTER);
    m_uLoadingText =
        CreateDescription(E_STRINGS(274), P2d{512, 500}, false, true, 1, E_TEXT_ALIGN_CENTER);
    m_uCars = NewSprite("Voitures_Loading00", 0, 0, 3, true, 175, 100);
    m_uBar = NewSprite("barre_loading", 0, 0, 2, false, -300, 270);
}

void cMenuStart::EndLoading()
{
    m_fProgress = 100.0f;
    TextSetVisible(m_uPromptText, true);
    TextSetVisible(m_uLoadingText, false);
    ButtonSetStatus(m_uStartButton, E_BUTTON_HIGHLIGHTED);
}

void cMenuStart::Render(sMenuDatas* pState)
{
    cEngines* pEngines = g_sMenuGlobals.m_pEngines;
    if (m_fProgress >= 100.0f)
    {
        // The sine runs from -1 to 1, so alpha stays within 95 to 255 and fits the uint8_t; at a
        // pulse of 0 it is 175.
        const uint8_t uAlpha = static_cast<uint8_t>(175.0f + 80.0f * std::sin(g_fPulse));
        for (uint32_t uID : {m_asTexts[m_uPromptText].m_auLines[0], m_uBar})
        {
            lgHud* pHUD = pEngines != nullptr ? pEngines->GetHUD(uID) : nullptr;
            if (pHUD != nullptr)
            {
                // The current colour is read back first so that only its alpha changes.
                sColorRecord sColor = pHUD->m_sColor;
                sColor.a = uAlpha;
                pHUD->SetColor(sColor);
            }
        }
        // The step is per call, not per elapsed time: one full pulse takes about 79 calls (6.28 /
        // 0.08).
        g_fPulse += 0.08f;
        // Invitations arrive only on the pad front end, which this program does not run.
        LC_TRACE("no invitation available");
    }
    Draw(m_uBar);
    Draw(m_uCars);
    DrawWidgets();
    if (pEngines != nullptr && pEngines->GetHUD(m_uBar) != nullptr)
    {
        // The + 1 keeps a sliver of bar at the start: with an HUD scale of 1 the width factor is 6
        // at progress 0 and 606 at 100.
        pEngines->SetHUDScale(m_uBar, m_afHUDScale[0] * 2.0f * 300.0f * (m_fProgress + 1.0f) / 100.0f,
                              m_afHUDScale[1] * 2.0f);
    }
    (void)pState;
}

void cMenuStart::OnMove(int32_t eMove, int32_t, sMenuDatas* pState)
{
    // The highlight index is tested first, so the value is read only when something is
    // highlighted; 0 is the value Open gave the start button.
    if (eMove == k_MOVE_VALIDATE && m_iHighlight >= 0 && GetHighlightedValue() == 0)
    {
        Start(pState);
    }
}

void cMenuStart::Start(sMenuDatas* pState)
{
    cEngines* pEngines = g_sMenuGlobals.m_pEngines;
    cEngineSound* pSound = pEngines != nullptr ? pEngines->GetSound() : nullptr;
    cDataBank* pBank = pEngines != nullptr ? pEngines->GetDataBank() : nullptr;
    if (pSound != nullptr && pBank != nullptr)
    {
        pSound->SetMusicVolume(pBank->m_sOptions.m_iMusicVolume);
        pSound->SetFXVolume(pBank->m_sOptions.m_iFXVolume);
        pSound->SetSoundVolume(pBank->m_sOptions.m_iSoundVolume);
    }
    PlaySound(1);
    pState->m_iPage = 1;
}

void cMenuStart::OnShow(sMenuDatas* pState)
{
    pState->m_iStartScreen = 4;
    cEngines* pEngines = g_sMenuGlobals.m_pEngines;
    cEngineSound* pSound = pEngines != nullptr ? pEngines->GetSound() : nullptr;
    if (pSound != nullptr)
    {
        pSound->SetMusicVolume(0);
        pSound->SetFXVolume(0);
        pSound->SetSoundVolume(0);
    }
}

void cMenuStart::Close()
{
    DestroyElement(m_uBar);
    DestroyElement(m_uCars);
    // Zeroed ids mark the sprites as gone: OnResize tests m_uBar and leaves them alone.
    m_uBar = m_uCars = 0;
    cMenu::Close();
}

void cMenuStart::OnResize(const int32_t aiOld[4], const int32_t aiNew[4])
{
    const float fOldX = m_afScale[0];
    const float fOldY = m_afScale[1];
    // The old scales have to be saved before this call, which renews m_afScale; the comparisons
    // below need both.
    RefreshScales(aiOld, aiNew);
    if (m_uBar == 0)
    {
        return;
    }
    int32_t iX = 0, iY = 0;
    ElementPosition(m_uBar, iX, iY);
    if (m_afScale[0] != fOldX)
    {
        iX = static_cast<int32_t>(static_cast<float>(iX) * m_afScale[0]);
    }
    if (m_afScale[1] != fOldY)
    {
        iY = static_cast<int32_t>(static_cast<float>(iY) * m_afScale[1]);
    }
    SetElementPosition(m_uBar, iX, iY);
    SetElementPosition(m_uCars, static_cast<int32_t>(157.0f * m_afScale[0]),
                       static_cast<int32_t>(100.0f * m_afScale[0]));
    SetElementScale(m_uCars);
}
