// A network race played by two programs on this machine, no person: the host runs
// "-server:FrBistroSprint" and the client "-client:127.0.0.1", each in a process of its own on a
// display of its own (an Xvfb started for it), with its own profiles. They meet in the waiting
// room; the host presses Enter once both players sit there, which starts the game on both. The
// host's player holds Up from the countdown's go to the finish, the client's from a second later;
// the client's machine stalls once for longer than its loops catch up on, and it lets Up go for a
// while; the host's copy of the client's car must cross the finish when the client's own car does;
// both programs must end with the same final positions, host first, client second. The same runs through a relay that drops, duplicates and reorders datagrams,
// and once with the client killed mid-race: the host finishes its race with the lost player
// handled. Keys are SDL key events pushed into each program's own queue, decided frame by frame.
#include "velkorgamepc.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <winsock2.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cclientsim.h"
#include "cgamelib.h"
#include "clooper.h"
#include "cnet.h"
#include "cplayermanager.h"
#include "cserversim.h"
#include "coffgame.h"
#include "coffgamepc.h"
#include "cengines.h"
#include "cdatabank.h"
#include "cenginegraph.h"
#include "cresident.h"
#include "cresidentcontroller.h"
#include "cworld.h"
#include "cworldaccess.h"
#include "lgmatrix.h"
#include "playedharness.h"
#include "referenceimage.h"
#include "lcglobals.h"
#include "playedharness.h"
#include "srequestbase.h"
#include "testtempdir.h"
#include "udprelay.h"
#include "win32_sdl.h"
#include "windows.h"

