// Golf played from the command line: "-solo:UkMiniGolfGolf -launch", with a profile in which the
// golf challenge is open, seats the player with the level's seven computer drivers, in a window
// that fills the 1280 x 1024 display, on a driven game clock that runs fast (every frame 0.2 s of
// game time, twenty simulation steps): a driver takes minutes of game time. The player does not
// drive, nor do the drivers of the sides without a ball. The others push their side's ball down
// the lane into the hole: the client learns that a driver has finished, among the first places
// (his side ties), with the time it took, and the ball has left the course; no box, assertion or
// error comes up on the way.
#include "playedharness.h"
#include "velkorgamepc.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "cchallenge.h"
#include "cchallengegolf.h"
#include "cchallengemanager.h"
#include "cclientsim.h"
#include "cengines.h"
#include "cgamelib.h"
#include "clooper.h"
#include "cserversim.h"
#include "cworldaccess.h"
#include "testtempdir.h"

namespace
{
using played::cWalk;
using played::tCheck;

constexpr int32_t k_WIDTH = 1280;
constexpr int32_t k_HEIGHT = 1024;
constexpr int32_t k_FINISHED = 4;       // the player's state once his ball is holed
constexpr uint32_t k_MAX_FRAMES = 7500; // 1500 s of game time

// The engines' clock moved on 0.2 s at each read, one read a drawn frame.
struct sFastClock
{
    static constexpr double k_FRAME_SECONDS = 0.2;
    double m_dNow = 0.0;
    static double Read(void* pContext)
    {
        sFastClock& r = *static_cast<sFastClock*>(pContext);
        r.m_dNow += k_FRAME_SECONDS;
        return r.m_dNow;
    }
};
sFastClock g_tClock;

cLooper* Looper(cVelkorGamePC& rApp)
{
    return rApp.GetGameLib()->GetLooper();
}
using played::Client;
double GameTime(cVelkorGamePC& rApp)
{
    return rApp.GetGameLib()->GetEngines()->GetTime();
}
const cChallengeGolf* Golf(cVelkorGamePC& rApp)
{
    const cServerSim* pServer = Looper(rApp)->GetServerSim();
    return pServer != nullptr && pServer->GetChallengeManager() != nullptr
               ? dynamic_cast<const cChallengeGolf*>(pServer->GetChallengeManager()->GetChallenge())
               : nullptr;
}

played::sStep Step(const std::string& sName, tCheck fnDone, const std::string& sShot = "")
{
    return {sName, std::move(fnDone), SDL_SCANCODE_UNKNOWN, nullptr, sShot};
}

// What the run saw of the driver who holed first.
struct sHoled
{
    int32_t m_ePlayer = -1;
    uint32_t m_uBallsBefore = 0; // balls on the course at the go
    uint32_t m_uBallsAfter = 0;
    int32_t m_iRank = 0;
    uint32_t m_uFinished = 0; // players finished when he was seen finished
    double m_tRecorded = 0.0; // the time the client holds for him
    double m_tGo = 0.0;
    double m_tHoled = 0.0;
};

uint32_t BallsOnTheCourse(cVelkorGamePC& rApp)
{
    const cChallengeGolf* pGolf = Golf(rApp);
    uint32_t uBalls = 0;
    for (uint32_t u = 0; pGolf != nullptr && u < pGolf->GetBalls().GetSize(); ++u)
    {
        const uint32_t uID = pGolf->GetBalls()[u].m_iObjID;
        uBalls += uID != 0 && Looper(rApp)->GetWorldAccess()->GetResident(uID) != nullptr ? 1 : 0;
    }
    return uBalls;
}

// The default player's profile with the golf challenge open beside those a new profile has.
void WriteProfile(const std::filesystem::path& sUser)
{
    const std::filesystem::path sSave = sUser / "Nimbrost/Quorvel/Save";
    std::filesystem::create_directories(sSave / "Remote");
    std::filesystem::create_directories(sSave / "User/Profile");
    std::ofstream(sSave / "Remote/Player1")
        << "[Player]\nPlayerName=\"Player1\"\nCountry=FR\nDifficulty=1\n[Championship]\n"
        << "Challenge4=1\nChallenge12=1\nChallenge15=1\nChallenge"
        << E_CHALLENGES::E_CHALLENGE_UKMINIGOLFGOLF << "=1\n";
    std::ofstream(sSave / "User/Profile/Player1.ini");
}

class cPlayedGolfTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_sUser = m_tDir.GetPath() / "user";
        played::PrepareRun(m_sUser, k_WIDTH, k_HEIGHT);
        WriteProfile(m_sUser);
        g_tClock = sFastClock();
    }

    cTestTempDir m_tDir;
    std::filesystem::path m_sUser;
};
} // namespace

