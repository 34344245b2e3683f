// A challenge's score played as a player plays it: "-solo:UKStairsBobsleigh" (a slalom, opened by
// a profile that has every challenge open) runs in this process on the sample data under Xvfb,
// beside the level's computer drivers. The player's keys are SDL key events pushed into the
// program's queue: Up tapped now and then ends the level's intro, then held from the countdown's
// go, and the arrow towards the level's first gate held while the car heads off it, drive the car
// along the bobsleigh road through that gate. The count the in-race display draws beside "GATES"
// must read no gate at the go and the one gate the server counted once the car passed it.
// The engines' clock is driven by the test: every frame is 0.04 s of game time. The player's start
// place is drawn at random and the computer drivers share the road, so the car heads first under
// the middle of the start's arch (whose posts stop a car that cuts the corner), then for a point
// before the gate, then through it, and backs off a while when something holds it, as a player
// would.
#include "playedharness.h"
#include "velkorgamepc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cchallengemanager.h"
#include "cchallengeslalom.h"
#include "cclientsim.h"
#include "cengines.h"
#include "cgamelib.h"
#include "clooper.h"
#include "cresident.h"
#include "cserversim.h"
#include "cworldaccess.h"
#include "lcmaths.h"
#include "testtempdir.h"

namespace
{
constexpr const char* k_SLALOM = "-solo:UKStairsBobsleigh -launch";
constexpr int32_t k_WIDTH = 800;
constexpr int32_t k_HEIGHT = 600;
constexpr int32_t k_CHALLENGES = 46;
constexpr uint32_t k_MAX_FRAMES = 1500;     // frames before the first gate, loading included (a
                                            // slow frame carries less game time)
constexpr uint32_t k_FRAMES_AFTER_GATE = 25; // frames the new score shows before it is read
constexpr uint32_t k_INTRO_KEY_FRAMES = 25;  // Up tapped this often until the go
constexpr float k_STEER_DEAD_ZONE = 0.08f;   // radians off the aim before a turn key goes down
constexpr float k_UNDER_ARCH = 3.0f;         // metres past the start along its heading
constexpr float k_APPROACH = 8.0f;           // metres before and after the gate along its heading
constexpr float k_APPROACH_REACHED = 3.0f;   // metres from the point before the gate, each way
constexpr uint32_t k_STUCK_FRAMES = 40;      // frames over which a held car moves less than
constexpr float k_STUCK_METRES = 0.5f;       // this far...
constexpr uint32_t k_BACK_FRAMES = 30;       // ...and then backs off this long

struct sSlalom
{
    played::sReports m_tReports;
    played::sDrivenClock m_tClock;
    bool m_bUpHeld = false;
    bool m_bDownHeld = false;
    SDL_Scancode m_eTurnHeld = SDL_SCANCODE_UNKNOWN;
    bool m_bPastStart = false;      // under the start's arch
    bool m_bApproached = false;     // the point before the gate was reached
    P3d m_vLastPlace{};             // where the car was k_STUCK_FRAMES ago
    uint32_t m_uLastPlaceFrame = 0;
    uint32_t m_uBackUntil = 0;      // the car backs off until this frame
    uint32_t m_uGates = 0;          // the gates and the finish: the count's maximum
    uint32_t m_uGoFrame = 0;
    uint32_t m_uPassesAtGo = 0;     // the server's pass count for the player (the start is one)
    uint32_t m_uGateFrame = 0;      // the first frame the server counted a gate for the player
    uint32_t m_uPassesAtGate = 0;
    std::string m_sShownAtGo;       // the score drawn beside "SCORE" at the go
    std::string m_sShownAfterGate;  // the same, k_FRAMES_AFTER_GATE frames after the gate
    bool m_bAltF4 = false;
    std::string m_sStuck;
};
sSlalom* g_pSlalom = nullptr;

const cChallengeSlalom* ServerRules(cLooper* pLooper)
{
    cServerSim* pServer = pLooper->GetServerSim();
    return pServer != nullptr && pServer->GetChallengeManager() != nullptr
               ? dynamic_cast<const cChallengeSlalom*>(pServer->GetChallengeManager()->GetChallenge())
               : nullptr;
}

// The texts drawn on the "GATES" label's line, right of it, left to right, joined by spaces.
std::string ShownCount(cVelkorGamePC& rApp)
{
    const std::vector<played::sDrawnText> aTexts = played::DrawnTexts(rApp);
    const played::sDrawnText* pLabel = nullptr;
    for (const played::sDrawnText& r : aTexts)
    {
        if (r.m_sText == "GATES")
            pLabel = &r;
    }
    if (pLabel == nullptr)
        return "(no GATES label)";
    std::vector<played::sDrawnText> aRow;
    const int32_t iMiddle = (pLabel->m_tRect.m_iTop + pLabel->m_tRect.m_iBottom) / 2;
    for (const played::sDrawnText& r : aTexts)
    {
        if (r.m_tRect.m_iLeft >= pLabel->m_tRect.m_iRight && r.m_tRect.m_iTop <= iMiddle &&
            r.m_tRect.m_iBottom >= iMiddle)
            aRow.push_back(r);
    }
    std::sort(aRow.begin(), aRow.end(), [](const played::sDrawnText& a, const played::sDrawnText& b)
              { return a.m_tRect.m_iLeft < b.m_tRect.m_iLeft; });
    std::string sRow;
    for (const played::sDrawnText& r : aRow)
        sRow += (sRow.empty() ? "" : " ") + r.m_sText;
    return sRow;
}

void Hold(cVelkorGamePC& rApp, bool& rbHeld, SDL_Scancode eCode, bool bDown)
{
    if (rbHeld != bDown)
        played::PushKey(rApp, eCode, bDown);
    rbHeld = bDown;
}

// The arrow towards the aim is held while the car heads more than the dead zone off it; backing
// off, the other arrow turns the car's nose the same way.
void Steer(cVelkorGamePC& rApp, sSlalom& rRun, const cResident& rCar, const P3d& rAim, bool bOn,
           bool bBacking)
{
    SDL_Scancode eTurn = SDL_SCANCODE_UNKNOWN;
    if (bOn)
    {
        const P3d vTo = rAim - rCar.GetMatrix().GetPosition();
        const float fAngle = std::atan2(lcMaths::fDotProduct(vTo, rCar.GetMatrix().GetRow(0)),
                                        lcMaths::fDotProduct(vTo, rCar.GetMatrix().GetRow(2)));
        const bool bLeft = bBacking ? fAngle < 0.f : fAngle > k_STEER_DEAD_ZONE;
        const bool bRight = bBacking ? fAngle > 0.f : fAngle < -k_STEER_DEAD_ZONE;
        eTurn = bLeft ? SDL_SCANCODE_LEFT : bRight ? SDL_SCANCODE_RIGHT : SDL_SCANCODE_UNKNOWN;
    }
    if (eTurn == rRun.m_eTurnHeld)
        return;
    if (rRun.m_eTurnHeld != SDL_SCANCODE_UNKNOWN)
        played::PushKey(rApp, rRun.m_eTurnHeld, false);
    if (eTurn != SDL_SCANCODE_UNKNOWN)
        played::PushKey(rApp, eTurn, true);
    rRun.m_eTurnHeld = eTurn;
}

void OnFrame(cVelkorGamePC& rApp, uint32_t uFrame, void*)
{
    sSlalom& rRun = *g_pSlalom;
    cLooper* pLooper = rApp.GetGameLib()->GetLooper();
    cClientSim* pClient = pLooper->GetClientSim();
    if (rRun.m_bAltF4)
        return;
    if (uFrame == 0)
    {
        rRun.m_tClock.m_dNow = rApp.GetGameLib()->GetEngines()->GetTime();
        rApp.GetGameLib()->GetEngines()->SetClock(&played::sDrivenClock::Read, &rRun.m_tClock);
        played::RecordTexts(rApp, true);
    }
    if (uFrame == 2)
        played::Focus(rApp);
    const auto End = [&]
    {
        if (rRun.m_bUpHeld)
            played::PushKey(rApp, SDL_SCANCODE_UP, false);
        if (rRun.m_bDownHeld)
            played::PushKey(rApp, SDL_SCANCODE_DOWN, false);
        if (rRun.m_eTurnHeld != SDL_SCANCODE_UNKNOWN)
            played::PushKey(rApp, rRun.m_eTurnHeld, false);
        played::PushKey(rApp, SDL_SCANCODE_LALT, true);
        played::PushKey(rApp, SDL_SCANCODE_F4, true);
        rRun.m_bAltF4 = true;
    };
    if (uFrame > k_MAX_FRAMES)
    {
        rRun.m_sStuck = "no gate for the player by frame " + std::to_string(uFrame) +
                        " (go at frame " + std::to_string(rRun.m_uGoFrame) + ")";
        End();
        return;
    }
    const int32_t ePlayer = pClient->GetLocalPlayer(0);
    const cChallengeSlalom* pRules = ServerRules(pLooper);
    if (ePlayer == cClientSim::k_PLAYER_NONE || pClient->GetPlayerCarID(ePlayer) == 0 ||
        pRules == nullptr)
        return;
    const cResident* pCar = pLooper->GetWorldAccess()->GetResident(pClient->GetPlayerCarID(ePlayer));
    const cResident* pGate = pRules->GetCheckPoints().GetSize() > 0
                                 ? pLooper->GetWorldAccess()->GetResident(pRules->GetCheckPoints()[0].m_uID)
                                 : nullptr;
    if (pCar == nullptr || pGate == nullptr)
        return;
    rRun.m_uGates = pRules->GetCheckPoints().GetSize() + 1;
    const uint32_t uPasses = pRules->GetPassCount(static_cast<uint32_t>(ePlayer));
    if (rRun.m_uGoFrame == 0 && pClient->GetCountDownStep() != 0 && uFrame % k_INTRO_KEY_FRAMES == 0)
        played::Tap(rApp, SDL_SCANCODE_UP);
    if (pClient->GetCountDownStep() == 0 && rRun.m_uGoFrame == 0)
    {
        played::PushKey(rApp, SDL_SCANCODE_UP, true);
        rRun.m_bUpHeld = true;
        rRun.m_uGoFrame = uFrame;
        rRun.m_uPassesAtGo = uPasses;
        rRun.m_sShownAtGo = ShownCount(rApp);
    }
    if (rRun.m_uGoFrame != 0 && rRun.m_uGateFrame == 0 && uPasses > rRun.m_uPassesAtGo)
    {
        rRun.m_uGateFrame = uFrame;
        rRun.m_uPassesAtGate = uPasses;
    }
    const bool bDriving = rRun.m_uGoFrame != 0 && rRun.m_uGateFrame == 0;
    const P3d vCar = pCar->GetMatrix().GetPosition();
    if (bDriving && uFrame >= rRun.m_uLastPlaceFrame + k_STUCK_FRAMES)
    {
        const P3d vMoved = vCar - rRun.m_vLastPlace;
        if (rRun.m_uLastPlaceFrame > rRun.m_uGoFrame && uFrame >= rRun.m_uBackUntil &&
            lcMaths::fDotProduct(vMoved, vMoved) < k_STUCK_METRES * k_STUCK_METRES)
            rRun.m_uBackUntil = uFrame + k_BACK_FRAMES;
        rRun.m_vLastPlace = vCar;
        rRun.m_uLastPlaceFrame = uFrame;
    }
    const bool bBacking = uFrame < rRun.m_uBackUntil;
    if (bDriving)
    {
        Hold(rApp, rRun.m_bDownHeld, SDL_SCANCODE_DOWN, bBacking);
        Hold(rApp, rRun.m_bUpHeld, SDL_SCANCODE_UP, !bBacking);
    }
    const cResident* pStart = pLooper->GetWorldAccess()->GetResident(pRules->GetStartID());
    const P3d vUnderArch = pStart != nullptr ? pStart->GetMatrix().GetPosition() +
                                                   pStart->GetMatrix().GetRow(2) * k_UNDER_ARCH
                                             : vCar;
    if (pStart == nullptr ||
        lcMaths::fDotProduct(vCar - pStart->GetMatrix().GetPosition(), pStart->GetMatrix().GetRow(2)) >
            k_UNDER_ARCH - 1.0f)
        rRun.m_bPastStart = true;
    const P3d vGate = pGate->GetMatrix().GetPosition();
    const P3d vBefore = vGate - pGate->GetMatrix().GetRow(2) * k_APPROACH;
    const P3d vFromBefore = vCar - vBefore;
    if (lcMaths::fDotProduct(vFromBefore, pGate->GetMatrix().GetRow(2)) > -k_APPROACH_REACHED &&
        std::fabs(lcMaths::fDotProduct(vFromBefore, pGate->GetMatrix().GetRow(0))) < k_APPROACH_REACHED)
        rRun.m_bApproached = true;
    const P3d vAim = !rRun.m_bPastStart  ? vUnderArch
                     : rRun.m_bApproached ? vGate + pGate->GetMatrix().GetRow(2) * k_APPROACH
                                          : vBefore;
    Steer(rApp, rRun, *pCar, vAim, bDriving, bBacking);
    if (rRun.m_uGateFrame != 0 && uFrame >= rRun.m_uGateFrame + k_FRAMES_AFTER_GATE)
    {
        rRun.m_sShownAfterGate = ShownCount(rApp);
        End();
    }
}

class cPlayedChallengeScoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_sUser = m_tDir.GetPath() / "user";
        played::PrepareRun(m_sUser, k_WIDTH, k_HEIGHT);
        WriteOpenProfile();
        m_tRun = sSlalom();
        g_pSlalom = &m_tRun;
    }
    void TearDown() override { g_pSlalom = nullptr; }
    // The profile of a player who has opened every challenge.
    void WriteOpenProfile() const
    {
        const std::filesystem::path sSave = m_sUser / "Nimbrost/Quorvel/Save";
        std::filesystem::create_directories(sSave / "Remote");
        std::filesystem::create_directories(sSave / "User/Profile");
        std::ofstream tProfile(sSave / "Remote/Player1");
        tProfile << "[Player]\nPlayerName=\"Player1\"\nCountry=FR\nDifficulty=1\n[Championship]\n";
        for (int32_t i = 0; i < k_CHALLENGES; ++i)
            tProfile << "Challenge" << i << "=1\n";
        std::ofstream(sSave / "User/Profile/Player1.ini");
    }

    cTestTempDir m_tDir;
    std::filesystem::path m_sUser;
    sSlalom m_tRun;
};
} // namespace

TEST_F(cPlayedChallengeScoreTest, ASlalomGatePassedShowsTheNewScore)
{
    sRunHooks sHooks;
    sHooks.m_pfnFrame = OnFrame;
    const int32_t iCode = played::RunAlone(k_SLALOM, sHooks, &m_tRun.m_tReports);
    EXPECT_EQ(iCode, 0) << "Alt+F4 ends the program with 0";
    EXPECT_EQ(m_tRun.m_sStuck, "");
    ASSERT_NE(m_tRun.m_uGoFrame, 0u) << "the countdown reached go";
    ASSERT_NE(m_tRun.m_uGateFrame, 0u) << "the server counted a gate";
    // The display counts the gates passed, the finish among them; the start's pass is not one.
    const std::string sOf = "/" + std::to_string(m_tRun.m_uGates);
    EXPECT_EQ(m_tRun.m_uPassesAtGo, 1u) << "the start counts one";
    EXPECT_EQ(m_tRun.m_sShownAtGo, "0" + sOf);
    EXPECT_EQ(m_tRun.m_uPassesAtGate, 2u) << "one gate more";
    EXPECT_EQ(m_tRun.m_sShownAfterGate, "1" + sOf);
}