namespace
{
constexpr uint32_t k_MAX_FRAMES = 9000;        // frames a side may take before it gives up
constexpr uint32_t k_FRAMES_AFTER_END = 30;    // frames shown after the race, then Alt+F4
constexpr uint32_t k_FRAMES_BEFORE_KILL = 90;  // frames of the race the doomed client sees at least
constexpr int k_WALL_LIMIT_S = 240;            // the whole run, only against a hang
constexpr double k_CLIENT_LATE_S = 1.0;        // game time the racing client waits after the go
constexpr double k_RELEASE_AT_S = 4.0;         // game time after the go when the racing client lets Up go
constexpr double k_PRESS_AGAIN_AT_S = 5.5;     // and when it presses Up again
constexpr double k_STALL_AT_S = 2.0;           // game time after the go when the racing client stalls
constexpr useconds_t k_STALL_US = 1300000;     // more than the 1 s of steps a frame catches up on
constexpr useconds_t k_HITCH_US = 250000;      // then a busy frame
constexpr double k_HITCH_EVERY_S = 0.9;        // about once per hundred orders from the host
// How far behind the client's own car its host copy may cross the finish: the uploaded states
// are a round trip old when the host applies them, about a frame of each side.
constexpr double k_FINISH_TOLERANCE_S = 0.4;
constexpr double k_DUMP_EVERY_S = 5.0;         // game time between two dumps of the resident table
constexpr uint32_t k_SHOT_AFTER_GO = 5;        // frames after the go when the race shot is asked for
constexpr uint32_t k_CONTINUE_FRAMES = 300;    // frames the host's Continue may take to a page

// One side of the race, in its own process; what it saw goes to a result file.
struct sSide
{
    bool m_bHost = false;
    bool m_bExpectLoss = false; // host: the client is killed mid-race
    bool m_bAbort = false;       // the client is killed while the host's player still races
    bool m_bAbortLogged = false; // host: its last-player check aborted the game
    std::string m_sAborted;      // host: where the abort led
    std::filesystem::path m_sDir;
    bool m_bHosting = false;
    bool m_bStartPressed = false;
    bool m_bUpHeld = false;
    uint32_t m_uGoFrame = 0;
    double m_dGoTime = 0.0;
    bool m_bDrivingWritten = false;
    uint32_t m_uEndFrame = 0;
    bool m_bAltF4 = false;
    uint32_t m_uDumps = 0;       // resident tables written during the race
    bool m_bLoadDumped = false;  // the table at the end of the load
    bool m_bShotAsked = false;   // the race shot
    uint32_t m_uContinueFrame = 0; // host: frame Enter was pressed on the result table
    int32_t m_iContinuePage = -1;  // host: front-end page reached after Continue
    int32_t m_iHighlightBefore = -2;
    uint32_t m_uKeyFrame = 0;      // host: frame Down was pressed on that page
    std::string m_sContinue;       // host: what Continue led to
    uint32_t m_uContinueShown = 0; // host: first frame its continue button showed
    uint32_t m_uEnters = 0;        // host: Enter presses on the continue button
    int32_t m_aiRanks[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    int32_t m_aiTeams[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    double m_adTimes[8] = {};
    bool m_abRacing[8] = {};
    bool m_abLost[8] = {};
    played::sReports m_tReports; // "focus refused" counts as an assertion
    std::vector<std::string> m_aRefusals; // the host's traces of what it refused or ignored
    std::string m_sStuck;
    bool m_bReleased = false;  // racing client: Up let go mid-race
    bool m_bPressedAgain = false;
    bool m_bStalled = false;
    double m_dNextHitch = 0.0;
    std::vector<std::string> m_aTrack; // "loop player x y z seconds" of every car, once a frame
    std::string m_aFinish[8];          // the same of each car at the frame its rank came
    int32_t m_iLocal = -1;             // the side's own player
    std::vector<std::string> m_aLag;   // the clock's corrections and lag reports
};
sSide* g_pSide = nullptr;

// The host's client logs each player it counts out for a lost connection.
int32_t RecordLog(const lcErrorReport& rReport)
{
    const std::string sMessage = rReport.m_aMessage;
    int iPlayer = -1;
    if (g_pSide != nullptr && sMessage.find("no seat taken within") != std::string::npos)
        g_pSide->m_aRefusals.push_back(sMessage);
    if (g_pSide != nullptr && sMessage.find("Only one player left : aborting game") != std::string::npos)
        g_pSide->m_bAbortLogged = true;
    if (g_pSide != nullptr && g_pSide->m_aLag.size() < 400 &&
        (sMessage.find("Dynamic Lag") != std::string::npos || sMessage.find("synchronize clock") != std::string::npos))
        g_pSide->m_aLag.push_back(sMessage);
    if (g_pSide != nullptr && sMessage.find("declared finished because of disconnection") != std::string::npos &&
        std::sscanf(sMessage.c_str(), "Player %d", &iPlayer) == 1 && iPlayer >= 0 && iPlayer < 8)
        g_pSide->m_abLost[iPlayer] = true;
    return 0;
}

int32_t RecordTrace(const lcErrorReport& rReport)
{
    const char* p = rReport.m_aMessage;
    if (g_pSide != nullptr && g_pSide->m_aRefusals.size() < 400 &&
        (std::strstr(p, "refused") != nullptr || std::strstr(p, "ignored") != nullptr))
        g_pSide->m_aRefusals.push_back(p);
    return 0;
}

void OnPassStarted(void*)
{
    played::RecordReports(&g_pSide->m_tReports);
    g_pGlobals->SetChannel(E_ERRORCHANNEL_TRACE, RecordTrace, "TRACE");
    g_pGlobals->SetChannel(E_ERRORCHANNEL_LOG, RecordLog, "LOG");
}

void PushKey(cVelkorGamePC& rApp, SDL_Scancode eCode, bool bDown)
{
    SDL_Event tEvent = {};
    tEvent.type = bDown ? SDL_KEYDOWN : SDL_KEYUP;
    tEvent.key.windowID = SDL_GetWindowID(Win32GetSdlWindow(rApp.GetMainWindow()));
    tEvent.key.state = bDown ? SDL_PRESSED : SDL_RELEASED;
    tEvent.key.keysym.scancode = eCode;
    tEvent.key.keysym.sym = SDL_GetKeyFromScancode(eCode);
    SDL_PushEvent(&tEvent);
}

// Each side has a display of its own, where its window takes the focus.
void Focus(cVelkorGamePC& rApp)
{
    SDL_SysWMinfo sInfo;
    SDL_VERSION(&sInfo.version);
    if (!SDL_GetWindowWMInfo(Win32GetSdlWindow(rApp.GetMainWindow()), &sInfo))
        return;
    const std::string sWindow = std::to_string(sInfo.info.x11.window);
    const std::string sCommand = "xdotool windowraise " + sWindow + " windowfocus --sync " + sWindow +
                                 " > /dev/null 2>&1";
    if (std::system(sCommand.c_str()) != 0)
        g_pSide->m_tReports.m_aAsserts.push_back("focus refused");
}

void Mark(const char* pName)
{
    std::ofstream(g_pSide->m_sDir / pName) << "1\n";
}

bool Exists(const sSide& r, const char* pName)
{
    return std::filesystem::exists(r.m_sDir / pName);
}

void WriteResult(const char* pStuck, cVelkorGamePC* pApp = nullptr)
{
    sSide& r = *g_pSide;
    std::ofstream tOut(r.m_sDir / "result.txt");
    for (uint32_t u = 0; u < 8; ++u)
        if (r.m_abRacing[u])
            tOut << "player " << u << " rank " << r.m_aiRanks[u] << " lost " << (r.m_abLost[u] ? 1 : 0) << " team "
                 << r.m_aiTeams[u] << " time " << r.m_adTimes[u] << "\n";
    // Each side runs in a process of its own: its unexpected ERROR and ASSERT reports come back
    // as "assert" lines, which fail the test.
    std::istringstream tReports(played::UnexpectedReports(r.m_tReports));
    for (std::string s; std::getline(tReports, s);)
        tOut << "assert " << s << "\n";
    for (const std::string& s : r.m_aRefusals)
        tOut << "refusal " << s << "\n";
    // Who sits in the host's own seat, under which name.
    if (pApp != nullptr)
    {
        cGameLib* pLib = pApp->GetGameLib();
        const sPlayerInfo& rSeat0 = pLib->GetEngines()->GetDataBank()->GetLocalGameParams().sPlayers[0].m_sPlayerInfo;
        const sPlayerData& rData = pLib->GetLooper()->GetServerSim()->GetPlayerManager()->GetPlayerData(0);
        tOut << "seat0 workstation " << rData.m_iWorkstation << " name " << rSeat0.m_sName.GetText() << "\n";
    }
    // The host's result table and whether its continue button came.
    if (pApp != nullptr && r.m_bHost)
    {
        const cClientSim* pClient = pApp->GetGameLib()->GetLooper()->GetClientSim();
        const cClientSim::sNetworkResults& rTable = pClient->GetNetworkResults();
        for (uint32_t u = 0; u < rTable.m_uCount && u < cClientSim::k_MAX_NETWORK_PLAYERS; ++u)
            tOut << "table " << rTable.m_asEntries[u].m_sName.GetText() << " rank "
                 << rTable.m_asEntries[u].m_iFinalRank << "\n";
        tOut << "continue shown " << (r.m_uContinueShown != 0 || pClient->IsContinueMenuShown() ? 1 : 0) << "\n";
    }
    if (pStuck != nullptr)
        tOut << "stuck " << pStuck << "\n";
    for (const std::string& s : r.m_aLag)
        tOut << "lag " << s << "\n";
    for (const std::string& s : r.m_aFinish)
        if (!s.empty())
            tOut << "finish " << s << "\n";
    tOut << "local " << r.m_iLocal << "\n";
    std::ofstream tTrack(r.m_sDir / "track.txt");
    for (const std::string& s : r.m_aTrack)
        tTrack << s << "\n";
    if (!r.m_sContinue.empty())
        tOut << "continue " << r.m_sContinue << "\n";
    if (!r.m_sAborted.empty())
        tOut << "aborted " << r.m_sAborted << "\n";
    tOut << "frames: go " << r.m_uGoFrame << ", end " << r.m_uEndFrame << "\n";
}

// The side's resident table, one resident a line: id, kind, position.
void DumpResidents(cGameLib* pLib, const std::string& sName)
{
    cResidentController* pTable = pLib->GetLooper()->GetWorldAccess()->GetWorld()->GetResidentController();
    std::ofstream tOut(g_pSide->m_sDir / sName);
    for (uint32_t u = 1; u < pTable->GetSize(); ++u)
    {
        const cResident* pResident = pTable->GetResident(u);
        if (pResident == nullptr)
            continue;
        const P3d v = pResident->GetMatrix().GetPosition();
        tOut << u << " " << static_cast<int32_t>(pResident->GetResidentType()) << " " << v.x << " " << v.y << " "
             << v.z << "\n";
    }
}

// After the result table the host continues: a front-end page must come and answer the Down key
// by moving its highlight.
bool HostContinues(cVelkorGamePC& rApp, uint32_t uFrame)
{
    sSide& r = *g_pSide;
    if (r.m_uContinueFrame == 0)
    {
        r.m_uContinueFrame = uFrame;
        PushKey(rApp, SDL_SCANCODE_UP, false);
        return false;
    }
    const int32_t iPage = played::Page(rApp);
    const cClientSim* pClient = rApp.GetGameLib()->GetLooper()->GetClientSim();
    if (pClient->IsContinueMenuShown() && r.m_uContinueShown == 0)
        r.m_uContinueShown = uFrame;
    // The button takes a validation once it has shown a moment: Enter, as a player presses it,
    // every half second until the game leaves the race.
    if (pClient->IsContinueMenuShown() && r.m_uContinueShown != 0 && uFrame >= r.m_uContinueShown + 30 &&
        (uFrame - r.m_uContinueShown) % 30 == 0)
    {
        played::Tap(rApp, SDL_SCANCODE_RETURN);
        ++r.m_uEnters;
    }
    if (r.m_uKeyFrame == 0 && iPage >= 0 && iPage != 31 && uFrame > r.m_uContinueFrame + 30)
    {
        r.m_iContinuePage = iPage;
        r.m_iHighlightBefore = played::Highlighted(rApp);
        r.m_uKeyFrame = uFrame;
        played::Tap(rApp, SDL_SCANCODE_DOWN);
        return false;
    }
    if (r.m_uKeyFrame != 0 && uFrame >= r.m_uKeyFrame + 20)
    {
        r.m_sContinue = "page " + std::to_string(r.m_iContinuePage) + " highlight " +
                        std::to_string(r.m_iHighlightBefore) + " -> " + std::to_string(played::Highlighted(rApp));
        return true;
    }
    if (uFrame > r.m_uContinueFrame + k_CONTINUE_FRAMES)
    {
        r.m_sContinue = "page " + std::to_string(iPage) + " never answered, continue menu " +
                        std::to_string(pClient->IsContinueMenuShown() ? 1 : 0) + " shown at " +
                        std::to_string(r.m_uContinueShown) + " from " + std::to_string(r.m_uContinueFrame) +
                        ", " + std::to_string(r.m_uEnters) + " Enter" +
                        ", status " + std::to_string(rApp.GetGameLib()->m_eGameStatus);
        return true;
    }
    return false;
}

// Every k_DUMP_EVERY_S of the race each side writes its resident table; a few frames after the
// go it asks for a shot of its screen.
void Observe(cVelkorGamePC& rApp, uint32_t uFrame)
{
    sSide& r = *g_pSide;
    cGameLib* pLib = rApp.GetGameLib();
    if (r.m_uEndFrame == 0 && !r.m_bExpectLoss &&
        pLib->GetEngines()->GetTime() >= r.m_dGoTime + k_DUMP_EVERY_S * r.m_uDumps)
        DumpResidents(pLib, "residents" + std::to_string(r.m_uDumps++) + ".txt");
    if (!r.m_bShotAsked && uFrame >= r.m_uGoFrame + k_SHOT_AFTER_GO)
    {
        pLib->GetEngines()->GetGraph()->RequestScreenshot();
        r.m_bShotAsked = true;
    }
}

// Where a car is at this frame's simulation loop, and when: the steady clock is the machine's,
// the same in both processes.
std::string TrackLine(cGameLib* pLib, uint32_t uPlayer)
{
    const cClientSim* pClient = pLib->GetLooper()->GetClientSim();
    const uint32_t uCar = pClient->GetPlayerCarID(int32_t(uPlayer));
    const cResident* pCar = uCar != 0 ? pLib->GetLooper()->GetWorldAccess()->GetResident(uCar) : nullptr;
    if (pCar == nullptr)
        return "";
    const P3d v = pCar->GetMatrix().GetPosition();
    std::ostringstream s;
    s.precision(10);
    s << pLib->GetEngines()->GetDataBank()->GetLocalGameParams().m_iSimLoop << " " << uPlayer << " " << v.x
      << " " << v.y << " " << v.z << " "
      << std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    return s.str();
}

void Track(cGameLib* pLib)
{
    for (uint32_t u = 0; u < 8; ++u)
    {
        const std::string s = TrackLine(pLib, u);
        if (!s.empty())
            g_pSide->m_aTrack.push_back(s);
    }
}

// The host's player stands on the line while the client dies: once the host knows, its
// last-player check aborts the game, and the front end's waiting room comes and answers the Down
// key.
void HostAborts(cVelkorGamePC& rApp, uint32_t uFrame)
{
    sSide& r = *g_pSide;
    const int32_t iPage = played::Page(rApp);
    if (!r.m_bAbortLogged || iPage != 14)
        return;
    if (r.m_uKeyFrame == 0)
    {
        r.m_uKeyFrame = uFrame + 30;
        return;
    }
    if (uFrame == r.m_uKeyFrame)
    {
        r.m_iHighlightBefore = played::Highlighted(rApp);
        played::Tap(rApp, SDL_SCANCODE_DOWN);
        return;
    }
    if (uFrame < r.m_uKeyFrame + 20)
        return;
    r.m_sAborted = "page " + std::to_string(iPage) + " highlight " + std::to_string(r.m_iHighlightBefore) +
                   " -> " + std::to_string(played::Highlighted(rApp)) + " status " +
                   std::to_string(rApp.GetGameLib()->m_eGameStatus);
    WriteResult(nullptr, &rApp);
    PushKey(rApp, SDL_SCANCODE_LALT, true);
    PushKey(rApp, SDL_SCANCODE_F4, true);
    r.m_bAltF4 = true;
}

void OnFrame(cVelkorGamePC& rApp, uint32_t uFrame, void*)
{
    sSide& r = *g_pSide;
    if (r.m_bAltF4)
        return;
    cGameLib* pLib = rApp.GetGameLib();
    cLooper* pLooper = pLib->GetLooper();
    cClientSim* pClient = pLooper->GetClientSim();
    cEngines* pEngines = pLib->GetEngines();
    if (uFrame == 2)
        Focus(rApp);
    if (uFrame > k_MAX_FRAMES)
    {
        WriteResult(r.m_uGoFrame == 0 ? "never started" : "never ended", &rApp);
        r.m_bAltF4 = true;
        PostQuitMessage(3);
        return;
    }
    // Once every racer has its rank (the cars may go with the race's end), a few frames more.
    if (r.m_uEndFrame != 0 && uFrame >= r.m_uEndFrame + k_FRAMES_AFTER_END)
    {
        if (r.m_bHost && !r.m_bExpectLoss && !HostContinues(rApp, uFrame))
            return;
        WriteResult(nullptr, &rApp);
        PushKey(rApp, SDL_SCANCODE_UP, false);
        PushKey(rApp, SDL_SCANCODE_LALT, true);
        PushKey(rApp, SDL_SCANCODE_F4, true);
        r.m_bAltF4 = true;
        return;
    }
    const E_NET_STATUS eNet = pEngines->GetNet()->GetStatus();
    if (r.m_bHost && !r.m_bHosting && eNet == E_NET_STATUS_SERVER)
    {
        r.m_bHosting = true;
        Mark("hosting");
    }
    // The host starts once both players sit in its room.
    cOffgamePC* pPC = pLooper->GetOffgame()->GetPC();
    if (r.m_bHost && !r.m_bStartPressed && pPC != nullptr && pPC->GetMenuState().m_iPage == 22)
    {
        const sGameParams& rParams = pEngines->GetDataBank()->GetLocalGameParams();
        uint32_t uSeated = 0;
        for (const sGamePlayer& rPlayer : rParams.sPlayers)
            uSeated += rPlayer.m_sPlayerInfo.m_bActive ? 1 : 0;
        if (uSeated == 2 && !Exists(r, "hold"))
        {
            PushKey(rApp, SDL_SCANCODE_RETURN, true);
            PushKey(rApp, SDL_SCANCODE_RETURN, false);
            r.m_bStartPressed = true;
            Mark("started");
        }
    }
    const int32_t ePlayer = pClient->GetLocalPlayer(0);
    r.m_iLocal = ePlayer;
    const bool bCar = ePlayer != cClientSim::k_PLAYER_NONE && pClient->GetPlayerCarID(ePlayer) != 0;
    if (bCar && pClient->GetCountDownStep() == 0 && r.m_uGoFrame == 0)
    {
        r.m_uGoFrame = uFrame;
        r.m_dGoTime = pEngines->GetTime();
        Mark("go");
    }
    // Two cars on the same line from the same go finish level; the racing client sets off a
    // second of game time late, so the host's player wins and the client's comes second.
    // A client about to die never sets off: its car stands on the line, so the host's player
    // finishes first whatever the host's copy of the stopped car does until the loss is known.
    const bool bLate = !r.m_bHost && !r.m_bExpectLoss;
    const bool bStays = (!r.m_bHost && r.m_bExpectLoss) || r.m_bAbort;
    if (r.m_uGoFrame != 0 && !r.m_bUpHeld && !bStays &&
        (!bLate || pEngines->GetTime() >= r.m_dGoTime + k_CLIENT_LATE_S))
    {
        PushKey(rApp, SDL_SCANCODE_UP, true);
        r.m_bUpHeld = true;
    }
    // The racing client's machine stalls once mid-race, longer than the loops catch up on, and
    // is busy now and then from there on, as a loaded machine is.
    if (bLate && r.m_uGoFrame != 0 && r.m_uEndFrame == 0 && pEngines->GetTime() >= r.m_dGoTime + k_STALL_AT_S &&
        pEngines->GetTime() >= r.m_dNextHitch)
    {
        const auto tUntil = std::chrono::steady_clock::now() +
                            std::chrono::microseconds(r.m_bStalled ? k_HITCH_US : k_STALL_US);
        while (std::chrono::steady_clock::now() < tUntil)
            usleep(10000);
        r.m_bStalled = true;
        r.m_dNextHitch = pEngines->GetTime() + k_HITCH_EVERY_S;
    }
    // The racing client lets Up go mid-race and presses it again a moment later.
    if (bLate && r.m_bUpHeld && !r.m_bReleased && pEngines->GetTime() >= r.m_dGoTime + k_RELEASE_AT_S)
    {
        PushKey(rApp, SDL_SCANCODE_UP, false);
        r.m_bReleased = true;
    }
    if (bLate && r.m_bReleased && !r.m_bPressedAgain && pEngines->GetTime() >= r.m_dGoTime + k_PRESS_AGAIN_AT_S)
    {
        PushKey(rApp, SDL_SCANCODE_UP, true);
        r.m_bPressedAgain = true;
    }
    // The load is over once the local car stands and the loading screen is gone.
    if (bCar && !r.m_bLoadDumped && !pClient->HasLoadingScreen() && !r.m_bExpectLoss)
    {
        DumpResidents(pLib, "residents_load.txt");
        r.m_bLoadDumped = true;
    }
    if (r.m_uGoFrame == 0)
        return;
    if (r.m_bHost && r.m_bAbort)
    {
        HostAborts(rApp, uFrame);
        return;
    }
    Observe(rApp, uFrame);
    if (r.m_uEndFrame == 0 && !r.m_bExpectLoss)
        Track(pLib);
    if (!r.m_bHost && r.m_bExpectLoss && !r.m_bDrivingWritten && uFrame >= r.m_uGoFrame + k_FRAMES_BEFORE_KILL)
    {
        r.m_bDrivingWritten = true;
        Mark("driving");
    }
    bool bAllRanked = true;
    for (uint32_t u = 0; u < 8; ++u)
    {
        if (pClient->GetPlayerCarID(int32_t(u)) != 0)
            r.m_abRacing[u] = true;
        if (!r.m_abRacing[u])
            continue;
        r.m_aiTeams[u] = pEngines->GetDataBank()->GetLocalGameParams().sPlayers[u].m_sPlayerInfo.m_eTeam.Get();
        // A client that quits after the race while the host goes on is not lost in the race.
        r.m_abLost[u] = r.m_abLost[u] || (r.m_uEndFrame == 0 && (pClient->IsPlayerLost(u) ||
                                          pClient->GetPlayerState(int32_t(u)) == E_PLAYER_STATE_DISCONNECTED));
        const int32_t iRank = pClient->GetRaceRecord(u).m_iFinalRank;
        if (iRank >= 1 && iRank <= 8)
        {
            if (r.m_aiRanks[u] == 9)
                r.m_aFinish[u] = TrackLine(pLib, u);
            r.m_aiRanks[u] = iRank;
            r.m_adTimes[u] = pClient->GetRaceRecord(u).m_tTime;
            // The client dies once the host's own player is through the finish.
            if (r.m_bHost && r.m_bExpectLoss && int32_t(u) == ePlayer && !Exists(r, "finished"))
                Mark("finished");
        }
        else if (!(r.m_bExpectLoss && r.m_abLost[u]))
            bAllRanked = false;
    }
    bool bAnyLost = false;
    for (bool b : r.m_abLost)
        bAnyLost = bAnyLost || b;
    if (r.m_uEndFrame == 0 && bAllRanked && (!r.m_bExpectLoss || !r.m_bHost || bAnyLost))
        r.m_uEndFrame = uFrame;
}


void ExpectSameResidents(const std::filesystem::path& sHostDir, const std::filesystem::path& sClientDir,
                         const std::string& sName);
void ExpectClientSeesTheRace(const std::filesystem::path& sHostDir, const std::filesystem::path& sClientDir);

// A peer that speaks the wire format byte by byte, built here and not by the transport it
// tests: datagrams of messages, its own reliable sequence with the trailer, an acknowledgement of
// every reliable datagram of the host, keep-alive probes. It keeps the game records it is sent.
class cScriptedPeer
{
public:
    static constexpr uint32_t k_ASK_FOR_ID = 4, k_END = 5, k_CHECK_RTT = 6, k_GIVES_ID = 8;
    static constexpr uint32_t k_RELIABLE_DATA = 9, k_ACKS = 10, k_USER = 11, k_PROBE = 2, k_AVAILABLE = 3;
    using tMessage = std::pair<uint32_t, std::vector<uint8_t>>;

    explicit cScriptedPeer(uint16_t uHostPort) : m_uHostPort(uHostPort)
    {
        WSADATA sData;
        WSAStartup(MAKEWORD(2, 2), &sData);
        m_uSocket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        sockaddr_in s = {};
        s.sin_family = AF_INET;
        s.sin_addr.s_addr = inet_addr("127.0.0.1");
        bind(m_uSocket, reinterpret_cast<sockaddr*>(&s), sizeof(s));
        u_long uOn = 1;
        ioctlsocket(m_uSocket, FIONBIO, &uOn);
    }
    ~cScriptedPeer()
    {
        closesocket(m_uSocket);
        WSACleanup();
    }
    cScriptedPeer(const cScriptedPeer&) = delete;
    cScriptedPeer& operator=(const cScriptedPeer&) = delete;

    // One datagram: u16 A, u32 control (S, closed, tag 0x765, count, flags), then the messages.
    void Send(const std::vector<tMessage>& aMessages, bool bReliable)
    {
        std::vector<uint8_t> a(6, 0);
        std::vector<tMessage> aAll = aMessages;
        if (bReliable)
        {
            std::vector<uint8_t> aTrailer(12, 0);
            Put32(aTrailer, 0, 0xBAADBEEFu);
            Put32(aTrailer, 4, ++m_uSequence);
            aAll.push_back({k_RELIABLE_DATA, aTrailer});
        }
        for (const tMessage& r : aAll)
        {
            const uint32_t uSize = uint32_t(r.second.size()) + 2;
            const uint32_t uHeader = uSize | (r.first << 11) | (bReliable ? 0x8000u : 0u);
            a.push_back(uint8_t(uHeader));
            a.push_back(uint8_t(uHeader >> 8));
            a.insert(a.end(), r.second.begin(), r.second.end());
        }
        const uint32_t uA = uint32_t(a.size()) - 2;
        const uint32_t uControl = 2u | (bReliable ? 0x800u : 0u) | (0x765u << 12) |
                                  (uint32_t(aAll.size()) << 23) | ((bReliable ? 1u : 0u) << 30);
        a[0] = uint8_t(uA);
        a[1] = uint8_t(uA >> 8);
        std::vector<uint8_t> aControl(4);
        Put32(aControl, 0, uControl);
        std::copy(aControl.begin(), aControl.end(), a.begin() + 2);
        sockaddr_in sHost = {};
        sHost.sin_family = AF_INET;
        sHost.sin_port = htons(m_uHostPort);
        sHost.sin_addr.s_addr = inet_addr("127.0.0.1");
        sendto(m_uSocket, reinterpret_cast<const char*>(a.data()), int(a.size()), 0,
               reinterpret_cast<sockaddr*>(&sHost), sizeof(sHost));
    }
    template <typename T> void SendRecord(const T& rRecord, bool bReliable)
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&rRecord);
        Send({{k_USER, std::vector<uint8_t>(p, p + sizeof(T))}}, bReliable);
    }
    void AskForID() { Send({{k_ASK_FOR_ID, {}}}, false); }
    // Reads everything that came: the id, the host's end, probe answers, records; acknowledges.
    void Pump()
    {
        uint8_t aBytes[2048];
        sockaddr_in sFrom = {};
        int iLength = sizeof(sFrom);
        int iGot;
        while ((iGot = recvfrom(m_uSocket, reinterpret_cast<char*>(aBytes), sizeof(aBytes), 0,
                                reinterpret_cast<sockaddr*>(&sFrom), &iLength)) > 0)
        {
            Read(aBytes, uint32_t(iGot));
            iLength = sizeof(sFrom);
        }
        const auto tNow = std::chrono::steady_clock::now();
        if (m_bKeepAlive && m_iID > 0 && tNow - m_tLastProbe > std::chrono::milliseconds(500))
        {
            m_tLastProbe = tNow;
            std::vector<uint8_t> aProbe(8, 0);
            Put32(aProbe, 0, m_uProbes++);
            Send({{k_CHECK_RTT, aProbe}}, false);
        }
    }
    bool Saw(const char* pText) const
    {
        const std::string sText = pText;
        for (const std::vector<uint8_t>& a : m_aRecords)
            if (std::search(a.begin(), a.end(), sText.begin(), sText.end()) != a.end())
                return true;
        return false;
    }

