// The tour: every level of the sample set played as a player reaches it, no person. Each level
// runs the program in a process of its own on a display of its own (an Xvfb started for it),
// with its own per-user, temp and working folders, so that several levels play at once. The
// profile written before the start has every challenge and battle open. From the main menu the
// walk takes the level's way in: a click on its picture on the world map in Adventure (which adds
// the level's computer drivers), the battle page, or a tile of the arcade grid, and starts the
// game from the waiting room these lead to. It then ends the intro, holds Up from the
// countdown's go and steers now and then for 15 s of game time on the driven clock, and takes a
// shot. A level fails on any message box, assertion or error report, a file reported missing, a
// 3D view that is mostly black or of one colour, a car that never moved away from its start or
// fell out of the world, or a walk that got stuck. Each level's shot, findings and output go to
// <build>/tour/ for a person to look at (tour/shots/<level>.png, tour/<level>/).
//
// One level of each race style is then played on to its end, the human's keys held and steered
// as before and computer drivers in the other seats: it fails when the game is not over within
// the game time a player would accept (every player has his final result, or in a solo game every
// human, when it pauses on the continue button), or when the results show nothing of the play
// (every rank tied, or every score 0 in a mode that counts points). The final results go to
// tour/<level>/report.txt and tour/ends-<shard>.txt, the last shot to
// tour/shots/<level>-result.png.
//
// The CTest tests Tour/<n> (tests/CMakeLists.txt) each play the levels whose challenge index
// modulo the shard count is n; QUORVEL_TOUR_LEVELS=<name>,<name> plays only those levels,
// QUORVEL_TOUR_JOBS the number of levels played at once (default: the cores but one), and
// QUORVEL_TOUR_TO_END=0 plays no level on to its end.
#include "playedharness.h"
#include "velkorgamepc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "cclientsim.h"
#include "cdatabank.h"
#include "cengines.h"
#include "cgamelib.h"
#include "clooper.h"
#include "cmenuworldmap.h"
#include "cresident.h"
#include "cresidentcar.h"
#include "cresidentcarlayout.h"
#include "cworldaccess.h"
#include "globalsbase.h"
#include "lghud.h"
#include "referenceimage.h"

