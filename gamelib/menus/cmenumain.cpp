/*
 * Builds the main page from a button table and turns a validated button into the next page, which
 * it writes into the shared menu state. The value stored with each button ties the two halves
 * together: Open uses it to highlight the button the player came back from, and OnMove switches on
 * it to pick the page. A validation also posts the local game parameters through the looper and,
 * for the game modes, sets up the players. The version label comes from a small text file read
 * through the game's file manager.
 */
#include "cmenumain.h"

#include "cdatabank.h"
#include "cengines.h"
#include "cgamelib.h"
#include "clooper.h"
#include "lcfilemanager.h"
#include "lcfilesystem.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lcstring.h"
#include "lghud.h"
#include "smenustate.h"
#include "windows.h"

namespace
{
struct sMainButton
{
    const char* m_pOff;
    const char* m_pOn;
    int32_t m_iCaption;
    P2d m_tPos;
    int32_t m_iStyle;
    int32_t m_iValue;
};

// Each row holds the off picture, on picture, caption string id, place, style and value. The value
// must match a case in OnMove: 5, for instance, leads to page 4, and Open maps page 4 back to 5.
constexpr sMainButton k_aBUTTONS[6] = {
    {"Menu_Bouton_Champ_Off", "Menu_Bouton_Champ_On", 6, {125, 110}, 0, 0},
    {"Menu_Bouton_Arcade_Off", "Menu_Bouton_Arcade_On", 5, {90, 230}, 0, 1},
    {"Menu_Bouton_Defi_Off", "Menu_Bouton_Defi_On", 7, {80, 350}, 0, 2},
    {"Menu_Bouton_Options_Off", "Menu_Bouton_Options_On", 9, {140, 470}, 0, 4},
    {"Menu_Bouton_Credits_Off", "Menu_Bouton_Credits_On", 10, {230, 570}, 0, 5},
    {"Menu_Bouton_Exit_Off", "Menu_Bouton_Exit_On", 11, {885, 630}, 1, 7},
};

// A file of the data set as text; false when it cannot be opened or read.
bool ReadDataText(const char* pPath, lcStringAlloc& rOut)
{
    const lcStringAlloc sPath(pPath);
    lcFileSystem* pSystem = g_pFileManager != nullptr ? g_pFileManager->FindFileSystem(sPath) : nullptr;
    lcFileHandle* pFile = pSystem != nullptr ? pSystem->Open(sPath, 1) : nullptr;
    if (pFile == nullptr)
    {
        return false;
    }
    const uint64_t uSize = pSystem->GetSize(pFile);
    bool bRead = false;
    if (uSize < 0x10000u) // a version line, never more
    {
        // One byte more than the file holds, for the zero that ends the text.
        char* pText = static_cast<char*>(LC_ALLOC(static_cast<uint32_t>(uSize) + 1));
        if (pText != nullptr)
        {
            // A short read still leaves text in rOut but returns false, so callers must go by the
            // result; ReadVersion then replaces the text.
            bRead = pSystem->Read(pText, uSize, pFile) == uSize;
            pText[uSize] = 0;
            rOut.AssignText(pText);
            LC_FREE(pText);
        }
    }
    pSystem->Close(pFile);
    return bRead;
}
} // namespace

void cMenuMain::ReadVersion(lcStringAlloc& rOut)
{
    if (ReadDataText("Default/Settings/version.txt", rOut))
    {
        rOut.AppendText(" - Steam");
    }
    else
    {
        rOut.AssignText("Could not open version.txt\nSomething went wrong in the build");
    }
}

void cMenuMain::Open(sMenuDatas* pState)
{
    CreateBackground("Menu_Fond_Main_1024");
    for (const sMainButton& r : k_aBUTTONS)
    {
        lcStringAlloc sCaption;
        GetString(E_STRINGS(r.m_iCaption), sCaption);
        SFLB__CreateButtonT(r.m_pOff, r.m_pOff, r.m_pOn, sCaption, r.m_tPos, r.m_iValue,
                            r.m_iStyle);
    }
    CreateVersionLabel();
    if (!IsPadInUse())
    {
        return;
    }
    // Reverses the page choice made in OnMove, so a pad player lands on the button used before:
    // coming from page 23, the highlight goes to value 2.
    switch (pState->m_iPreviousPage) // still the page the player comes from
    {
    case 4:
        HighlightButtonByValue(5);
        break;
    case 5:
        HighlightButtonByValue(4);
        break;
    case 23:
        HighlightButtonByValue(2);
        break;
    case 24:
        HighlightButtonByValue(1);
        break;
    default:
        HighlightButtonByValue(0);
        break;
    }
}

void cMenuMain::CreateVersionLabel()
{
    lcStringAlloc sText;
    ReadVersion(sText);
    // The page's widgets are placed in the 1024 x 768 frame and scaled with it to the window:
    // the label's place is taken in that frame too, in the corner below Exit Game (whose
    // picture ends at 726), so that no window size puts it over the button.
    SFLB__CreateDescriptionT(sText, P2d{1016, 742}, false, true, 0, E_TEXT_ALIGN_RIGHT);
}

void cMenuMain::OnMove(int32_t eMove, int32_t, sMenuDatas* pState)
{
    if (eMove == k_MOVE_UP || eMove == k_MOVE_DOWN)
    {
        PlaySound(4);
        MoveHighlight(eMove, true);
        return;
    }
    if (eMove != k_MOVE_VALIDATE)
    {
        return;
    }
    cEngines* pEngines = g_sMenuGlobals.m_pEngines;
    cDataBank* pBank = pEngines != nullptr ? pEngines->GetDataBank() : nullptr;
    cLooper* pLooper = g_pGameLib != nullptr ? g_pGameLib->GetLooper() : nullptr;
    if (pBank != nullptr)
    {
        // Set and posted on every validation, before the button's value is looked at.
        pBank->GetLocalGameParams().m_iBattleSeries = 4;
        if (pLooper != nullptr)
        {
            pLooper->PostGameParams(pBank->GetLocalGameParams());
        }
    }
    PlaySound(1);
    const int32_t iValue = GetHighlightedValue();
    switch (iValue)
    {
    case 0:
        pState->m_iPage = 2;
        pState->m_eWaitingRoomStatus = 1;
        break;
    case 1:
        pState->m_iPage = 24;
        pState->m_eWaitingRoomStatus = 0;
        break;
    case 2:
        pState->m_iPage = 23;
        pState->m_eWaitingRoomStatus = 0;
        break;
    case 3:
        pState->m_iPage = 3;
        break;
    case 4:
        pState->m_iPage = 5;
        break;
    case 5:
        pState->m_iPage = 4;
        break;
    case 6:
        pState->m_iPage = 0;
        break;
    case 7:
        // Only queues the quit message and returns; the application ends once its message loop
        // picks that up.
        PostQuitMessage(0);
        break;
    default:
        break;
    }
    // Values 0 to 3 lead towards a game; Options, Credits and Exit (4, 5 and 7) leave the player
    // setup alone.
    if (iValue >= 0 && iValue <= 3 && pLooper != nullptr)
    {
        pLooper->SetupPlayers(1, 0);
    }
}