    int32_t m_iID = 0;
    bool m_bEnded = false;          // the host sent EndOfConnection
    bool m_bKeepAlive = true;
    uint32_t m_uAnswers = 0;        // ConnectionAvailable answers
    uint32_t m_uLastAcked = 0;      // the host's last reliable sequence
    std::vector<std::vector<uint8_t>> m_aRecords;

private:
    static void Put32(std::vector<uint8_t>& a, size_t uAt, uint32_t u)
    {
        for (size_t i = 0; i < 4; ++i)
            a[uAt + i] = uint8_t(u >> (8 * i));
    }
    static uint32_t Get32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
    void Read(const uint8_t* p, uint32_t uLength)
    {
        const bool bReliable = (p[5] >> 6) == 1;
        for (uint32_t uAt = 6; uAt + 2 <= uLength;)
        {
            const uint32_t uHeader = p[uAt] | (p[uAt + 1] << 8);
            const uint32_t uSize = uHeader & 0x7FF, uId = (uHeader >> 11) & 0xF;
            if (uSize < 2 || uAt + uSize > uLength)
                break;
            const uint8_t* pPayload = p + uAt + 2;
            if (uId == k_GIVES_ID && m_iID == 0)
                m_iID = int32_t(Get32(pPayload));
            else if (uId == k_END)
                m_bEnded = true;
            else if (uId == k_AVAILABLE)
                ++m_uAnswers;
            else if (uId == k_USER)
                m_aRecords.emplace_back(pPayload, pPayload + uSize - 2);
            uAt += uSize;
        }
        if (bReliable && uLength >= 20)
        {
            m_uLastAcked = Get32(p + uLength - 8);
            std::vector<uint8_t> aAck(9, 0);
            aAck[0] = 1;
            Put32(aAck, 1, m_uLastAcked);
            Send({{k_ACKS, aAck}}, false);
        }
    }

