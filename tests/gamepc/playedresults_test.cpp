// A race against a computer driver played to its result table: "-server:FrBistroSprint" hosts in
// this process under Xvfb; in the waiting room a click on the second seat's next-status arrow
// makes the seat a computer driver's, then the keys move to Start and Enter starts the race.
// The player holds Up from the countdown's go; once both cars have finished, the in-race display
// shows the result table with both players ranked, and its names must match their reference.
// The engines' clock is driven by the test (0.04 s of game time a frame), as in the played race.
#include "playedharness.h"
#include "velkorgamepc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cclientsim.h"
#include "cdatabank.h"
#include "cengines.h"
#include "cenginegraph.h"
#include "cgamelib.h"
#include "clooper.h"
#include "cmenu.h"
#include "cmenuwaitingroom.h"
#include "cresidentcar.h"
#include "cresidentcarlayout.h"
#include "cworldaccess.h"
#include "lghud.h"
#include "referenceimage.h"
#include "sourcetree.h"
#include "testtempdir.h"
#include "windows.h"

namespace
{
constexpr uint32_t k_MAX_FRAMES = 4000;     // frames the whole run may take before it fails
constexpr uint32_t k_MAX_ROOM_FRAMES = 800; // frames until the race is started
constexpr uint32_t k_KEY_FRAMES = 6;        // frames between two keys in the waiting room
constexpr uint32_t k_SHOT_AFTER_END = 20;   // the table has settled
constexpr int32_t k_WIDTH = 1280;
constexpr int32_t k_HEIGHT = 1024;
constexpr int32_t k_PAGE_WAITING_ROOM = 22; // every chosen game, hosted ones too
constexpr int32_t k_FINISHED = 4;           // a player's state once past the finish
constexpr int32_t k_SECOND_SEAT_NEXT = cMenuWaitingRoom::k_BUTTON_SLOT_NEXT + 1;

// Where a shot's name texts were drawn and in which colour, as the display placed them.
struct sNameCell
{
    int32_t m_iLeft = 0, m_iTop = 0, m_iRight = 0, m_iBottom = 0;
    sColorRecord m_sColour{};
};

// The cells of the result table's rows that hold a player's name (by player index).
std::vector<sNameCell> NameCells(cEngines& rEngines, cResidentCarLayout& rLayout)
{
    std::vector<sNameCell> aCells;
    for (uint32_t u = 0; u < 2; ++u)
    {
        const lgHud* p = rEngines.GetHUD(rLayout.GetResultRow(u).m_uNameText);
        if (p == nullptr)
            continue;
        sNameCell t;
        t.m_iLeft = p->m_iScreenX;
        t.m_iTop = p->m_iScreenY;
        t.m_iRight =
            p->m_iScreenX + int32_t(float(p->m_iWidth) * (p->m_bUseScale ? p->m_fScaleX : 1.0f));
        t.m_iBottom =
            p->m_iScreenY + int32_t(float(p->m_iHeight) * (p->m_bUseScale ? p->m_fScaleY : 1.0f));
        t.m_sColour = p->m_sColor;
        aCells.push_back(t);
    }
    return aCells;
}

// What the run showed.
struct sRun
{
    std::filesystem::path m_sUser;
    std::filesystem::path m_sShot; // where the result table's shot is kept
    played::sReports m_tReports;
    played::sDrivenClock m_tClock;
    std::string m_sStuck;
    std::string m_sKeys;     // the highlights and clicks of the waiting room
    uint32_t m_uNextKey = 0; // frame of the next key in the waiting room
    bool m_bComputerSeated = false;
    bool m_bStartPressed = false;
    bool m_bUpHeld = false;
    int32_t m_aiRanks[2] = {0, 0}; // final ranks of players 0 and 1 as the client has them
    bool m_bComputer = false;      // player 1 is a computer driver
    bool m_bTableShown = false;    // the local car's display shows its result table
    uint32_t m_uEndFrame = 0;      // both ranked
    bool m_bShotAsked = false;
    bool m_bAltF4 = false;
    std::vector<sNameCell> m_aNameCells; // the names' cells when the shot was asked
};
sRun* g_pRun = nullptr;

uint32_t Seated(cVelkorGamePC& rApp)
{
    const sGameParams& rParams =
        rApp.GetGameLib()->GetEngines()->GetDataBank()->GetLocalGameParams();
    uint32_t uSeated = 0;
    for (const sGamePlayer& rPlayer : rParams.sPlayers)
        uSeated += rPlayer.m_sPlayerInfo.m_bActive ? 1 : 0;
    return uSeated;
}

// In the waiting room: a click on the second seat's next-status arrow makes it a computer
// driver's (the pointer then rests off the window); then Up until Start is highlighted, Enter.
void WaitingRoom(cVelkorGamePC& rApp, uint32_t uFrame, sRun& r)
{
    if (played::Page(rApp) != k_PAGE_WAITING_ROOM || uFrame < r.m_uNextKey || r.m_bStartPressed)
        return;
    r.m_uNextKey = uFrame + k_KEY_FRAMES;
    const int32_t iHighlight = played::Highlighted(rApp);
    r.m_sKeys += std::to_string(iHighlight) + " ";
    if (!r.m_bComputerSeated)
    {
        int32_t iX = 0, iY = 0;
        if (Seated(rApp) == 2)
            r.m_bComputerSeated = true;
        else if (Seated(rApp) == 1 &&
                 played::ButtonMiddle(rApp, k_PAGE_WAITING_ROOM, k_SECOND_SEAT_NEXT, iX, iY))
        {
            r.m_sKeys += "click " + std::to_string(iX) + "," + std::to_string(iY) + " ";
            played::ClickAt(rApp, iX, iY);
            EXPECT_EQ(std::system("xdotool mousemove 0 0 > /dev/null 2>&1"), 0);
            r.m_uNextKey = uFrame + 4 * k_KEY_FRAMES;
        }
        return;
    }
    if (iHighlight == cMenuWaitingRoom::k_BUTTON_START)
    {
        played::Tap(rApp, SDL_SCANCODE_RETURN);
        r.m_bStartPressed = true;
    }
    else
        played::Tap(rApp, SDL_SCANCODE_DOWN);
}

void OnFrame(cVelkorGamePC& rApp, uint32_t uFrame, void*)
{
    sRun& r = *g_pRun;
    if (r.m_bAltF4)
        return;
    cGameLib* pLib = rApp.GetGameLib();
    cClientSim* pClient = pLib->GetLooper()->GetClientSim();
    if (uFrame > k_MAX_FRAMES || (uFrame > k_MAX_ROOM_FRAMES && !r.m_bStartPressed))
    {
        r.m_sStuck = "keys " + r.m_sKeys + "; ranks " + std::to_string(r.m_aiRanks[0]) + ", " +
                     std::to_string(r.m_aiRanks[1]);
        r.m_bAltF4 = true;
        PostQuitMessage(3);
        return;
    }
    if (uFrame == 0)
    {
        r.m_tClock.m_dNow = pLib->GetEngines()->GetTime();
        pLib->GetEngines()->SetClock(&played::sDrivenClock::Read, &r.m_tClock);
    }
    if (uFrame == 2)
        played::Focus(rApp);
    if (!r.m_sShot.empty() && r.m_bShotAsked)
    {
        const std::filesystem::path sWritten = played::ShotFile(r.m_sUser);
        if (!sWritten.empty() && !std::filesystem::exists(r.m_sShot))
            std::filesystem::rename(sWritten, r.m_sShot);
    }
    WaitingRoom(rApp, uFrame, r);
    const int32_t ePlayer = pClient->GetLocalPlayer(0);
    const uint32_t uCar =
        ePlayer != cClientSim::k_PLAYER_NONE ? pClient->GetPlayerCarID(ePlayer) : 0;
    if (uCar == 0)
        return;
    if (pClient->GetCountDownStep() == 0 && !r.m_bUpHeld)
    {
        played::PushKey(rApp, SDL_SCANCODE_UP, true);
        r.m_bUpHeld = true;
    }
    bool bBothFinished = true;
    for (uint32_t u = 0; u < 2; ++u)
    {
        r.m_aiRanks[u] = pClient->GetRaceRecord(u).m_iFinalRank;
        bBothFinished = bBothFinished && pClient->GetPlayerState(int32_t(u)) == k_FINISHED;
    }
    r.m_bComputer = pClient->IsLocalPNJ(1);
    if (r.m_uEndFrame == 0 && bBothFinished)
        r.m_uEndFrame = uFrame;
    if (r.m_uEndFrame == 0)
        return;
    if (uFrame == r.m_uEndFrame + k_SHOT_AFTER_END)
    {
        cResidentCar* pCar =
            dynamic_cast<cResidentCar*>(pLib->GetLooper()->GetWorldAccess()->GetResident(uCar));
        r.m_bTableShown = pCar != nullptr && pCar->GetLayout().IsResultTableShown();
        if (pCar != nullptr)
            r.m_aNameCells = NameCells(*pLib->GetEngines(), pCar->GetLayout());
        pLib->GetEngines()->GetGraph()->RequestScreenshot();
        r.m_bShotAsked = true;
    }
    if (uFrame >= r.m_uEndFrame + k_SHOT_AFTER_END + 10)
    {
        played::PushKey(rApp, SDL_SCANCODE_UP, false);
        played::PushKey(rApp, SDL_SCANCODE_LALT, true);
        played::PushKey(rApp, SDL_SCANCODE_F4, true);
        r.m_bAltF4 = true;
    }
}

// The names' column of the result table, as a picture of 400 x 160 pixels from (440, 440) in
// which 255 in channel 0 (red) or 2 (blue) marks a pixel of that team colour.
constexpr uint32_t k_NAMES_LEFT = 440, k_NAMES_TOP = 440, k_NAMES_WIDTH = 400, k_NAMES_HEIGHT = 160;
constexpr int32_t k_EXACT = 1; // a glyph's inside is the team colour to within rounding; its edges,
                               // blended with the scene, are not counted

// A glyph is drawn in its team colour exactly, while the scene seen around and between the
// glyphs (kerbs, cars in team paint) is lit and shaded: only pixels inside a name's cell and of
// that name's colour count. Red (channel 0) is the colour with the larger red component.
sTestImage TeamColourPixels(const sTestImage& rShot, const std::vector<sNameCell>& rCells)
{
    sTestImage tOut;
    tOut.m_uWidth = k_NAMES_WIDTH;
    tOut.m_uHeight = k_NAMES_HEIGHT;
    tOut.m_aRgba.assign(size_t(k_NAMES_WIDTH) * k_NAMES_HEIGHT * 4, 0);
    for (uint32_t i = 0; i < k_NAMES_WIDTH * k_NAMES_HEIGHT; ++i)
        tOut.m_aRgba[size_t(i) * 4 + 3] = 255;
    for (const sNameCell& r : rCells)
    {
        const uint32_t uChannel = r.m_sColour.r > r.m_sColour.b ? 0 : 2;
        for (int32_t y = std::max(r.m_iTop, int32_t(k_NAMES_TOP));
             y < std::min(r.m_iBottom, int32_t(k_NAMES_TOP + k_NAMES_HEIGHT)) &&
             y < int32_t(rShot.m_uHeight);
             ++y)
            for (int32_t x = std::max(r.m_iLeft, int32_t(k_NAMES_LEFT));
                 x < std::min(r.m_iRight, int32_t(k_NAMES_LEFT + k_NAMES_WIDTH)) &&
                 x < int32_t(rShot.m_uWidth);
                 ++x)
            {
                const uint8_t* p = &rShot.m_aRgba[(size_t(y) * rShot.m_uWidth + x) * 4];
                const bool bExact = std::abs(p[0] - r.m_sColour.r) <= k_EXACT &&
                                    std::abs(p[1] - r.m_sColour.g) <= k_EXACT &&
                                    std::abs(p[2] - r.m_sColour.b) <= k_EXACT;
                if (bExact)
                    tOut.m_aRgba[(size_t(y - k_NAMES_TOP) * k_NAMES_WIDTH + (x - k_NAMES_LEFT)) *
                                     4 +
                                 uChannel] = 255;
            }
    }
    return tOut;
}

// Pixels of one team colour (channel 0 red, 2 blue) that differ between the reference moved
// down by iShift rows and the shot.
uint32_t Differing(const sTestImage& rReference, const sTestImage& rShot, uint32_t uChannel,
                   int32_t iShift)
{
    uint32_t uDiffer = 0;
    for (int32_t y = 0; y < int32_t(k_NAMES_HEIGHT); ++y)
        for (uint32_t x = 0; x < k_NAMES_WIDTH; ++x)
        {
            const int32_t yFrom = y - iShift;
            const bool bReference =
                yFrom >= 0 && yFrom < int32_t(k_NAMES_HEIGHT) &&
                rReference.m_aRgba[(size_t(yFrom) * k_NAMES_WIDTH + x) * 4 + uChannel] != 0;
            const bool bShot = rShot.m_aRgba[(size_t(y) * k_NAMES_WIDTH + x) * 4 + uChannel] != 0;
            uDiffer += bReference != bShot ? 1 : 0;
        }
    return uDiffer;
}

// "" when each name's pixels in the shot are those of the reference (no more than 1 in 12 differ:
// stripes of the scene behind cut through a few; another name or none differs in most),
// either in the reference's order or with the two rows swapped (either car may win); else why.
std::string CompareNames(const std::filesystem::path& sShot, const std::vector<sNameCell>& rCells)
{
    if (!std::filesystem::is_regular_file(sShot))
        return "no shot";
    if (rCells.size() != 2)
        return "the table has " + std::to_string(rCells.size()) + " name cells";
    const sTestImage tShot = TeamColourPixels(ReadTestBmp(sShot), rCells);
    const std::filesystem::path sReference =
        SourceTree() / "tests/gamepc/reference/played_results_names.png";
    if (UpdatingReferences())
        return WriteTestPng(sReference, tShot) ? "" : "cannot write the reference";
    const sTestImage tReference = ReadTestPngFile(sReference);
    if (tReference.m_aRgba.size() != tShot.m_aRgba.size())
        return "no reference of the names";
    // Each colour's pixel count and mean row in the reference: the rows' distance apart.
    uint32_t auCount[3] = {}, auRows[3] = {};
    for (uint32_t i = 0; i < k_NAMES_WIDTH * k_NAMES_HEIGHT; ++i)
        for (uint32_t c : {0u, 2u})
            if (tReference.m_aRgba[size_t(i) * 4 + c] != 0)
            {
                ++auCount[c];
                auRows[c] += i / k_NAMES_WIDTH;
            }
    if (auCount[0] < 200 || auCount[2] < 200)
        return "the reference holds too few name pixels";
    const int32_t iPitch = int32_t(auRows[2] / auCount[2]) - int32_t(auRows[0] / auCount[0]);
    const bool bInOrder = Differing(tReference, tShot, 0, 0) * 12 <= auCount[0] &&
                          Differing(tReference, tShot, 2, 0) * 12 <= auCount[2];
    const bool bSwapped = Differing(tReference, tShot, 0, iPitch) * 12 <= auCount[0] &&
                          Differing(tReference, tShot, 2, -iPitch) * 12 <= auCount[2];
    if (bInOrder || bSwapped)
        return "";
    return "red names differ in " + std::to_string(Differing(tReference, tShot, 0, 0)) + " of " +
           std::to_string(auCount[0]) + " pixels, blue in " +
           std::to_string(Differing(tReference, tShot, 2, 0)) + " of " + std::to_string(auCount[2]);
}

class cPlayedResultsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        played::PrepareRun(m_sUser, k_WIDTH, k_HEIGHT);
        m_tRun.m_sUser = m_sUser;
        m_tRun.m_sShot = m_tDir.GetPath() / "results.bmp";
        g_pRun = &m_tRun;
    }
    void TearDown() override { g_pRun = nullptr; }

    cTestTempDir m_tDir;
    std::filesystem::path m_sUser = m_tDir.GetPath() / "user";
    sRun m_tRun;
};
} // namespace