namespace
{
using played::tCheck;

constexpr int32_t k_WIDTH = 1024; // the menus' own size: drawn at scale 1 from the corner
constexpr int32_t k_HEIGHT = 768;
constexpr int32_t k_CHALLENGES = 46;
constexpr double k_PLAY_SECONDS = 15.0;     // game time driven from the go
constexpr double k_NO_GO_SECONDS = 25.0;    // game time after the car appeared when no go comes
constexpr uint32_t k_INTRO_KEY_FRAMES = 25; // Up pressed anew this often until the go
constexpr double k_STEER_PERIOD = 8.0;      // each period: 1 s left at 3 s, 1 s right at 7 s
constexpr uint32_t k_MAX_FRAMES = 3000;     // frames a level's whole walk may take
constexpr int k_LEVEL_WALL_SECONDS = 300;   // one level's process, only against a hang
constexpr float k_MIN_TRAVEL = 5.0f;        // metres the car must get from where it stood at the go
constexpr float k_MAX_FALL = 50.0f;         // metres below its place at the go: out of the world
constexpr float k_RESTING = 1.0f;           // ...unless it moved less than this up or down in 1 s
constexpr double k_FALL_GRACE_SECONDS = 15.0; // game time after the play for a falling car
constexpr double k_MAX_DARK = 0.5;          // share of the ground nearly black
constexpr double k_MAX_ONE_COLOUR = 0.75;   // share of the 3D view in one colour
constexpr int32_t k_PAGE_WAITING_ROOM = 22;
constexpr const char* k_DATA = "data"; // the tour's sample data, built once, in the tour folder
// A level played on to its end: the game time from the go a player would accept (a style may
// give itself longer), the frames and the wall time its walk may take.
constexpr double k_END_SECONDS = 240.0;
constexpr double k_LONG_END_SECONDS = 360.0;
constexpr uint32_t k_END_KEY_FRAMES = 50; // Up pressed anew this often while played on
// Once the first seconds are played, each frame moves the game on by k_END_FRAME_SECONDS (ten
// simulation steps): the game plays the same, and the walk draws 2.5 times fewer frames.
constexpr double k_END_FRAME_SECONDS = 0.1;
constexpr uint32_t k_END_MAX_FRAMES =
    k_MAX_FRAMES + uint32_t((k_LONG_END_SECONDS + 30.0) / k_END_FRAME_SECONDS);
constexpr int k_END_WALL_SECONDS = 1500;

// The level of each race style played on to its end, how that style counts (by points: a table
// of scores that all read 0 was not played; or by times and places), and the game time it may
// take. Golf and car-ball are not among them: they ended within 240 s in most walks, not in all.
// On UkMiniGolfGolf (five walks of six) no ball was sunk in the sixth, the human's car standing
// against the boards at the lane's end with a ball at its nose; on FrBistroBabyFoot (four walks
// of five) six cars stood 1-1 after 240 s.
struct sStyleLevel
{
    const char* m_pStyle;
    bool m_bPoints;
    double m_dSeconds = k_END_SECONDS;
};
const std::map<int32_t, sStyleLevel> k_TO_END = {
    {4, {"race", false}},
    {15, {"slalom", false}},
    {16, {"downhill", false}},
    {10, {"jump", true}},
    {40, {"water escape", false}},
    {1, {"snooker", true}},
    {8, {"bowling", true}},
    {22, {"clean area", true}},
    {13, {"keep-away", false}},
    {3, {"death match", false}},
    {19, {"candy hunt", true}},
    {18, {"treasure hunt", true}},
    {5, {"chase", false}},
    {6, {"duel", false}},
    {9, {"weakest link", false}},
    {39, {"slippery slope", false}},
    {7, {"free ride", false}},
};

bool PlaysToEnd(int32_t iChallenge)
{
    const char* pToEnd = std::getenv("QUORVEL_TOUR_TO_END");
    return k_TO_END.count(iChallenge) != 0 && (pToEnd == nullptr || std::strcmp(pToEnd, "0") != 0);
}

// How a player reaches a level.
enum E_TOURROUTE
{
    E_TOURROUTE_MAP,    // Adventure's world map: a click on the level's picture
    E_TOURROUTE_BATTLE, // the battle page: the series whose first challenge it is
    E_TOURROUTE_ARCADE, // the arcade grid's first area: the level's tile
    E_TOURROUTE_MAX
};
const char* const k_apROUTE_NAMES[E_TOURROUTE_MAX] = {"world map", "battle page", "arcade grid"};

// The first challenges of the four battle series; two arcade tiles of the first area.
const std::map<int32_t, int32_t> k_BATTLES = {{2, 0}, {10, 1}, {29, 2}, {35, 3}};
const std::vector<int32_t> k_ARCADE = {0, 7};

E_TOURROUTE RouteOf(int32_t iChallenge)
{
    if (k_BATTLES.count(iChallenge) != 0)
        return E_TOURROUTE_BATTLE;
    if (std::find(k_ARCADE.begin(), k_ARCADE.end(), iChallenge) != k_ARCADE.end())
        return E_TOURROUTE_ARCADE;
    return E_TOURROUTE_MAP;
}

std::filesystem::path TourFolder()
{
    return QUORVEL_TOUR_DIR;
}

std::string ReadText(const std::filesystem::path& sPath)
{
    return played::ReadFile(sPath);
}

// A line of output or a report that names a file it could not find.
bool NamesMissingFile(const std::string& sLine)
{
    static const char* const k_apSIGNS[] = {"not found",  "missing",     "Cannot load",
                                            "Can't open", "cannot open", "No such file"};
    const bool bSign =
        std::any_of(std::begin(k_apSIGNS), std::end(k_apSIGNS),
                    [&sLine](const char* p) { return sLine.find(p) != std::string::npos; });
    // Dummies are nodes of a model, and the sound library's own configuration is not our data.
    const bool bNotAFile = sLine.find("ummy") != std::string::npos ||
                           sLine.find("UMMY") != std::string::npos ||
                           sLine.rfind("ALSA lib", 0) == 0;
    const size_t uDot = sLine.find_last_of('.');
    const bool bFile =
        sLine.find('/') != std::string::npos ||
        (uDot != std::string::npos && uDot + 1 < sLine.size() && std::isalpha(sLine[uDot + 1]));
    return bSign && !bNotAFile && bFile;
}

// ---- One level, in the child process.

// What the level's play showed.
struct sTourPlay
{
    played::sDrivenClock m_tClock;
    bool m_bClockSet = false;
    std::string m_sLevel;      // the level the game loaded
    uint32_t m_uComputers = 0; // computer drivers of this workstation
    double m_dCarTime = -1.0;  // game time the player's car appeared
    double m_dGoTime = -1.0;   // game time of the go (or of the wait's end without one)
    bool m_bGoSeen = false;
    uint32_t m_uWaitFrames = 0;
    bool m_bHaveStart = false;
    P3d m_vStart = {};
    float m_fFarthest = 0.0f; // across the ground, from where the car stood at the go
    float m_fLowest = 0.0f;   // the most it went below that place
    float m_fBelowNow = 0.0f; // how far below that place it is at the last frame seen
    // How far below it was at the start of the last second of game time, and when that was: a
    // car that came to rest on lower ground (off a rampart's walk onto the grass) is in the world.
    float m_fBelowSecondAgo = 0.0f;
    double m_dSecondAgo = -1.0;
    bool IsResting() const { return std::fabs(m_fBelowNow - m_fBelowSecondAgo) < k_RESTING; }
    SDL_Scancode m_eTurnHeld = SDL_SCANCODE_UNKNOWN;
    // Played on to its end: game time from the go to the result table (-1 while none showed),
    // and the table's rows as drawn: rank, name, value.
    double m_dEndSeconds = -1.0;
    bool m_bEndWaited = false;
    double m_dEndLimit = k_END_SECONDS; // game time from the go the game may take
    uint32_t m_uEndFrames = 0;
    std::vector<std::array<std::string, 3>> m_aResultRows;
    struct sFinal
    {
        const char* m_pWho;
        int32_t m_iRank;
        int32_t m_iScore;
        double m_tTime;
    };
    std::vector<sFinal> m_aFinal; // each active player's, in player order
    // Wall time from the process's start to the main menu, the car, the go, the end of the first
    // seconds of play and the end of the game.
    std::chrono::steady_clock::time_point m_tStart = std::chrono::steady_clock::now();
    double m_adWall[5] = {-1.0, -1.0, -1.0, -1.0, -1.0};
};

void Stamp(sTourPlay& rPlay, uint32_t uMark)
{
    if (rPlay.m_adWall[uMark] < 0.0)
        rPlay.m_adWall[uMark] =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - rPlay.m_tStart)
                .count();
}

using played::Client;

const cResident* PlayerCar(cVelkorGamePC& rApp)
{
    cClientSim* pClient = Client(rApp);
    const int32_t ePlayer = pClient->GetLocalPlayer(0);
    const uint32_t uCar =
        ePlayer != cClientSim::k_PLAYER_NONE ? pClient->GetPlayerCarID(ePlayer) : 0;
    return uCar != 0 ? rApp.GetGameLib()->GetLooper()->GetWorldAccess()->GetResident(uCar)
                     : nullptr;
}

void InstallClock(cVelkorGamePC& rApp, sTourPlay& rPlay)
{
    cEngines* pEngines = rApp.GetGameLib() != nullptr ? rApp.GetGameLib()->GetEngines() : nullptr;
    if (rPlay.m_bClockSet || pEngines == nullptr)
        return;
    rPlay.m_tClock.m_dNow = pEngines->GetTime();
    pEngines->SetClock(&played::sDrivenClock::Read, &rPlay.m_tClock);
    rPlay.m_bClockSet = true;
}