    SOCKET m_uSocket;
    uint16_t m_uHostPort;
    uint32_t m_uSequence = 0;
    uint32_t m_uProbes = 0;
    std::chrono::steady_clock::time_point m_tLastProbe;
};

class cPlayedNetRaceTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(played::PrepareNetworkRun(m_uPort)); }

    // Writes the side's options (its window, the host's port or the relay's) and runs it in a
    // child process; returns the child's id.
    pid_t Launch(const char* pName, const char* pCommandLine, bool bHost, bool bExpectLoss, uint16_t uPort)
    {
        const std::filesystem::path sDir = m_tDir.GetPath() / pName;
        std::filesystem::create_directories(sDir / "user/Nimbrost/Quorvel/Save/Settings");
        std::ifstream tDefault("Data/Default/Settings/Options.ini");
        std::stringstream sText;
        sText << tDefault.rdbuf();
        std::string sOptions = sText.str();
        sOptions.replace(sOptions.find("WindowWidth=1024"), 16, "WindowWidth=800");
        sOptions.replace(sOptions.find("WindowHeight=768"), 16, "WindowHeight=600");
        sOptions.replace(sOptions.find("Port=3404"), 9, "Port=" + std::to_string(uPort));
        std::ofstream(sDir / "user/Nimbrost/Quorvel/Save/Settings/Options.ini") << sOptions;
        std::fflush(nullptr);
        const pid_t iChild = fork();
        if (iChild != 0)
            return iChild;
        // The child: never back into the test runner.
        const pid_t iDisplay = played::StartOwnDisplay(1280, 1024);
        int iCode = 100;
        if (iDisplay > 0)
        {
            setenv("XDG_DATA_HOME", (sDir / "user").c_str(), 1);
            std::filesystem::create_directories(sDir / "runtime"); // the side's own lock folder
            setenv("XDG_RUNTIME_DIR", (sDir / "runtime").c_str(), 1);
            setenv("TMPDIR", (sDir / "runtime").c_str(), 1);
            setenv("QUORVEL_MSGBOX", "fail", 1);
            std::string sExpected = played::k_SECOND_INSTANCE_BOX;
            if (bHost && m_bAbort)
            {
                // The host's player is told why its game ends; what the box showed is kept.
                sExpected += "|You are the last online";
                const int iBoxes = open((sDir / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (iBoxes >= 0)
                {
                    dup2(iBoxes, STDERR_FILENO);
                    close(iBoxes);
                }
            }
            setenv("QUORVEL_MSGBOX_EXPECT", sExpected.c_str(), 1);
            sSide tSide;
            tSide.m_bHost = bHost;
            tSide.m_bExpectLoss = bExpectLoss;
            tSide.m_bAbort = m_bAbort;
            tSide.m_sDir = sDir;
            g_pSide = &tSide;
            sRunHooks sHooks;
            sHooks.m_pfnPassStarted = OnPassStarted;
            sHooks.m_pfnFrame = OnFrame;
            iCode = RunRestartLoop(reinterpret_cast<HINSTANCE__*>(0x400000), pCommandLine, &sHooks);
            if (!tSide.m_bAltF4)
                WriteResult("ended early");
            kill(iDisplay, SIGTERM);
            waitpid(iDisplay, nullptr, 0);
        }
        _exit(iCode);
    }
    bool Exists(const char* pSide, const char* pMark) const
    {
        return std::filesystem::exists(m_tDir.GetPath() / pSide / pMark);
    }
    std::string Result(const char* pSide, const char* pFile = "result.txt") const
    {
        std::ifstream tIn(m_tDir.GetPath() / pSide / pFile);
        std::stringstream s;
        s << tIn.rdbuf();
        return s.str();
    }
    // Runs both sides to their ends; the relay, when there is one, is pumped meanwhile. With
    // bKill the client is killed mid-race, once the host's player has finished. fnEach runs at every turn of the
    // wait; the client starts once the host hosts and fnClientMayStart (when given) agrees.
    void Race(cUdpRelay* pRelay, bool bKill, const std::function<void()>& fnEach = nullptr,
              const std::function<bool()>& fnClientMayStart = nullptr)
    {
        const auto tStart = std::chrono::steady_clock::now();
        const auto Late = [&tStart, this]()
        { return std::chrono::steady_clock::now() - tStart > std::chrono::seconds(k_WALL_LIMIT_S + m_iExtraWallS); };
        const uint16_t uClientPort = pRelay != nullptr ? pRelay->GetPort() : m_uPort;
        pid_t iHost = Launch("host", "-server:FrBistroSprint", true, bKill, m_uPort);
        pid_t iClient = -1;
        int iHostStatus = -1, iClientStatus = -1;
        while (iHost > 0 || iClient > 0)
        {
            if (pRelay != nullptr)
                pRelay->Pump();
            if (fnEach)
                fnEach();
            if (iClient < 0 && iClientStatus < 0 && Exists("host", "hosting") &&
                (!fnClientMayStart || fnClientMayStart()))
                iClient = Launch("client", "-client:127.0.0.1", false, bKill, uClientPort);
            if (bKill && iClient > 0 && Exists("client", "driving") && (m_bAbort || Exists("host", "finished")))
            {
                kill(iClient, SIGKILL);
                bKill = false;
            }
            if (iHost > 0 && waitpid(iHost, &iHostStatus, WNOHANG) == iHost)
                iHost = -1;
            if (iClient > 0 && waitpid(iClient, &iClientStatus, WNOHANG) == iClient)
                iClient = -1;
            if (iHost < 0 && iClient < 0 && iClientStatus < 0)
                iClientStatus = 0; // the host ended before a client came
            if (Late())
            {
                ADD_FAILURE() << "the race hung; host: " << Result("host") << " client: " << Result("client");
                for (pid_t i : {iHost, iClient})
                    if (i > 0)
                    {
                        kill(i, SIGKILL);
                        waitpid(i, nullptr, 0);
                    }
                break;
            }
            usleep(500);
        }
        m_iHostStatus = iHostStatus;
        m_iClientStatus = iClientStatus;
    }

    // Both sides' resident tables at the end of the load, at the go and through the race, their
    // shots, and the host's Continue after the result table.
    void ExpectSameWorld()
    {
        const std::filesystem::path sHost = m_tDir.GetPath() / "host";
        const std::filesystem::path sClient = m_tDir.GetPath() / "client";
        ExpectSameResidents(sHost, sClient, "residents_load.txt");
        uint32_t uDumps = 0;
        while (std::filesystem::exists(sHost / ("residents" + std::to_string(uDumps) + ".txt")) &&
               std::filesystem::exists(sClient / ("residents" + std::to_string(uDumps) + ".txt")))
            ExpectSameResidents(sHost, sClient, "residents" + std::to_string(uDumps++) + ".txt");
        EXPECT_GE(uDumps, 2u) << "tables at the go and during the race";
        ExpectClientSeesTheRace(sHost, sClient);
        const std::string sResult = Result("host");
        int32_t iPage = -1, iBefore = -2, iAfter = -2;
        const size_t uAt = sResult.find("continue page ");
        ASSERT_NE(uAt, std::string::npos) << sResult;
        EXPECT_EQ(std::sscanf(sResult.c_str() + uAt, "continue page %d highlight %d -> %d", &iPage, &iBefore, &iAfter),
                  3)
            << sResult;
        EXPECT_EQ(iPage, 14) << "Continue leads the host back to its waiting room\n" << sResult;
        EXPECT_NE(iAfter, iBefore) << "the page answers the Down key\n" << sResult;
    }

    cTestTempDir m_tDir;
    int m_iExtraWallS = 0; // a test that spends time before the client comes
    bool m_bAbort = false; // the client dies while the host's player still races
    uint16_t m_uPort = 0;
    int m_iHostStatus = -1;
    int m_iClientStatus = -1;
};

// "player 0 rank 1 lost 0" lines of a side, by player.
std::map<uint32_t, std::pair<int32_t, int32_t>> Ranks(const std::string& sResult)
{
    std::map<uint32_t, std::pair<int32_t, int32_t>> a;
    std::istringstream tIn(sResult);
    std::string sWord;
    while (tIn >> sWord)
    {
        if (sWord != "player")
            continue;
        uint32_t u = 0;
        int32_t iRank = 0, iLost = 0;
        std::string s1, s2;
        tIn >> u >> s1 >> iRank >> s2 >> iLost;
        a[u] = {iRank, iLost};
    }
    return a;
}

struct sResidentLine
{
    int32_t m_iKind = 0;
    P3d m_vPosition;
};
using tResidents = std::map<uint32_t, sResidentLine>;

tResidents ReadResidents(const std::filesystem::path& sPath)
{
    tResidents a;
    std::ifstream tIn(sPath);
    uint32_t uID = 0;
    sResidentLine s;
    while (tIn >> uID >> s.m_iKind >> s.m_vPosition.x >> s.m_vPosition.y >> s.m_vPosition.z)
        a[uID] = s;
    return a;
}

float Distance(const P3d& a, const P3d& b)
{
    const P3d d(a.x - b.x, a.y - b.y, a.z - b.z);
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// Both sides' tables of the same moment of the race: the same residents of the same kinds; a
// resident that has not moved on the host since the go lies where the host has it, a car (still
// settling on its wheels at the go) or a moving resident
// within the distance a car at full speed covers in the second a lossy link may lag.
constexpr float k_STILL_TOLERANCE = 0.05f;
constexpr float k_MOVING_TOLERANCE = 30.0f;
void ExpectSameResidents(const std::filesystem::path& sHostDir, const std::filesystem::path& sClientDir,
                         const std::string& sName)
{
    const tResidents aHost = ReadResidents(sHostDir / sName);
    const tResidents aClient = ReadResidents(sClientDir / sName);
    const tResidents aHostAtGo = ReadResidents(sHostDir / "residents0.txt");
    ASSERT_FALSE(aHost.empty()) << sName;
    std::string sDiffers;
    for (const auto& [uID, rHost] : aHost)
    {
        const auto it = aClient.find(uID);
        if (it == aClient.end())
        {
            sDiffers += " missing " + std::to_string(uID);
            continue;
        }
        if (it->second.m_iKind != rHost.m_iKind)
            sDiffers += " kind of " + std::to_string(uID);
        const auto itGo = aHostAtGo.find(uID);
        const bool bStill = rHost.m_iKind != E_RESIDENT_CAR && itGo != aHostAtGo.end() &&
                            Distance(itGo->second.m_vPosition, rHost.m_vPosition) < k_STILL_TOLERANCE;
        if (Distance(it->second.m_vPosition, rHost.m_vPosition) > (bStill ? k_STILL_TOLERANCE : k_MOVING_TOLERANCE))
        {
            std::ostringstream tPlace;
            tPlace << " place of " << uID << " (kind " << rHost.m_iKind << ": "
                   << rHost.m_vPosition.x << "," << rHost.m_vPosition.y << "," << rHost.m_vPosition.z << " vs "
                   << it->second.m_vPosition.x << "," << it->second.m_vPosition.y << ","
                   << it->second.m_vPosition.z << ")";
            sDiffers += tPlace.str();
        }
    }
    for (const auto& [uID, rClient] : aClient)
        if (aHost.count(uID) == 0)
            sDiffers += " extra " + std::to_string(uID);
    EXPECT_EQ(sDiffers, "") << sName << " (" << sHostDir << "): " << aHost.size() << " residents on the host, " << aClient.size()
                            << " on the client";
}

// The shot a side took after the go, kept beside the test for a person to look at.
sTestImage RaceShot(const std::filesystem::path& sDir, const char* pKeep)
{
    const std::filesystem::path sShot = played::ShotFile(sDir / "user");
    if (sShot.empty())
        return {};
    std::error_code tError;
    std::filesystem::copy_file(sShot, std::filesystem::path(::testing::TempDir()) / pKeep,
                               std::filesystem::copy_options::overwrite_existing, tError);
    return AverageBlocks(ReadTestBmp(sShot), 16);
}

// Share of blocks that are not black, and the mean level per channel.
void Measure(const sTestImage& r, double& rLit, double aMean[3])
{
    const uint32_t uPixels = r.m_uWidth * r.m_uHeight;
    uint32_t uLit = 0;
    aMean[0] = aMean[1] = aMean[2] = 0.0;
    for (uint32_t u = 0; u < uPixels; ++u)
    {
        const uint8_t* p = &r.m_aRgba[u * 4];
        uLit += (p[0] > 24 || p[1] > 24 || p[2] > 24) ? 1 : 0;
        for (uint32_t c = 0; c < 3; ++c)
            aMean[c] += p[c] / static_cast<double>(uPixels);
    }
    rLit = uPixels != 0 ? static_cast<double>(uLit) / uPixels : 0.0;
}

// The client's screen shows the level and the cars as the host's does: both look at their own car
// on the same start line a few frames after the go, so the two shots are alike, not equal.
void ExpectClientSeesTheRace(const std::filesystem::path& sHostDir, const std::filesystem::path& sClientDir)
{
    const sTestImage tHost = RaceShot(sHostDir, "playednetrace_host.bmp");
    const sTestImage tClient = RaceShot(sClientDir, "playednetrace_client.bmp");
    ASSERT_GT(tHost.m_uWidth, 0u) << "the host took its shot";
    ASSERT_GT(tClient.m_uWidth, 0u) << "the client took its shot";
    double dHostLit = 0.0, dClientLit = 0.0, aHost[3], aClient[3];
    Measure(tHost, dHostLit, aHost);
    Measure(tClient, dClientLit, aClient);
    EXPECT_GT(dClientLit, 0.8) << "the client's screen is drawn";
    EXPECT_NEAR(dClientLit, dHostLit, 0.1);
    for (uint32_t c = 0; c < 3; ++c)
        EXPECT_NEAR(aClient[c], aHost[c], 30.0) << "channel " << c;
}

struct sTrackPoint
{
    P3d m_vPosition;
    double m_dSeconds = 0.0;
};

sTrackPoint ReadTrackLine(std::istream& rIn, uint32_t& rPlayer)
{
    sTrackPoint s;
    int32_t iLoop = 0;
    rIn >> iLoop >> rPlayer >> s.m_vPosition.x >> s.m_vPosition.y >> s.m_vPosition.z >> s.m_dSeconds;
    return s;
}

// The host's copy of the client's car crosses the finish when the client's own car does: the
// host's place of that car at the frame its rank came is looked for on the client's own track
// (the first pass within 3 m), and the two moments are compared on the machine's clock.
void ExpectHostSeesTheClientFinish(const std::filesystem::path& sHostDir, const std::filesystem::path& sClientDir,
                                   const std::string& sHost, const std::string& sClient)
{
    int32_t iClientPlayer = -1;
    const size_t uLocal = sClient.find("\nlocal ");
    ASSERT_NE(uLocal, std::string::npos) << sClient;
    iClientPlayer = std::atoi(sClient.c_str() + uLocal + 7);
    std::istringstream tHost(sHost);
    sTrackPoint sFinish;
    bool bFinish = false;
    for (std::string sLine; std::getline(tHost, sLine);)
    {
        if (sLine.rfind("finish ", 0) != 0)
            continue;
        std::istringstream tLine(sLine.substr(7));
        uint32_t uPlayer = 9;
        const sTrackPoint s = ReadTrackLine(tLine, uPlayer);
        if (int32_t(uPlayer) == iClientPlayer)
        {
            sFinish = s;
            bFinish = true;
        }
    }
    ASSERT_TRUE(bFinish) << "the host saw the client's player finish\n" << sHost;
    std::ifstream tTrack(sClientDir / "track.txt");
    std::vector<sTrackPoint> aOwn;
    for (std::string sLine; std::getline(tTrack, sLine);)
    {
        std::istringstream tLine(sLine);
        uint32_t uPlayer = 9;
        const sTrackPoint s = ReadTrackLine(tLine, uPlayer);
        if (int32_t(uPlayer) == iClientPlayer)
            aOwn.push_back(s);
    }
    double dCrossed = -1.0;
    for (size_t i = 1; i < aOwn.size() && dCrossed < 0.0; ++i)
    {
        const P3d& a = aOwn[i - 1].m_vPosition;
        const P3d& b = aOwn[i].m_vPosition;
        const P3d vAB(b.x - a.x, b.y - a.y, b.z - a.z), vAF(sFinish.m_vPosition.x - a.x,
                                                             sFinish.m_vPosition.y - a.y,
                                                             sFinish.m_vPosition.z - a.z);
        const float fLength2 = vAB.x * vAB.x + vAB.y * vAB.y + vAB.z * vAB.z;
        const float t = fLength2 > 0.0f ? std::clamp((vAF.x * vAB.x + vAF.y * vAB.y + vAF.z * vAB.z) / fLength2,
                                                     0.0f, 1.0f)
                                        : 0.0f;
        const P3d vAt(a.x + vAB.x * t, a.y + vAB.y * t, a.z + vAB.z * t);
        if (t > 0.0f && t < 1.0f && Distance(vAt, sFinish.m_vPosition) < 3.0f)
            dCrossed = aOwn[i - 1].m_dSeconds + (aOwn[i].m_dSeconds - aOwn[i - 1].m_dSeconds) * t;
    }
    ASSERT_GE(dCrossed, 0.0) << "the client's own car passed where the host had it at its finish ("
                             << sFinish.m_vPosition.x << "," << sFinish.m_vPosition.y << ","
                             << sFinish.m_vPosition.z << ")\n" << sHost << sClient;

    EXPECT_NEAR(sFinish.m_dSeconds, dCrossed, k_FINISH_TOLERANCE_S)
        << "the host's copy crosses the finish " << sFinish.m_dSeconds - dCrossed
        << " s after the client's own car\n" << sHost << sClient;
}

void ExpectSameFinish(const std::string& sHost, const std::string& sClient)
{
    const auto aHost = Ranks(sHost);
    const auto aClient = Ranks(sClient);
    ASSERT_EQ(aHost.size(), 2u) << "two players raced on the host:\n" << sHost;
    EXPECT_EQ(aHost, aClient) << "host:\n" << sHost << "client:\n" << sClient;
    // Each player races for a team of its own: the host's player, first away, wins; the
    // client's player, a second late, stalled and off the throttle for a while, is second.
    EXPECT_EQ(aHost.at(0).first, 1) << sHost;
    EXPECT_EQ(aHost.at(1).first, 2) << sHost;
    for (const auto& r : aHost)
        EXPECT_EQ(r.second.second, 0) << "nobody was lost\n" << sHost;
    EXPECT_EQ(sHost.find("assert"), std::string::npos) << sHost;
    EXPECT_EQ(sClient.find("assert"), std::string::npos) << sClient;
}
} // namespace

TEST_F(cPlayedNetRaceTest, HostAndClientMeetInTheWaitingRoomAndFinishWithTheSamePositions)
{
    Race(nullptr, false);
    EXPECT_TRUE(WIFEXITED(m_iHostStatus) && WEXITSTATUS(m_iHostStatus) == 0) << Result("host");
    EXPECT_TRUE(WIFEXITED(m_iClientStatus) && WEXITSTATUS(m_iClientStatus) == 0) << Result("client");
    ExpectSameFinish(Result("host"), Result("client"));
    ExpectHostSeesTheClientFinish(m_tDir.GetPath() / "host", m_tDir.GetPath() / "client", Result("host"),
                                  Result("client"));
    ExpectSameWorld();
}

TEST_F(cPlayedNetRaceTest, ThroughALossyRelayBothFinishWithTheSamePositions)
{
    cUdpRelay tRelay(m_uPort, 4321);
    Race(&tRelay, false);
    EXPECT_TRUE(WIFEXITED(m_iHostStatus) && WEXITSTATUS(m_iHostStatus) == 0) << Result("host");
    EXPECT_TRUE(WIFEXITED(m_iClientStatus) && WEXITSTATUS(m_iClientStatus) == 0) << Result("client");
    ExpectSameFinish(Result("host"), Result("client"));
    ExpectHostSeesTheClientFinish(m_tDir.GetPath() / "host", m_tDir.GetPath() / "client", Result("host"),
                                  Result("client"));
    ExpectSameWorld();
    EXPECT_GT(tRelay.m_uDropped, 0u);
    EXPECT_GT(tRelay.m_uDuplicated, 0u);
    EXPECT_GT(tRelay.m_uReordered, 0u);
}

// The client sees the go, stays on the line and is killed once the host's player has finished:
// the host drops the silent workstation within the transport's silence limit, counts its player
// out, and closes the race for the humans: the result table lists both players, the host's
// first and the lost one unranked, and the continue button comes.
TEST_F(cPlayedNetRaceTest, TheHostFinishesItsRaceWhenTheClientDiesMidRace)
{
    Race(nullptr, true);
    EXPECT_TRUE(WIFSIGNALED(m_iClientStatus) && WTERMSIG(m_iClientStatus) == SIGKILL) << "the client was killed";
    EXPECT_TRUE(WIFEXITED(m_iHostStatus) && WEXITSTATUS(m_iHostStatus) == 0) << Result("host");
    const std::string sHost = Result("host");
    const auto aHost = Ranks(sHost);
    ASSERT_EQ(aHost.size(), 2u) << sHost;
    uint32_t uLost = 0;
    for (const auto& r : aHost)
        uLost += r.second.second != 0 ? 1 : 0;
    EXPECT_EQ(aHost.at(0).first, 1) << "the host's player finishes first\n" << sHost;
    EXPECT_EQ(aHost.at(0).second, 0) << sHost;
    EXPECT_EQ(uLost, 1u) << sHost;
    std::istringstream tIn(sHost);
    std::vector<int32_t> aiTable;
    for (std::string sLine; std::getline(tIn, sLine);)
        if (sLine.rfind("table ", 0) == 0)
            aiTable.push_back(std::atoi(sLine.substr(sLine.rfind(' ') + 1).c_str()));
    EXPECT_EQ(aiTable, (std::vector<int32_t>{1, 9})) << "the result table lists every player\n" << sHost;
    EXPECT_NE(sHost.find("continue shown 1"), std::string::npos) << sHost;
    EXPECT_EQ(sHost.find("assert"), std::string::npos) << sHost;
}

// The client dies a moment after the go while the host's player still stands on the line: once
// the transport's silence limit tells the host, only one player is left in its race, so it
// aborts the game ("Only one player left : aborting game"), tells its player so in a box, and
// its waiting room comes back and answers keys.
TEST_F(cPlayedNetRaceTest, TheHostAbortsTheRaceWhenTheClientDiesBeforeItsPlayerFinishes)
{
    m_bAbort = true;
    Race(nullptr, true);
    EXPECT_TRUE(WIFSIGNALED(m_iClientStatus) && WTERMSIG(m_iClientStatus) == SIGKILL) << "the client was killed";
    EXPECT_TRUE(WIFEXITED(m_iHostStatus) && WEXITSTATUS(m_iHostStatus) == 0) << Result("host");
    const std::string sHost = Result("host");
    int32_t iPage = -1, iBefore = -2, iAfter = -2, iStatus = -1;
    const size_t uAt = sHost.find("aborted page ");
    ASSERT_NE(uAt, std::string::npos) << sHost;
    EXPECT_EQ(std::sscanf(sHost.c_str() + uAt, "aborted page %d highlight %d -> %d status %d", &iPage, &iBefore,
                          &iAfter, &iStatus),
              4)
        << sHost;
    EXPECT_EQ(iPage, 14) << sHost;
    EXPECT_NE(iAfter, iBefore) << "the waiting room answers the Down key\n" << sHost;
    EXPECT_EQ(iStatus, E_GAMESTATUS_OFFGAME) << sHost;
    EXPECT_EQ(sHost.find("assert"), std::string::npos) << sHost;
    const std::string sBoxes = Result("host", "stderr.txt");
    const std::string sBox = "[msgbox] Multiplayer\nYou are the last online player, the game has been aborted.\n"
                             "[msgbox] -> OK\n";
    const size_t uBox = sBoxes.find(sBox);
    ASSERT_NE(uBox, std::string::npos) << "the host's player read why the game ended\n" << sBoxes;
    EXPECT_EQ(sBoxes.find("[msgbox]", uBox + sBox.size()), std::string::npos) << "one box\n" << sBoxes;
}

namespace
{
// The records of one type the peer was sent, newest last.
std::vector<const std::vector<uint8_t>*> RecordsOf(const cScriptedPeer& rPeer, uint32_t uType)
{
    std::vector<const std::vector<uint8_t>*> a;
    for (const std::vector<uint8_t>& r : rPeer.m_aRecords)
        if (r.size() >= 8 && (r[0] & 0x7Fu) == uType)
            a.push_back(&r);
    return a;
}

// The host's current game parameters as its last order 62 to the peer carried them.
sRequestGameParams LastParams(const cScriptedPeer& rPeer)
{
    sGameParams sParams;
    const auto a = RecordsOf(rPeer, 62);
    if (!a.empty() && a.back()->size() >= 8 + sizeof(sGameParams))
        std::memcpy(static_cast<void*>(&sParams), a.back()->data() + 8, sizeof(sGameParams));
    return sRequestGameParams(sParams);
}

bool Has(const std::string& sText, const std::string& sPart)
{
    return sText.find(sPart) != std::string::npos;
}
} // namespace

// A scripted peer on loopback speaks the wire format to the host ("-server:FrBistroSprint")
// while a well-behaved client joins it and races: each row names an attack and what the host
// must do; the control row is the client's race, served throughout.
TEST_F(cPlayedNetRaceTest, AHostilePeerTakesNothingFromTheHostWhileAClientJoinsAndRaces)
{
    using tClock = std::chrono::steady_clock;
    const std::filesystem::path sHost = m_tDir.GetPath() / "host";
    std::filesystem::create_directories(sHost);
    std::ofstream(sHost / "hold") << "1\n"; // the host starts only once the client sits
    cScriptedPeer tPeer(m_uPort), tProber(m_uPort), tLate(m_uPort);
    std::vector<std::unique_ptr<cScriptedPeer>> aIdle;
    int iStep = 0;
    auto tStep = tClock::now();
    auto tIdleSince = tStep;
    int32_t iSeat = -1;
    size_t uRecordsAtBareEnd = 0;
    double dIdleClosedAfter = -1.0;
    bool bLateGotNoID = false;
    const auto Next = [&]() {
        ++iStep;
        tStep = tClock::now();
    };
    const auto Since = [&](double dSeconds) { return tClock::now() - tStep > std::chrono::duration<double>(dSeconds); };
    auto tAsked = tStep;
    const auto AskDue = [&]() { // asks go every 100 ms, not at every turn
        if (tClock::now() - tAsked < std::chrono::milliseconds(100))
            return false;
        tAsked = tClock::now();
        return true;
    };
    const auto Each = [&]() {
        for (cScriptedPeer* p : {&tPeer, &tProber, &tLate})
            p->Pump();
        for (auto& rp : aIdle)
        {
            rp->Pump();
            rp->m_bKeepAlive = !rp->m_bEnded;
        }
        const int32_t iMe = tPeer.m_iID;
        switch (iStep)
        {
        case 0: // row 6: one datagram of 127 probes; then the peer connects
            if (!Exists("host", "hosting"))
                return;
            tProber.Send(std::vector<cScriptedPeer::tMessage>(127, {cScriptedPeer::k_PROBE, {}}), false);
            Next();
            return;
        case 1:
            if (iMe == 0 && AskDue())
                tPeer.AskForID();
            if (iMe != 0)
            {
                sRequestJoin sJoin;
                sJoin.m_iWorkstation = iMe;
                tPeer.SendRecord(sJoin, true);
                sRequestPlayerInfo sSeat; // row 1: the host's own seat
                sSeat.m_iWorkstation = iMe;
                sSeat.m_iSlot = 0;
                sSeat.m_sPlayerInfo.m_sName.AssignText("Mallory");
                tPeer.SendRecord(sSeat, true);
                sSeat.m_iSlot = E_PLAYERS::E_PLAYER_NONE; // then any free one
                sSeat.m_sPlayerInfo.m_sName.AssignText("Peer");
                tPeer.SendRecord(sSeat, true);
                Next();
            }
            return;
        case 2: // the peer learns its seat from order 57
            for (const auto* p : RecordsOf(tPeer, 57))
                if (p->size() >= 20 && int32_t(p->at(8) | p->at(9) << 8) == iMe)
                    iSeat = int32_t(p->at(16));
            if (iSeat < 0)
                return;
            {
                tPeer.SendRecord(sRequestCarAnalog(uint8_t(iSeat), 2000000000, 0, 0), true); // row 3
                sRequestSetPlayerInfo sRename; // row 4: a record in an unreliable datagram
                sRename.m_iPlayer = iSeat;
                sRename.m_sPlayerInfo.m_sName.AssignText("Mallory");
                tPeer.SendRecord(sRename, false);
                sRequestGameParams sParams = LastParams(tPeer); // row 2
                sParams.m_sGameParams.sPlayers[0].m_sPlayerInfo.m_sName.AssignText("Mallory");
                sParams.m_sGameParams.m_sRaceParams.m_iRaceStyle = 999;
                for (sGamePlayer& r : sParams.m_sGameParams.sPlayers)
                    r.m_sPlayerInfo.eCar = E_CARS(9999);
                tPeer.SendRecord(sParams, true);
                tPeer.SendRecord(sRequestGameStatus(iMe, 3), true);
                tPeer.SendRecord(sRequest45(), true);
                tPeer.SendRecord(sRequestGameReset(0), true);
                tPeer.Send({{cScriptedPeer::k_END, {}}}, false); // row 4: an end that proves nothing
                uRecordsAtBareEnd = tPeer.m_aRecords.size();
                tPeer.SendRecord(sRequestRemovePlayer(uint8_t(iSeat)), true); // and it leaves its seat
                Next();
            }
            return;
        case 3: // row 5: six idle connections take every id left
            if (!Since(1.0))
                return;
            while (aIdle.size() < 6)
                aIdle.push_back(std::make_unique<cScriptedPeer>(m_uPort));
            if (AskDue())
                for (auto& rp : aIdle)
                    if (rp->m_iID == 0)
                        rp->AskForID();
            if (std::all_of(aIdle.begin(), aIdle.end(), [](const auto& rp) { return rp->m_iID != 0; }))
            {
                tIdleSince = tClock::now();
                Next();
            }
            else if (Since(12.0))
                Next(); // the rows below say what was missing
            return;
        case 4: // a newcomer gets no id while they hold them all
            if (Since(0.2) && !Since(2.0) && tLate.m_iID == 0 && AskDue())
                tLate.AskForID();
            if (Since(2.5))
            {
                bLateGotNoID = tLate.m_iID == 0;
                Next();
            }
            return;
        case 5: // until the host closes them; then the client comes
            if (std::all_of(aIdle.begin(), aIdle.end(), [](const auto& rp) { return rp->m_bEnded; }) || Since(40.0))
            {
                dIdleClosedAfter = std::chrono::duration<double>(tClock::now() - tIdleSince).count();
                std::filesystem::remove(sHost / "hold");
                Next();
            }
            return;
        case 6: // mid-race, the seatless peer asks for what only the host decides
            if (!Exists("host", "go"))
                return;
            {
                tPeer.SendRecord(sRequestGameStatus(iMe, 1), true);
                sRequestGameParams sParams = LastParams(tPeer);
                sParams.m_sGameParams.m_sRaceParams.m_iRaceStyle = 999;
                tPeer.SendRecord(sParams, true);
                tPeer.SendRecord(sRequestGameReset(0), true);
                tPeer.SendRecord(sRequest45(), true);
                Next();
            }
            return;
        default:
            return;
        }
    };
    m_iExtraWallS = 60;
    Race(nullptr, false, Each, [&]() { return iStep >= 6; });

    const std::string sHostResult = Result("host"), sClient = Result("client");
    const std::string sMe = "workstation " + std::to_string(tPeer.m_iID);
    bool bLock = false;
    for (const auto& r : std::filesystem::directory_iterator(sHost / "runtime"))
        bLock = bLock || r.path().filename().string().rfind("quorvel-", 0) == 0;
    struct sRow
    {
        const char* m_pCase;
        const char* m_pHostMust;
        bool m_bDone;
    };
    const sRow aRows[] = {
        {"control: a client joins and races", "serve it throughout: both finish, host first",
         WIFEXITED(m_iClientStatus) && WEXITSTATUS(m_iClientStatus) == 0 && Ranks(sClient).size() == 2},
        {"1: a join naming the host's seat", "refuse it; the host keeps its seat and name",
         Has(sHostResult, "refused: slot 0 is held by workstation 0") && Has(sHostResult, "seat0 workstation 0 name") &&
             !Has(sHostResult, "seat0 workstation 0 name Mallory")},
        {"2: status, parameters, reset, reload from a peer", "take only its own players' values; refuse the rest",
         Has(sHostResult, "request 26 from " + sMe + " refused") && Has(sHostResult, "request 31 from " + sMe + " refused") &&
             Has(sHostResult, "request 45 from " + sMe + " refused") &&
             Has(sHostResult, "request 22 from " + sMe + " refused") && !tPeer.Saw("Mallory") &&
             !Has(sHostResult, "\nassert ")},
        {"3: steering 2,000,000,000", "refuse it with a trace, never a box",
         Has(sHostResult, "request 33 from " + sMe + " refused") && !Has(sHostResult, "\nassert ")},
        {"4: a bare end, a record in an unreliable datagram", "ignore both; the peer stays served",
         Has(sHostResult, "end of connection of " + std::to_string(tPeer.m_iID) + " ignored") &&
             Has(sHostResult, "record 23 from " + sMe + " refused: it came unreliably") &&
             tPeer.m_aRecords.size() > uRecordsAtBareEnd + 10},
        {"5: idle connections hold every id", "close them after 20 s without a seat; newcomers get in",
         aIdle.size() == 6 && bLateGotNoID && dIdleClosedAfter >= 15.0 && dIdleClosedAfter < 40.0 &&
             Has(sHostResult, "no seat taken within 20 s")},
        {"6: one datagram of 127 probes", "answer it once", tProber.m_uAnswers == 1},
        {"7: the single-instance lock", "keep it in the user's runtime folder", bLock},
    };
    for (const sRow& r : aRows)
        EXPECT_TRUE(r.m_bDone) << r.m_pCase << ": the host must " << r.m_pHostMust;
    EXPECT_TRUE(WIFEXITED(m_iHostStatus) && WEXITSTATUS(m_iHostStatus) == 0) << sHostResult;
    ExpectSameFinish(sHostResult, sClient);
    if (HasFailure())
        ADD_FAILURE() << "host:\n" << sHostResult << "client:\n" << sClient << "idle closed after " << dIdleClosedAfter
                      << " s, probe answers " << tProber.m_uAnswers << ", late id " << tLate.m_iID << ", step "
                      << iStep << ", seat " << iSeat << ", host started " << Exists("host", "started")
                      << ", host go " << Exists("host", "go") << ", client go " << Exists("client", "go");
}
