// Two programs meet in a network waiting room, each in a process of its own on a display of its
// own with a profile of its own: "Ann" hosts ("-server:FrBistroDayRace"), "Bob" joins
// ("-client:127.0.0.1"). Both rooms show both profile names. The host starts the race and leaves
// it for its waiting room through the network pause menu: the client follows it into the same
// room, keeps its seat and is told why; the two then chat, spaces typed with the Space key, both
// ways. Each side plays a walk of steps; the sides wait for each other through marks in a shared
// folder.
#include "velkorgamepc.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <winsock2.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

#include "cclientsim.h"
#include "cdatabank.h"
#include "cengines.h"
#include "cgamelib.h"
#include "clooper.h"
#include "cmenuingame.h"
#include "cmenuwaitingroom.h"
#include "cnet.h"
#include "playedharness.h"
#include "testtempdir.h"

namespace
{
constexpr uint32_t k_MAX_FRAMES = 8000;   // a side's walk, against a step that never comes
constexpr int k_WALL_LIMIT_S = 600;       // both sides, against a hang
constexpr uint32_t k_RACE_FRAMES = 60;    // frames of race before the host pauses
constexpr const char* k_TOLD = "Ann left the race for the waiting room";

// A profile of that name, chosen for the first local slot, with every challenge open.
void WriteProfile(const std::filesystem::path& sUser, const std::string& sName)
{
    const std::filesystem::path sSave = sUser / "Nimbrost/Quorvel/Save";
    std::filesystem::create_directories(sSave / "Remote");
    std::filesystem::create_directories(sSave / "User/Profile");
    std::ofstream tProfile(sSave / "Remote" / sName);
    tProfile << "[Player]\nPlayerName=\"Player1\"\nCountry=FR\nDifficulty=1\n[Championship]\n";
    for (int32_t i = 0; i < 46; ++i)
        tProfile << "Challenge" << i << "=1\n";
    std::ofstream(sSave / "User/Profile" / (sName + ".ini"));
    std::ofstream(sSave / "Remote/Profiles.ini")
        << "[Gameplay]\nAutoRespawn=0\nEnableBonus=1\nEnableReplay=1\n[Profiles]\nP0=\"" << sName
        << "\"\nP1=\"\"\nP2=\"\"\nP3=\"\"\n";
}

// What one side saw, for the test process.
struct sSide
{
    std::filesystem::path m_sShared; // the marks of both sides
    std::string m_sName;             // "host" or "client"
    played::sReports m_tReports;
    std::string m_sSeatedBack;       // the seats' names once back in the room
};

void Mark(const sSide& r, const char* pMark)
{
    std::ofstream(r.m_sShared / (r.m_sName + "_" + pMark));
}
bool Marked(const sSide& r, const char* pSide, const char* pMark)
{
    return std::filesystem::exists(r.m_sShared / (std::string(pSide) + "_" + pMark));
}

bool Drawn(cVelkorGamePC& rApp, const std::string& sText)
{
    for (const played::sDrawnText& r : played::DrawnTexts(rApp))
        if (r.m_sText == sText)
            return true;
    return false;
}

// "Ann Bob": the names of the seated players, by seat.
std::string Seated(cVelkorGamePC& rApp)
{
    const sGameParams& rParams = rApp.GetGameLib()->GetEngines()->GetDataBank()->GetLocalGameParams();
    std::string s;
    for (const sGamePlayer& rPlayer : rParams.sPlayers)
        if (rPlayer.m_sPlayerInfo.m_bActive)
            s += (s.empty() ? "" : " ") + std::string(rPlayer.m_sPlayerInfo.m_sName.GetText());
    return s;
}

bool Racing(cVelkorGamePC& rApp)
{
    cClientSim* pClient = played::Client(rApp);
    const int32_t ePlayer = pClient != nullptr ? pClient->GetLocalPlayer(0) : cClientSim::k_PLAYER_NONE;
    return ePlayer != cClientSim::k_PLAYER_NONE && pClient->GetPlayerCarID(ePlayer) != 0 &&
           pClient->GetCountDownStep() == 0 && rApp.GetGameLib()->m_eGameStatus == E_GAMESTATUS_INGAME;
}

// A waiting room (page 14 or 22: the host's is either) with the game over.
bool InRoom(cVelkorGamePC& rApp)
{
    const int32_t iPage = played::Page(rApp);
    return (iPage == 14 || iPage == 22) && rApp.GetGameLib()->m_eGameStatus == E_GAMESTATUS_OFFGAME;
}

// Only while a room shows: a click that lands in the race would be a player's click there.
played::tAction ClickRoomButton(int32_t iValue)
{
    return [iValue](cVelkorGamePC& rApp)
    {
        if (InRoom(rApp))
            played::ClickButton(played::Page(rApp), iValue)(rApp);
    };
}

// As the keyboard types it: a space is the Space key, down, its character, up.
void TypeWithKeys(cVelkorGamePC& rApp, const std::string& sText)
{
    for (char c : sText)
    {
        if (c == ' ')
            played::PushKey(rApp, SDL_SCANCODE_SPACE, true);
        played::TypeText(rApp, std::string(1, c));
        if (c == ' ')
            played::PushKey(rApp, SDL_SCANCODE_SPACE, false);
    }
}

played::sStep Step(std::string sName, played::tCheck fnDone, SDL_Scancode eKey = SDL_SCANCODE_UNKNOWN,
                   played::tAction fnAct = nullptr, std::string sShot = "")
{
    return played::sStep{std::move(sName), std::move(fnDone), eKey, std::move(fnAct), std::move(sShot)};
}

// Clicks the room's chat box, types the text and sends it with Enter until
// the room shows it back from the server.
void Say(played::cWalk& rWalk, const std::string& sText, const std::string& sShown)
{
    rWalk.AddOnce("chat box " + sText, ClickRoomButton(cMenuWaitingRoom::k_BUTTON_CHAT));
    rWalk.AddOnce("type " + sText, [sText](cVelkorGamePC& rApp) { TypeWithKeys(rApp, sText); });
    rWalk.Add(Step("say " + sText, [sShown](cVelkorGamePC& rApp) { return Drawn(rApp, sShown); },
               SDL_SCANCODE_RETURN));
}

void HostSteps(played::cWalk& rWalk, sSide& r)
{
    using namespace played;
    rWalk.Add(Step("hosting", [&r](cVelkorGamePC& rApp)
               {
                   const bool bHosting = rApp.GetGameLib()->GetEngines()->GetNet()->GetStatus() == E_NET_STATUS_SERVER;
                   if (bHosting)
                       Mark(r, "hosting");
                   return bHosting;
               }));
    rWalk.Add(Step("both names in the host's room",
               [](cVelkorGamePC& rApp) { return InRoom(rApp) && Drawn(rApp, "Ann") && Drawn(rApp, "Bob"); },
               SDL_SCANCODE_UNKNOWN, nullptr, "host_room"));
    rWalk.Add(Step("race", Racing, SDL_SCANCODE_UNKNOWN, ClickRoomButton(cMenuWaitingRoom::k_BUTTON_START)));
    rWalk.Add(Step("a while of race on both sides", [&r, n = 0u](cVelkorGamePC&) mutable
                   { return ++n > k_RACE_FRAMES && Marked(r, "client", "racing"); }));
    rWalk.Add(Step("network pause menu",
               [](cVelkorGamePC& rApp) { return Client(rApp)->IsNetworkPauseMenuOpen(); }, SDL_SCANCODE_ESCAPE));
    rWalk.Add(Step("Waiting Room", [](cVelkorGamePC& rApp) { return InRoom(rApp); }, SDL_SCANCODE_UNKNOWN,
               [](cVelkorGamePC& rApp)
               {
                   Client(rApp)->GetIngameMenu()->HighlightButtonByValue(cMenuIngame::k_WAITING_ROOM);
                   Tap(rApp, SDL_SCANCODE_RETURN);
               }));
    rWalk.Add(Step("the client is back, the host is told",
               [&r](cVelkorGamePC& rApp)
               {
                   r.m_sSeatedBack = Seated(rApp);
                   return Marked(r, "client", "back") && Drawn(rApp, k_TOLD) && Drawn(rApp, "Bob");
               },
               SDL_SCANCODE_UNKNOWN, nullptr, "host_back"));
    Say(rWalk, "hi bob again", "Ann : hi bob again");
    rWalk.Add(Step("the client's line", [](cVelkorGamePC& rApp) { return Drawn(rApp, "Bob : hello ann"); },
               SDL_SCANCODE_UNKNOWN, nullptr, "host_chat"));
    rWalk.Add(Step("the client is done", [&r](cVelkorGamePC&) { return Marked(r, "client", "done"); }));
}

void ClientSteps(played::cWalk& rWalk, sSide& r)
{
    using namespace played;
    rWalk.Add(Step("both names in the client's room",
               [](cVelkorGamePC& rApp) { return InRoom(rApp) && Drawn(rApp, "Ann") && Drawn(rApp, "Bob"); },
               SDL_SCANCODE_UNKNOWN, nullptr, "client_room"));
    rWalk.Add(Step("race", Racing));
    rWalk.AddOnce("mark racing", [&r](cVelkorGamePC&) { Mark(r, "racing"); });
    rWalk.Add(Step("back in the host's room, told why",
               [&r](cVelkorGamePC& rApp)
               {
                   r.m_sSeatedBack = Seated(rApp);
                   return InRoom(rApp) && Drawn(rApp, k_TOLD) && Drawn(rApp, "Ann") && Drawn(rApp, "Bob");
               },
               SDL_SCANCODE_UNKNOWN, nullptr, "client_back"));
    rWalk.AddOnce("mark back", [&r](cVelkorGamePC&) { Mark(r, "back"); });
    Say(rWalk, "hello ann", "Bob : hello ann");
    rWalk.Add(Step("the host's line", [](cVelkorGamePC& rApp) { return Drawn(rApp, "Ann : hi bob again"); },
               SDL_SCANCODE_UNKNOWN, nullptr, "client_chat"));
    rWalk.AddOnce("mark done", [&r](cVelkorGamePC&) { Mark(r, "done"); });
}

class cPlayedNetRoomTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(played::PrepareNetworkRun(m_uPort)); }

    // The side's profile and options, then its walk in a child process; the child's id.
    pid_t Launch(const char* pSide, const char* pProfile, const char* pCommandLine)
    {
        const std::filesystem::path sUser = m_tDir.GetPath() / pSide;
        WriteProfile(sUser, pProfile);
        std::filesystem::create_directories(played::SettingsFolder(sUser));
        std::string sOptions = played::ReadFile("Data/Default/Settings/Options.ini");
        sOptions.replace(sOptions.find("Port=3404"), 9, "Port=" + std::to_string(m_uPort));
        std::ofstream(played::SettingsFolder(sUser) / "Options.ini") << sOptions;
        std::fflush(nullptr);
        const pid_t iChild = fork();
        if (iChild != 0)
            return iChild;
        // The child: never back into the test runner.
        const pid_t iDisplay = played::StartOwnDisplay(1280, 1024);
        int iCode = 100;
        if (iDisplay > 0)
        {
            setenv("XDG_DATA_HOME", sUser.c_str(), 1);
            std::filesystem::create_directories(sUser / "runtime"); // the side's own lock folder
            setenv("XDG_RUNTIME_DIR", (sUser / "runtime").c_str(), 1);
            setenv("TMPDIR", (sUser / "runtime").c_str(), 1);
            setenv("QUORVEL_MSGBOX", "fail", 1);
            setenv("QUORVEL_MSGBOX_EXPECT", played::k_SECOND_INSTANCE_BOX, 1);
            sSide tSide;
            tSide.m_sShared = m_tDir.GetPath();
            tSide.m_sName = pSide;
            played::cWalk tWalk(sUser, k_MAX_FRAMES);
            tWalk.AddOnce("record", [&tSide](cVelkorGamePC& rApp)
                          {
                              played::RecordReports(&tSide.m_tReports);
                              played::RecordTexts(rApp, true);
                          });
            if (tSide.m_sName == "host")
                HostSteps(tWalk, tSide);
            else
                ClientSteps(tWalk, tSide);
            iCode = tWalk.PlayOnOwnDisplay(pCommandLine);
            std::ofstream(sUser / "result.txt") << "stuck: " << tWalk.GetStuck() << "\n"
                                                << "seated back: " << tSide.m_sSeatedBack << "\n"
                                                << "reports: " << played::UnexpectedReports(tSide.m_tReports)
                                                << "\n";
            kill(iDisplay, SIGTERM);
            waitpid(iDisplay, nullptr, 0);
        }
        _exit(iCode);
    }
    std::string Result(const char* pSide) const
    {
        return played::ReadFile(m_tDir.GetPath() / pSide / "result.txt");
    }

    cTestTempDir m_tDir;
    uint16_t m_uPort = 0;
};
} // namespace