bool CarMade(cVelkorGamePC& rApp, sTourPlay& rPlay)
{
    if (!rApp.GetGameLib()->IsMapLoaded() || PlayerCar(rApp) == nullptr)
        return false;
    rPlay.m_sLevel =
        rApp.GetGameLib()->GetEngines()->GetDataBank()->GetLocalGameParams().m_sLevelName.GetText();
    for (uint32_t p = 0; p < 8; ++p)
        rPlay.m_uComputers += Client(rApp)->IsLocalPNJ(p) ? 1 : 0;
    rPlay.m_dCarTime = rPlay.m_tClock.m_dNow;
    Stamp(rPlay, 1);
    return true;
}

void HoldTurn(cVelkorGamePC& rApp, sTourPlay& rPlay, SDL_Scancode eTurn)
{
    if (eTurn == rPlay.m_eTurnHeld)
        return;
    if (rPlay.m_eTurnHeld != SDL_SCANCODE_UNKNOWN)
        played::PushKey(rApp, rPlay.m_eTurnHeld, false);
    if (eTurn != SDL_SCANCODE_UNKNOWN)
        played::PushKey(rApp, eTurn, true);
    rPlay.m_eTurnHeld = eTurn;
}

void PressUpAnew(cVelkorGamePC& rApp)
{
    played::PushKey(rApp, SDL_SCANCODE_UP, false);
    played::PushKey(rApp, SDL_SCANCODE_UP, true);
}

// Until the go: Up is pressed anew now and then, which ends the level's intro.
void WaitForGo(cVelkorGamePC& rApp, sTourPlay& rPlay)
{
    const int32_t iStep = Client(rApp)->GetCountDownStep();
    const bool bGo = iStep == 0;
    if (bGo || rPlay.m_tClock.m_dNow - rPlay.m_dCarTime > k_NO_GO_SECONDS)
    {
        rPlay.m_bGoSeen = bGo;
        rPlay.m_dGoTime = rPlay.m_tClock.m_dNow;
        Stamp(rPlay, 2);
        PressUpAnew(rApp);
        return;
    }
    if (rPlay.m_uWaitFrames++ % k_INTRO_KEY_FRAMES == 0)
        PressUpAnew(rApp);
}

// A turn held for a second twice a period.
void Steer(cVelkorGamePC& rApp, sTourPlay& rPlay, double dPlayed)
{
    const double dPhase = std::fmod(dPlayed, k_STEER_PERIOD);
    HoldTurn(rApp, rPlay,
             dPhase >= 3.0 && dPhase < 4.0   ? SDL_SCANCODE_LEFT
             : dPhase >= 7.0 && dPhase < 8.0 ? SDL_SCANCODE_RIGHT
                                             : SDL_SCANCODE_UNKNOWN);
}

// One frame of play: Up held, a turn held for a second twice a period; true once played out.
bool Drive(cVelkorGamePC& rApp, sTourPlay& rPlay)
{
    if (rPlay.m_dGoTime < 0.0)
    {
        WaitForGo(rApp, rPlay);
        return false;
    }
    if (const cResident* pCar = PlayerCar(rApp))
    {
        const P3d v = pCar->GetMatrix().GetPosition();
        if (!rPlay.m_bHaveStart)
        {
            rPlay.m_vStart = v;
            rPlay.m_bHaveStart = true;
        }
        const float fX = v.x - rPlay.m_vStart.x;
        const float fZ = v.z - rPlay.m_vStart.z;
        rPlay.m_fFarthest = std::max(rPlay.m_fFarthest, std::sqrt(fX * fX + fZ * fZ));
        rPlay.m_fLowest = std::max(rPlay.m_fLowest, rPlay.m_vStart.y - v.y);
        rPlay.m_fBelowNow = rPlay.m_vStart.y - v.y;
        if (rPlay.m_tClock.m_dNow - rPlay.m_dSecondAgo >= 1.0)
        {
            rPlay.m_fBelowSecondAgo = rPlay.m_fBelowNow;
            rPlay.m_dSecondAgo = rPlay.m_tClock.m_dNow;
        }
    }
    const double dPlayed = rPlay.m_tClock.m_dNow - rPlay.m_dGoTime;
    if (dPlayed >= k_PLAY_SECONDS)
    {
        HoldTurn(rApp, rPlay, SDL_SCANCODE_UNKNOWN);
        played::PushKey(rApp, SDL_SCANCODE_UP, false);
        // A car that went off an edge near the end is given the time to land or be put back.
        if (rPlay.m_fBelowNow > k_MAX_FALL && !rPlay.IsResting() &&
            dPlayed < k_PLAY_SECONDS + k_FALL_GRACE_SECONDS)
            return false;
        Stamp(rPlay, 3);
        return true;
    }
    Steer(rApp, rPlay, dPlayed);
    return false;
}

// The game is over for the player: every human has his final result (a solo game then pauses on
// the continue button), or every player has his.
bool GameOver(cVelkorGamePC& rApp)
{
    cClientSim* pClient = Client(rApp);
    const sGameParams& rParams =
        rApp.GetGameLib()->GetEngines()->GetDataBank()->GetLocalGameParams();
    uint32_t uActive = 0;
    for (const sGamePlayer& r : rParams.sPlayers)
        uActive += r.m_sPlayerInfo.m_bActive ? 1 : 0;
    return pClient->IsContinueMenuShown() || pClient->GetPlayersFinished() >= uActive;
}

// Each active player's final result as the client keeps it: rank (9 while none), score and time.
void ReadFinalResults(cVelkorGamePC& rApp, sTourPlay& rPlay)
{
    cClientSim* pClient = Client(rApp);
    const sGameParams& rParams =
        rApp.GetGameLib()->GetEngines()->GetDataBank()->GetLocalGameParams();
    rPlay.m_aFinal.clear();
    for (uint32_t u = 0; u < 8; ++u)
    {
        if (!rParams.sPlayers[u].m_sPlayerInfo.m_bActive)
            continue;
        const sRaceRecord& r = pClient->GetRaceRecord(u);
        rPlay.m_aFinal.push_back({pClient->IsLocalPNJ(u) ? "computer" : "human", r.m_iFinalRank,
                                  std::max(r.m_iScore, r.m_iJumpScore), r.m_tTime});
    }
}