TEST_F(cPlayedResultsTest, ARaceAgainstAComputerDriverEndsOnTheRankedResultTable)
{
    sRunHooks sHooks;
    sHooks.m_pfnFrame = OnFrame;
    played::RunAlone("-server:FrBistroSprint", sHooks, &m_tRun.m_tReports);
    ASSERT_EQ(m_tRun.m_sStuck, "");
    EXPECT_TRUE(m_tRun.m_bComputer) << "the second seat is a computer driver's";
    EXPECT_TRUE(m_tRun.m_bTableShown) << "the player's display shows the result table";
    // Both ranked, one first and one second (either may win).
    EXPECT_EQ(m_tRun.m_aiRanks[0] + m_tRun.m_aiRanks[1], 3)
        << m_tRun.m_aiRanks[0] << " " << m_tRun.m_aiRanks[1];
    // The table's names against their reference, pixel by pixel. A hosted race is not repeated
    // to the hundredth (its times differ by about 0.1 s from run to run, and a car may bump the
    // other), so the scene behind the table and the times differ: the comparison takes only the
    // names' cells and only the pixels drawn in their team colour exactly, which the lit and
    // shaded scene does not give; the winner's row comes first, whichever car wins.
    EXPECT_EQ(CompareNames(m_tRun.m_sShot, m_tRun.m_aNameCells), "");
}