// The host leaves its race for its waiting room: the client follows it there, both keep their
// seats under their profile names, both are told, and the chat goes both ways with its spaces.
TEST_F(cPlayedNetRoomTest, TheClientFollowsTheHostBackToItsRoomAndTheyChatUnderTheirNames)
{
    const auto tStart = std::chrono::steady_clock::now();
    pid_t iHost = Launch("host", "Ann", "-server:FrBistroDayRace");
    pid_t iClient = -1;
    int iHostStatus = -1, iClientStatus = -1;
    while (iHost > 0 || iClient > 0)
    {
        if (iClient < 0 && iClientStatus < 0 && std::filesystem::exists(m_tDir.GetPath() / "host_hosting"))
            iClient = Launch("client", "Bob", "-client:127.0.0.1");
        if (iHost > 0 && waitpid(iHost, &iHostStatus, WNOHANG) == iHost)
            iHost = -1;
        if (iClient > 0 && waitpid(iClient, &iClientStatus, WNOHANG) == iClient)
            iClient = -1;
        if (iHost < 0 && iClient < 0 && iClientStatus < 0)
            break; // the host ended before a client came
        if (std::chrono::steady_clock::now() - tStart > std::chrono::seconds(k_WALL_LIMIT_S))
        {
            ADD_FAILURE() << "the sides hung; host: " << Result("host") << " client: " << Result("client");
            for (pid_t i : {iHost, iClient})
                if (i > 0)
                {
                    kill(i, SIGKILL);
                    waitpid(i, nullptr, 0);
                }
            break;
        }
        usleep(2000);
    }
    const std::string sHost = Result("host");
    const std::string sClient = Result("client");
    EXPECT_TRUE(WIFEXITED(iHostStatus) && WEXITSTATUS(iHostStatus) == 0) << sHost;
    EXPECT_TRUE(WIFEXITED(iClientStatus) && WEXITSTATUS(iClientStatus) == 0) << sClient;
    EXPECT_NE(sHost.find("stuck: \n"), std::string::npos) << sHost;
    EXPECT_NE(sClient.find("stuck: \n"), std::string::npos) << sClient;
    EXPECT_NE(sHost.find("reports: \n"), std::string::npos) << sHost;
    EXPECT_NE(sClient.find("reports: \n"), std::string::npos) << sClient;
    // Each side's room holds both players back from the race, seated as before.
    EXPECT_NE(sHost.find("seated back: Ann Bob\n"), std::string::npos) << sHost;
    EXPECT_NE(sClient.find("seated back: Ann Bob\n"), std::string::npos) << sClient;
}