// The rows of the result table as the player reads them.
void ReadResultRows(cVelkorGamePC& rApp, sTourPlay& rPlay)
{
    cResidentCar* pCar = dynamic_cast<cResidentCar*>(const_cast<cResident*>(PlayerCar(rApp)));
    if (pCar == nullptr)
        return;
    cEngines* pEngines = rApp.GetGameLib()->GetEngines();
    const auto fnText = [pEngines](uint32_t uHUD)
    {
        const lgHud* p = uHUD != 0 ? pEngines->GetHUD(uHUD) : nullptr;
        const lcStringAlloc* pText = p != nullptr ? p->GetShownText() : nullptr;
        return pText != nullptr && !pText->IsWide() ? std::string(pText->GetText()) : "";
    };
    rPlay.m_aResultRows.clear();
    for (uint32_t u = 0; u < cResidentCarLayout::k_MAX_PLAYERS; ++u)
    {
        const sLayoutResultRow& r = pCar->GetLayout().GetResultRow(u);
        if (r.m_uUsed != 0)
            rPlay.m_aResultRows.push_back(
                {fnText(r.m_uRankText), fnText(r.m_uNameText), fnText(r.m_uValueText)});
    }
}

// After the first 15 s, the same driving until the result table shows or the game time a player
// would accept has passed; true then.
bool PlayToEnd(cVelkorGamePC& rApp, sTourPlay& rPlay)
{
    const double dPlayed = rPlay.m_tClock.m_dNow - rPlay.m_dGoTime;
    if (GameOver(rApp))
    {
        rPlay.m_dEndSeconds = dPlayed;
        ReadResultRows(rApp, rPlay);
        ReadFinalResults(rApp, rPlay);
    }
    if (rPlay.m_dEndSeconds >= 0.0 || dPlayed >= rPlay.m_dEndLimit)
    {
        HoldTurn(rApp, rPlay, SDL_SCANCODE_UNKNOWN);
        played::PushKey(rApp, SDL_SCANCODE_UP, false);
        rPlay.m_bEndWaited = true;
        Stamp(rPlay, 4);
        return true;
    }
    rPlay.m_tClock.m_dStep = k_END_FRAME_SECONDS;
    // Up pressed anew now and then: a new round's count-down or intro waits for a key.
    if (rPlay.m_uEndFrames++ % k_END_KEY_FRAMES == 0)
        PressUpAnew(rApp);
    Steer(rApp, rPlay, dPlayed);
    return false;
}

using played::OnPage;

bool MapLoaded(cVelkorGamePC& rApp)
{
    return rApp.GetGameLib()->IsMapLoaded();
}

// A click on the middle of the challenge's 54 x 36 picture on the world map.
played::tAction ClickChallenge(int32_t iChallenge)
{
    return [iChallenge](cVelkorGamePC& rApp)
    {
        const sChampionshipLayout& r = Client(rApp)->GetChampionshipLayout(uint32_t(iChallenge));
        played::ClickAt(rApp, 80 + cMenuWorldMap::k_GRID * r.m_iColumn + 27,
                        160 + cMenuWorldMap::k_GRID * r.m_iLine + 18);
    };
}

// The arcade's first area: tiles 0-4 in the left column, 5-9 in the right; a tile's button
// value is its index + 6. Down walks a column, Right swaps columns.
played::tAction WalkToTile(int32_t iTile)
{
    return [iTile](cVelkorGamePC& rApp)
    {
        const int32_t iOn = played::Highlighted(rApp) - 6;
        const bool bOnTile = iOn >= 0 && iOn < 10;
        played::Tap(rApp,
                    bOnTile && (iOn < 5) != (iTile < 5) ? SDL_SCANCODE_RIGHT : SDL_SCANCODE_DOWN);
    };
}

class cTourLevel
{
public:
    cTourLevel(std::filesystem::path sUser, int32_t iChallenge)
        : m_iChallenge(iChallenge),
          m_tWalk(std::move(sUser), PlaysToEnd(iChallenge) ? k_END_MAX_FRAMES : k_MAX_FRAMES)
    {
    }
    int32_t Play();
    std::string Findings(int32_t iCode) const;
    std::filesystem::path GetShot() const { return m_tWalk.GetShot("shot"); }
    std::string EndFindings() const;

private:
    void Add(std::string sName, tCheck fnDone, SDL_Scancode eKey = SDL_SCANCODE_UNKNOWN,
             played::tAction fnAct = nullptr, std::string sShot = "")
    {
        m_tWalk.Add(
            {std::move(sName), std::move(fnDone), eKey, std::move(fnAct), std::move(sShot)});
    }
    void AddMapSteps();
    void AddBattleSteps();
    void AddArcadeSteps();
    void AddWaitingRoomStart();

    int32_t m_iChallenge;
    played::cWalk m_tWalk;
    sTourPlay m_tPlay;
};

void cTourLevel::AddMapSteps()
{
    Add("down to Adventure", OnPage(1, 0), SDL_SCANCODE_DOWN);
    Add("Return opens the world map", OnPage(2), SDL_SCANCODE_RETURN);
    if (cMenuWorldMap::IsProChallenge(m_iChallenge))
        Add(
            "a click on PRO turns to the PRO page",
            [](cVelkorGamePC& rApp)
            {
                const auto* pMap = static_cast<cMenuWorldMap*>(played::PageIf(rApp, 2));
                return pMap != nullptr && pMap->IsPro();
            },
            SDL_SCANCODE_UNKNOWN,
            [](cVelkorGamePC& rApp) { played::ClickAt(rApp, 885 + 64, 630 + 48); });
    Add("a click on the level's picture opens its waiting room", OnPage(k_PAGE_WAITING_ROOM),
        SDL_SCANCODE_UNKNOWN, ClickChallenge(m_iChallenge));
    AddWaitingRoomStart();
}

void cTourLevel::AddBattleSteps()
{
    const int32_t iBattle = k_BATTLES.at(m_iChallenge);
    Add("down to Battle", OnPage(1, 2), SDL_SCANCODE_DOWN);
    Add("Return opens the battles", OnPage(23), SDL_SCANCODE_RETURN);
    Add("down to the level's battle", OnPage(23, iBattle + 1), SDL_SCANCODE_DOWN);
    Add("Return opens the battle's waiting room", OnPage(k_PAGE_WAITING_ROOM), SDL_SCANCODE_RETURN);
    AddWaitingRoomStart();
}