TEST_F(cPlayedGolfTest, AComputerDriverHolesHisBall)
{
#if defined(__SANITIZE_ADDRESS__)
    // A ball put back on its tee is played again from there: up to 1500 s of game, too long a walk
    // for the sanitized build's slower steps.
    GTEST_SKIP() << "too long a game for the sanitized build";
#endif
    cWalk tWalk(m_sUser, k_MAX_FRAMES);
    sHoled tHoled;
    tWalk.Add(Step("the engines' clock is driven",
                   [](cVelkorGamePC& rApp)
                   {
                       cEngines* pEngines = rApp.GetGameLib()->GetEngines();
                       g_tClock.m_dNow = pEngines->GetEngineTime();
                       pEngines->SetClock(&sFastClock::Read, &g_tClock);
                       return true;
                   }));
    tWalk.Add(Step(
        "the game runs past its go",
        [&tHoled](cVelkorGamePC& rApp)
        {
            tHoled.m_tGo = GameTime(rApp);
            tHoled.m_uBallsBefore = BallsOnTheCourse(rApp);
            return Looper(rApp)->GetGameStatus() == E_GAMESTATUS_INGAME &&
                   Client(rApp)->IsLiveGame() && Client(rApp)->GetCountDownStep() == 0 &&
                   Golf(rApp) != nullptr;
        },
        "golf_go"));
    tWalk.Add(Step(
        "a driver holes his ball",
        [&tHoled](cVelkorGamePC& rApp)
        {
            const cClientSim* pClient = Client(rApp);
            // The person's side may hole too: its drivers push the ball he shares with them.
            for (int32_t e = 0; e < 8 && tHoled.m_ePlayer < 0; ++e)
            {
                if (pClient->GetPlayerState(e) == k_FINISHED &&
                    pClient->IsLocalPNJ(static_cast<uint32_t>(e)))
                {
                    tHoled.m_ePlayer = e;
                    tHoled.m_tHoled = GameTime(rApp);
                }
            }
            if (tHoled.m_ePlayer < 0)
            {
                return false;
            }
            for (int32_t e = 0; e < 8; ++e)
            {
                tHoled.m_uFinished += pClient->GetPlayerState(e) == k_FINISHED ? 1 : 0;
            }
            const sRaceRecord& r = pClient->GetRaceRecord(static_cast<uint32_t>(tHoled.m_ePlayer));
            tHoled.m_iRank = r.m_iFinalRank;
            tHoled.m_tRecorded = r.m_tTime;
            tHoled.m_uBallsAfter = BallsOnTheCourse(rApp);
            return true;
        },
        "golf_holed"));
    EXPECT_EQ(tWalk.Play("-solo:UkMiniGolfGolf -launch"), 0);
    EXPECT_EQ(tWalk.GetStuck(), "") << "the walk stopped waiting at this step";
    EXPECT_TRUE(tWalk.GetReports().m_aAsserts.empty()) << played::UnexpectedReports(tWalk.GetReports());
    EXPECT_EQ(played::ErrorsBesidesSound(tWalk.GetReports()), "");
    ASSERT_GE(tHoled.m_ePlayer, 0);
    // The side whose ball went in first takes the first places, in a tie of equal times.
    EXPECT_GE(tHoled.m_iRank, 1);
    EXPECT_LE(tHoled.m_iRank, static_cast<int32_t>(tHoled.m_uFinished)) << "the first ball in ranks first";
    EXPECT_GT(tHoled.m_tRecorded, 0.0);
    EXPECT_LE(tHoled.m_tRecorded, tHoled.m_tHoled - tHoled.m_tGo + 1.0)
        << "holed in the time since the go";
    EXPECT_EQ(tHoled.m_uBallsBefore, 2u) << "a ball for each of the level's two";
    // The other side's ball may have gone in meanwhile.
    EXPECT_LT(tHoled.m_uBallsAfter, tHoled.m_uBallsBefore) << "the holed ball left the course";
}