void cTourLevel::AddArcadeSteps()
{
    Add("down to Arcade", OnPage(1, 1), SDL_SCANCODE_DOWN);
    Add("Return opens the arcade", OnPage(24), SDL_SCANCODE_RETURN);
    Add("to the level's tile", OnPage(24, m_iChallenge + 6), SDL_SCANCODE_UNKNOWN,
        WalkToTile(m_iChallenge));
    Add("Return opens the tile's waiting room", OnPage(k_PAGE_WAITING_ROOM), SDL_SCANCODE_RETURN);
    AddWaitingRoomStart();
}

// The room opens with Start highlighted: Return starts the game, as a player does.
void cTourLevel::AddWaitingRoomStart()
{
    Add("Return starts the game from the waiting room", MapLoaded, SDL_SCANCODE_RETURN);
}

int32_t cTourLevel::Play()
{
    sTourPlay& rPlay = m_tPlay;
    Add("the main menu",
        [&rPlay](cVelkorGamePC& rApp)
        {
            InstallClock(rApp, rPlay);
            const bool bMenu = played::Page(rApp) == 1;
            if (bMenu)
                Stamp(rPlay, 0);
            return bMenu;
        });
    switch (RouteOf(m_iChallenge))
    {
    case E_TOURROUTE_BATTLE:
        AddBattleSteps();
        break;
    case E_TOURROUTE_ARCADE:
        AddArcadeSteps();
        break;
    default:
        AddMapSteps();
        break;
    }
    Add("the level with the player's car",
        [&rPlay](cVelkorGamePC& rApp) { return CarMade(rApp, rPlay); });
    Add("15 s of play from the go", [&rPlay](cVelkorGamePC& rApp) { return Drive(rApp, rPlay); });
    Add(
        "the shot", [](cVelkorGamePC&) { return true; }, SDL_SCANCODE_UNKNOWN, nullptr, "shot");
    if (PlaysToEnd(m_iChallenge))
    {
        rPlay.m_dEndLimit = k_TO_END.at(m_iChallenge).m_dSeconds;
        Add("played on to its end",
            [&rPlay](cVelkorGamePC& rApp) { return PlayToEnd(rApp, rPlay); });
        Add(
            "the result shot", [](cVelkorGamePC&) { return true; }, SDL_SCANCODE_UNKNOWN,
            nullptr, "result");
    }
    return m_tWalk.PlayOnOwnDisplay();
}

// The share of nearly black pixels below the horizon (the lower middle of the shot, where a
// follow camera shows the ground), and of the commonest colour (16 levels a channel) in the
// middle of the shot, where the 3D view shows with few HUD elements over it.
void LookAtView(const sTestImage& rShot, double& rDark, double& rOneColour, uint32_t& rColour)
{
    std::map<uint32_t, uint32_t> aCounts;
    uint32_t uDark = 0, uGround = 0, uAll = 0;
    for (uint32_t y = rShot.m_uHeight * 15 / 100; y < rShot.m_uHeight * 90 / 100; ++y)
        for (uint32_t x = rShot.m_uWidth / 10; x < rShot.m_uWidth * 9 / 10; ++x)
        {
            const uint8_t* p = &rShot.m_aRgba[(size_t(y) * rShot.m_uWidth + x) * 4];
            if (y >= rShot.m_uHeight / 2)
            {
                uDark += std::max({p[0], p[1], p[2]}) < 24 ? 1 : 0;
                ++uGround;
            }
            ++aCounts[uint32_t(p[0] >> 4) << 8 | uint32_t(p[1] >> 4) << 4 | uint32_t(p[2] >> 4)];
            ++uAll;
        }
    const auto tTop =
        std::max_element(aCounts.begin(), aCounts.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    rDark = uGround != 0 ? double(uDark) / uGround : 1.0;
    rOneColour = uAll != 0 ? double(tTop->second) / uAll : 1.0;
    rColour = uAll != 0 ? tTop->first : 0;
}

std::string ShotFindings(const std::filesystem::path& sShot, const char* pName)
{
    const sTestImage tShot = ReadTestBmp(sShot);
    if (tShot.m_uWidth == 0)
        return "FAIL no shot was written\n";
    std::filesystem::create_directories(TourFolder() / "shots");
    WriteTestPng(TourFolder() / "shots" / (std::string(pName) + ".png"), tShot);
    double dDark = 0.0, dOneColour = 0.0;
    uint32_t uColour = 0;
    LookAtView(tShot, dDark, dOneColour, uColour);
    char aText[256];
    std::string s;
    if (dDark > k_MAX_DARK)
    {
        std::snprintf(aText, sizeof(aText),
                      "FAIL black world: %.0f %% of the view below the horizon is nearly black\n",
                      dDark * 100.0);
        s += aText;
    }
    else if (dOneColour > k_MAX_ONE_COLOUR)
    {
        std::snprintf(aText, sizeof(aText),
                      "FAIL one-colour world: %.0f %% of the 3D view is about #%02x%02x%02x\n",
                      dOneColour * 100.0, (uColour >> 8) * 17, ((uColour >> 4) & 15) * 17,
                      (uColour & 15) * 17);
        s += aText;
    }
    std::snprintf(
        aText, sizeof(aText),
        "INFO view: %.0f %% of the ground nearly black, %.0f %% of the view in one colour\n",
        dDark * 100.0, dOneColour * 100.0);
    return s + aText;
}

std::string cTourLevel::Findings(int32_t iCode) const
{
    const sTourPlay& r = m_tPlay;
    std::ostringstream s;
    const char* pName = GetChallengeName(m_iChallenge);
    if (!m_tWalk.GetStuck().empty())
        s << "FAIL walk stuck at: " << m_tWalk.GetStuck() << "\n";
    if (!r.m_sLevel.empty() && r.m_sLevel != pName)
        s << "FAIL the game loaded " << r.m_sLevel << "\n";
    for (const std::string& a : m_tWalk.GetReports().m_aAsserts)
        s << (NamesMissingFile(a) ? "FAIL file missing (ASSERT) " : "FAIL ASSERT ") << a << "\n";
    std::istringstream tErrors(played::ErrorsBesidesSound(m_tWalk.GetReports()));
    for (std::string sLine; std::getline(tErrors, sLine);)
        s << (NamesMissingFile(sLine) ? "FAIL file missing (ERROR) " : "FAIL ERROR ") << sLine
          << "\n";
    if (r.m_dGoTime >= 0.0 && r.m_fFarthest < k_MIN_TRAVEL)
        s << "FAIL car never moved: " << r.m_fFarthest << " m at most from where it stood at the "
          << (r.m_bGoSeen ? "go" : "wait's end") << " in " << k_PLAY_SECONDS << " s of Up\n";
    // A car driven off the world's edge and put back by the server is the game at work; one left
    // falling (through the ground, or never put back) is not.
    if (r.m_fBelowNow > k_MAX_FALL && r.IsResting())
        s << "INFO car fell " << r.m_fBelowNow
          << " m onto ground below where it stood at the go, and rests there\n";
    else if (r.m_fBelowNow > k_MAX_FALL)
        s << "FAIL car fell out of the world: " << r.m_fBelowNow
          << " m below where it stood at the go, and not put back\n";
    else if (r.m_fLowest > k_MAX_FALL)
        s << "INFO car fell " << r.m_fLowest << " m off the world and was put back\n";
    if (iCode != 0)
        s << "FAIL the program ended with " << iCode << "\n";
    if (r.m_dCarTime >= 0.0)
        s << "INFO computers " << r.m_uComputers << ", go " << (r.m_bGoSeen ? "seen" : "never seen")
          << ", farthest " << r.m_fFarthest << " m, lowest " << r.m_fLowest << " m below\n";
    char aWall[160];
    std::snprintf(aWall, sizeof(aWall),
                  "INFO wall time: main menu %.0f s, car %.0f s, go %.0f s, played %.0f s, "
                  "ended %.0f s\n",
                  r.m_adWall[0], r.m_adWall[1], r.m_adWall[2], r.m_adWall[3], r.m_adWall[4]);
    s << aWall;
    if (r.m_dGoTime >= 0.0)
        s << ShotFindings(GetShot(), pName);
    if (PlaysToEnd(m_iChallenge))
        s << EndFindings();
    return s.str();
}

// How the level played on ended, its table, and one line for tour/ends.txt (ENDS ...).
std::string cTourLevel::EndFindings() const
{
    const sTourPlay& r = m_tPlay;
    const sStyleLevel& rStyle = k_TO_END.at(m_iChallenge);
    std::ostringstream s;
    const sTestImage tShot = ReadTestBmp(m_tWalk.GetShot("result"));
    if (tShot.m_uWidth != 0)
    {
        std::filesystem::create_directories(TourFolder() / "shots");
        WriteTestPng(TourFolder() / "shots" / (std::string(GetChallengeName(m_iChallenge)) +
                                               "-result.png"),
                     tShot);
    }
    if (r.m_dEndSeconds < 0.0)
    {
        if (r.m_bEndWaited)
            s << "FAIL no end: no player has his final result within " << rStyle.m_dSeconds
              << " s of game time from the go\n";
        return s.str();
    }
    for (const std::array<std::string, 3>& a : r.m_aResultRows)
        s << "INFO result table: " << a[0] << " | " << a[1] << " | " << a[2] << "\n";
    // The final results by rank: "rank who score-or-time", those without one last.
    std::vector<sTourPlay::sFinal> aRanked = r.m_aFinal;
    std::stable_sort(aRanked.begin(), aRanked.end(),
                     [](const auto& a, const auto& b) { return a.m_iRank < b.m_iRank; });
    std::string sTable;
    uint32_t uRanked = 0;
    bool bAllTied = true, bAllZero = true;
    for (const sTourPlay::sFinal& f : aRanked)
    {
        char aEntry[64];
        if (f.m_iRank >= 9)
            std::snprintf(aEntry, sizeof(aEntry), "- %s", f.m_pWho);
        else if (rStyle.m_bPoints)
            std::snprintf(aEntry, sizeof(aEntry), "%d %s %d", f.m_iRank, f.m_pWho, f.m_iScore);
        else
            std::snprintf(aEntry, sizeof(aEntry), "%d %s %.1f s", f.m_iRank, f.m_pWho, f.m_tTime);
        sTable += (sTable.empty() ? "" : ", ") + std::string(aEntry);
        if (f.m_iRank < 9)
        {
            bAllTied = bAllTied && f.m_iRank == aRanked.front().m_iRank;
            ++uRanked;
        }
        bAllZero = bAllZero && f.m_iScore == 0;
    }
    s << "INFO final results: " << sTable << "\n";
    if (uRanked == 0)
        s << "FAIL no player has a final result\n";
    else if (uRanked > 1 && bAllTied)
        s << "FAIL every rank tied\n";
    if (rStyle.m_bPoints && bAllZero)
        s << "FAIL every score 0\n";
    char aLine[64];
    std::snprintf(aLine, sizeof(aLine), "%.0f", r.m_dEndSeconds);
    s << "ENDS " << rStyle.m_pStyle << "\t" << GetChallengeName(m_iChallenge) << "\t" << aLine
      << "\t" << sTable << "\n";
    return s.str();
}


// The profile a new player would have once everything is open: every challenge, bonus and
// battle series.
void WriteOpenProfile(const std::filesystem::path& sUser)
{
    const std::filesystem::path sSave = sUser / "Nimbrost/Quorvel/Save";
    std::filesystem::create_directories(sSave / "Remote");
    std::filesystem::create_directories(sSave / "User/Profile");
    std::ofstream tProfile(sSave / "Remote/Player1");
    tProfile << "[Player]\nPlayerName=\"Player1\"\nCountry=FR\nDifficulty=1\n[Championship]\n";
    for (int32_t i = 0; i < k_CHALLENGES; ++i)
        tProfile << "Challenge" << i << "=1\n";
    tProfile << "[Bonus]\n";
    for (int32_t i = 0; i < 12; ++i)
        tProfile << "Bonus" << i << "=1\n";
    tProfile << "[Defis]\nDefi1=1\nDefi2=1\nDefi3=1\nDefi4=1\n";
    std::ofstream(sSave / "User/Profile/Player1.ini");
}

// The default options with a UDP port of the level's own.
void WriteOptions(const std::filesystem::path& sUser, int32_t iChallenge)
{
    std::string sOptions = ReadText("Data/Default/Settings/Options.ini");
    const size_t uAt = sOptions.find("Port=3404");
    if (uAt != std::string::npos)
        sOptions.replace(uAt, 9, "Port=" + std::to_string(31000 + 7 * iChallenge));
    std::filesystem::create_directories(played::SettingsFolder(sUser));
    std::ofstream(played::SettingsFolder(sUser) / "Options.ini") << sOptions;
}

// ---- The tour, in the test process.

struct sLevelRun
{
    int32_t m_iChallenge = 0;
    pid_t m_iPid = -1;
    std::chrono::steady_clock::time_point m_tStart;
    int m_iStatus = -1;
    bool m_bHung = false;
};

std::filesystem::path LevelFolder(int32_t iChallenge)
{
    return TourFolder() / GetChallengeName(iChallenge);
}

// The level's process: its own folder (the tour's data linked in), temp folder and per-user
// folder; its output goes to output.txt there.
pid_t Launch(int32_t iChallenge)
{
    const std::filesystem::path sDir = LevelFolder(iChallenge);
    std::error_code tError;
    std::filesystem::remove_all(sDir, tError);
    std::filesystem::create_directories(sDir / "tmp");
    std::filesystem::create_symlink(TourFolder() / k_DATA / "Data", sDir / "Data");
    std::fflush(nullptr);
    const pid_t iChild = fork();
    if (iChild != 0)
        return iChild;
    std::filesystem::current_path(sDir);
    const int iOut = open("output.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(iOut, 1);
    dup2(iOut, 2);
    setenv("QUORVEL_TOUR_LEVEL", std::to_string(iChallenge).c_str(), 1);
    setenv("TMPDIR", (sDir / "tmp").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (sDir / "tmp").c_str(), 1);
    setenv("QUORVEL_MSGBOX", "fail", 1);
    setenv("LP_NUM_THREADS", "2", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::string sSelf = std::filesystem::read_symlink("/proc/self/exe").string();
    execl(sSelf.c_str(), sSelf.c_str(), "--gtest_also_run_disabled_tests",
          "--gtest_filter=cPlayedTourTest.DISABLED_OneLevel", static_cast<char*>(nullptr));
    _exit(127);
}

int WallSeconds(int32_t iChallenge)
{
    return PlaysToEnd(iChallenge) ? k_END_WALL_SECONDS : k_LEVEL_WALL_SECONDS;
}

// Runs the levels, at most uJobs at once, those played on to their end first (they take
// longest); each gets its WallSeconds.
void RunAll(std::vector<sLevelRun>& rRuns, uint32_t uJobs)
{
    size_t uNext = 0;
    uint32_t uRunning = 0;
    while (uNext < rRuns.size() || uRunning > 0)
    {
        while (uRunning < uJobs && uNext < rRuns.size())
        {
            sLevelRun& r = rRuns[uNext++];
            r.m_iPid = Launch(r.m_iChallenge);
            r.m_tStart = std::chrono::steady_clock::now();
            ++uRunning;
        }
        for (sLevelRun& r : rRuns)
        {
            if (r.m_iPid <= 0)
                continue;
            if (waitpid(r.m_iPid, &r.m_iStatus, WNOHANG) == r.m_iPid)
            {
                r.m_iPid = -1;
                --uRunning;
            }
            else if (std::chrono::steady_clock::now() - r.m_tStart >
                     std::chrono::seconds(WallSeconds(r.m_iChallenge)))
            {
                kill(r.m_iPid, SIGKILL);
                waitpid(r.m_iPid, &r.m_iStatus, 0);
                r.m_bHung = true;
                r.m_iPid = -1;
                --uRunning;
            }
        }
        usleep(20000);
    }
}

// What the level's output shows beyond the reports: message boxes, files not found, error and
// assertion lines, and the debug lines about things not found.
std::string OutputFindings(const std::string& sOutput)
{
    std::string s;
    std::istringstream tIn(sOutput);
    for (std::string sLine; std::getline(tIn, sLine);)
    {
        if (sLine.rfind("[msgbox] ", 0) == 0 && sLine.rfind("[msgbox] ->", 0) != 0)
        {
            std::string sText;
            std::getline(tIn, sText);
            s += "FAIL message box \"" + sLine.substr(9) + "\": " + sText + "\n";
        }
        else if (NamesMissingFile(sLine))
            s += "FAIL file missing: " + sLine + "\n";
        else if (sLine.find(": ERROR ->") != std::string::npos ||
                 sLine.find(": ASSERT ->") != std::string::npos ||
                 sLine.find("Assertion failed") != std::string::npos)
            s += "FAIL output: " + sLine + "\n";
        else if (sLine.find("BUG :") != std::string::npos ||
                 sLine.find("not found") != std::string::npos)
            s += "INFO output: " + sLine + "\n";
    }
    return s;
}

// The lines in their first order, each once, with its count when it came more than once; FAIL
// lines first.
std::string Counted(const std::string& sLines)
{
    std::map<std::string, uint32_t> aCounts;
    std::vector<std::string> aOrder;
    std::istringstream tIn(sLines);
    for (std::string sLine; std::getline(tIn, sLine);)
        if (!sLine.empty() && aCounts[sLine]++ == 0)
            aOrder.push_back(sLine);
    std::string sFail, sInfo;
    for (const std::string& r : aOrder)
        (r.rfind("FAIL", 0) == 0 ? sFail : sInfo) +=
            "  " + r + (aCounts[r] > 1 ? " (" + std::to_string(aCounts[r]) + " times)" : "") + "\n";
    return sFail + sInfo;
}

std::string StatusFindings(const sLevelRun& r)
{
    if (r.m_bHung)
        return "FAIL hung: killed after " + std::to_string(WallSeconds(r.m_iChallenge)) +
               " s\n";
    if (WIFSIGNALED(r.m_iStatus))
        return "FAIL crashed: signal " + std::to_string(WTERMSIG(r.m_iStatus)) + "\n";
    if (WIFEXITED(r.m_iStatus) && WEXITSTATUS(r.m_iStatus) != 0)
        return "FAIL the process ended with " + std::to_string(WEXITSTATUS(r.m_iStatus)) +
               " (a message box under QUORVEL_MSGBOX=fail, or a failed step)\n";
    return "";
}

// Every finding of the level, FAIL lines first.
std::string LevelFindings(const sLevelRun& r)
{
    const std::filesystem::path sDir = LevelFolder(r.m_iChallenge);
    std::string sAll = StatusFindings(r) + ReadText(sDir / "findings.txt") +
                       OutputFindings(ReadText(sDir / "output.txt"));
    if (!std::filesystem::exists(sDir / "findings.txt") && sAll.find("FAIL") == std::string::npos)
        sAll += "FAIL the level wrote no findings\n";
    return Counted(sAll);
}

std::vector<int32_t> LevelsOfShard()
{
    const char* pShard = std::getenv("QUORVEL_TOUR_SHARD");
    uint32_t uShard = 0, uShards = 1;
    if (pShard != nullptr)
        std::sscanf(pShard, "%u/%u", &uShard, &uShards);
    const char* pOnly = std::getenv("QUORVEL_TOUR_LEVELS");
    const std::string sOnly = pOnly != nullptr ? "," + std::string(pOnly) + "," : "";
    std::vector<int32_t> a;
    for (int32_t i = 0; i < k_CHALLENGES; ++i)
        if (uShards != 0 && uint32_t(i) % uShards == uShard &&
            (sOnly.empty() ||
             sOnly.find("," + std::string(GetChallengeName(i)) + ",") != std::string::npos))
            a.push_back(i);
    return a;
}

uint32_t Jobs()
{
    const char* pJobs = std::getenv("QUORVEL_TOUR_JOBS");
    if (pJobs != nullptr && std::atoi(pJobs) > 0)
        return uint32_t(std::atoi(pJobs));
    const uint32_t uCores = std::thread::hardware_concurrency();
    return uCores > 2 ? uCores - 1 : 1;
}
} // namespace

// The levels of this shard, several at once; each level's findings are one failure.
TEST(cPlayedTourTest, DISABLED_Shard)
{
    ASSERT_EQ(std::system("command -v Xvfb > /dev/null && command -v xdotool > /dev/null"), 0)
        << "Xvfb and xdotool are needed";
    std::vector<sLevelRun> aRuns;
    for (int32_t i : LevelsOfShard())
    {
        aRuns.emplace_back();
        aRuns.back().m_iChallenge = i;
    }
    if (aRuns.empty())
        GTEST_SKIP() << "no level of the tour in this shard";
    std::stable_partition(aRuns.begin(), aRuns.end(),
                          [](const sLevelRun& r) { return PlaysToEnd(r.m_iChallenge); });
    const std::filesystem::path sData = TourFolder() / k_DATA;
    std::filesystem::create_directories(sData);
    const std::string sBuild = std::string(QUORVEL_SAMPLEDATA) + " '" + sData.string() + "' > '" +
                               (sData / "sampledata.txt").string() + "' 2>&1";
    ASSERT_EQ(std::system(sBuild.c_str()), 0) << sBuild;
    RunAll(aRuns, Jobs());
    const char* pShard = std::getenv("QUORVEL_TOUR_SHARD");
    const std::string sShard = pShard != nullptr ? pShard : "0";
    std::ofstream tSummary(TourFolder() /
                           ("report-" + sShard.substr(0, sShard.find('/')) + ".txt"));
    std::ofstream tEnds(TourFolder() / ("ends-" + sShard.substr(0, sShard.find('/')) + ".txt"));
    for (const sLevelRun& r : aRuns)
    {
        const char* pName = GetChallengeName(r.m_iChallenge);
        const std::string sFindings = LevelFindings(r);
        std::ofstream(LevelFolder(r.m_iChallenge) / "report.txt") << sFindings;
        const std::string sHead =
            std::string(pName) + " (" + k_apROUTE_NAMES[RouteOf(r.m_iChallenge)] + "):\n";
        tSummary << sHead << sFindings;
        std::istringstream tLines(sFindings);
        for (std::string sLine; std::getline(tLines, sLine);)
            if (sLine.rfind("  ENDS ", 0) == 0)
                tEnds << sLine.substr(7) << "\n";
        std::printf("%s%s", sHead.c_str(), sFindings.c_str());
        EXPECT_EQ(sFindings.find("FAIL"), std::string::npos)
            << pName << " (" << k_apROUTE_NAMES[RouteOf(r.m_iChallenge)] << "), see "
            << LevelFolder(r.m_iChallenge).string() << ":\n"
            << sFindings;
    }
}

// One level, in a process of its own started by the shard above, in the level's folder.
TEST(cPlayedTourTest, DISABLED_OneLevel)
{
    const char* pLevel = std::getenv("QUORVEL_TOUR_LEVEL");
    ASSERT_NE(pLevel, nullptr);
    const int32_t iChallenge = std::atoi(pLevel);
    const std::filesystem::path sUser = std::filesystem::current_path() / "user";
    WriteOpenProfile(sUser);
    WriteOptions(sUser, iChallenge);
    setenv("XDG_DATA_HOME", sUser.c_str(), 1);
    const pid_t iDisplay = played::StartOwnDisplay(k_WIDTH, k_HEIGHT);
    ASSERT_GT(iDisplay, 0) << "Xvfb did not start";
    cTourLevel tLevel(sUser, iChallenge);
    const int32_t iCode = tLevel.Play();
    std::ofstream("findings.txt") << tLevel.Findings(iCode);
    kill(iDisplay, SIGTERM);
    waitpid(iDisplay, nullptr, 0);
}
