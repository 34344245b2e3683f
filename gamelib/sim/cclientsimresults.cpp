// What a finished player's result turns into: battle points, championship medals, unlocks and
// score, solo best values, the network results table and the achievements. Unlocks wait in a
// queue until the player continues, then go into the profiles and the platform's statistics
// together; the profiles changed are saved once.
#include "cclientsim.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "cachievementmanager.h"
#include "cdatabank.h"
#include "cengines.h"
#include "cgamelib.h"
#include "cresidentcar.h"
#include "lcglobals.h"
#include "lcini.h"
#include "lcinimanager.h"
#include "lcmemorymanager.h"
#include "slevelinfo.h"
#include "sorder.h"

namespace
{
// Doubles as the "no challenge" value: ChallengeOfName returns it for an unusable name, so real
// challenges are the indices below it.
constexpr uint32_t k_CHALLENGES = E_CHALLENGES::E_CHALLENGE_MAX;
// The largest finite float. It stands for "no solo value yet" in ResetLastSoloResult.
constexpr float k_NO_VALUE = 3.4028235e38f;
constexpr int32_t k_LAUNCHER_CONSOLE = 2;
// The kinds of a queued unlock. QueueUnlock stores them in the queue and FlushPendingUnlocks
// switches on them, so both sides must keep the same numbers.
constexpr uint32_t k_KIND_ACHIEVEMENT = 0, k_KIND_CHALLENGE = 1, k_KIND_BONUS = 2;

// Turns a name from the layout file into a challenge index. An empty name, an unknown name and an
// entry whose value lies outside 0 to k_CHALLENGES - 1 give the same result, k_CHALLENGES, so
// callers need a single test before they index with it.
int32_t ChallengeOfName(const lcStringAlloc& rName)
{
    const sEnumName* pEntry = rName.GetLength() != 0 ? FindChallengeByName(rName.GetText()) : nullptr;
    return pEntry != nullptr && pEntry->m_iValue >= 0 &&
                   pEntry->m_iValue < static_cast<int32_t>(k_CHALLENGES)
               ? pEntry->m_iValue
               : static_cast<int32_t>(k_CHALLENGES);
}

// FindKey takes no section of its own, so FindSection has to select it first; the && keeps that
// order and skips the key search when the section is absent.
bool HasKey(lcIni& rIni, const char* pSection, const char* pKey)
{
    return rIni.FindSection(pSection) && rIni.FindKey(pKey);
}

// Compares two texts without regard to case and without allocating. Neither pointer may be null.
bool SameName(const char* pA, const char* pB)
{
    for (; *pA != 0 && *pB != 0; ++pA, ++pB)
    {
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which a plain char above 127 can have.
        if (std::tolower(static_cast<unsigned char>(*pA)) !=
            std::tolower(static_cast<unsigned char>(*pB)))
        {
            return false;
        }
    }
    // At least one text has ended here. They are equal only if both have, so "Race" does not match
    // "Race2".
    return *pA == *pB;
}

// The time left of a 15-minute budget, 0 past it.
float TimeShare(double tTime)
{
    // 0 s gives 1, 450 s gives 0.5, and 900 s or more gives 0. Without the lower bound a very slow
    // finish would take points away from the rest of the score.
    return static_cast<float>(std::max(0.0, 1.0 - tTime / 900.0));
}
} // namespace

// Ranks count from 1: rank 1 earns 10 points, rank 3 earns 6 and rank 8 earns 1. Rank 0 and ranks
// past 8 earn nothing.
uint32_t cClientSim::GetBattlePoints(uint32_t uRank)
{
    static constexpr uint32_t k_aPOINTS[] = {10, 8, 6, 5, 4, 3, 2, 1};
    return uRank >= 1 && uRank <= 8 ? k_aPOINTS[uRank - 1] : 0;
}

// Finds the place of a value among three bests kept best first, and returns 0 to 2, or 3 when it
// beats none of them. With bStore false the array is left alone and only the place is worked out.
uint32_t cClientSim::InsertBestValue(float afBest[3], float fValue, bool bBiggerIsBetter,
                                     bool bStore)
{
    uint32_t uRank = 3;
    for (uint32_t i = 0; i < 3 && uRank == 3; ++i)
    {
        // An equal value counts as beating the old one, so it takes that place and pushes the old
        // one down. A NaN fails both comparisons and ends with 3.
        if (bBiggerIsBetter ? fValue >= afBest[i] : fValue <= afBest[i])
        {
            uRank = i;
        }
    }
    if (bStore && uRank < 3)
    {
        // Shifts from the end so that no value is overwritten before it is copied. With smaller
        // better, 11 put into {10, 12, 15} gets place 1: 12 moves to the last place, 15 drops out,
        // and the result is {10, 11, 12}.
        for (uint32_t i = 2; i > uRank; --i)
        {
            afBest[i] = afBest[i - 1];
        }
        afBest[uRank] = fValue;
    }
    return uRank;
}

// Maps a result to 0 to 5000 points with a formula chosen by challenge number. It works from the
// inputs passed in; rbZero tells the caller that the recommended player count could not be used as
// a divisor.
float cClientSim::ComputeChampionshipScore(int32_t eChallenge, const sScoreInputs& r,
                                           bool& rbZero)
{
    rbZero = false;
    const float fTime = TimeShare(r.m_tTime);
    const float fScore = static_cast<float>(r.m_iScore);
    const float fMax = static_cast<float>(r.m_uScoreMax);
    float fResult = 0.0f;
    switch (eChallenge)
    {
    case 1:
    case 2:
    case 14:
    case 42:
    {
        // Adding fMax to the score difference moves its range from -fMax..fMax to 0..2*fMax, and
        // the extra 1 in the divisor leaves room for the time share. With a maximum of 2, k is
        // 1000: winning 2 to 0 gives 4000, plus up to 1000 for time.
        const float k = 5000.0f / (2.0f * fMax + 1.0f);
        fResult = (fScore + fMax - static_cast<float>(r.m_iOpponentScore)) * k + fTime * k;
        break;
    }
    case 3: case 8: case 10: case 17: case 19: case 21: case 22: case 27: case 30: case 31:
    case 37: case 38: case 40: case 43:
    {
        // The score fills fMax parts out of fMax + 1 and the time share the last one. With a
        // maximum of 4, k is 1000, so a full score gives 4000 and a fast time adds up to 1000. The
        // + 1 also keeps the divisor above zero when there is no score.
        const float k = 5000.0f / (fMax + 1.0f);
        fResult = fScore * k + fTime * k;
        break;
    }
    case 4:
    case 28:
    case 34:
        fResult = fTime * 5000.0f;
        break;
    case 5:
        // Up to 4000 points for m_fAdvancement, taken as a fraction of 1, and up to 1000 for time.
        fResult = r.m_fAdvancement * 4000.0f + fTime * 1000.0f;
        break;
    case 6:
        // Here a longer time earns more: 30 s gives 2500 and 60 s gives 5000. Longer times go over
        // the limit and are cut back at the end of the method.
        fResult = static_cast<float>(r.m_tTime * 5000.0 / 60.0);
        break;
    case 13:
        // A longer time earns more here too, along two slopes that meet at 90 s: 45 s gives 2000,
        // 90 s gives 4000, 195 s gives 4500, and from 300 s on the result stays at 5000.
        fResult = r.m_tTime < 90.0
                      ? std::min(5000.0f, static_cast<float>(r.m_tTime * 4000.0 / 90.0))
                      : std::min(5000.0f, static_cast<float>(4000.0 + (r.m_tTime - 90.0) * 1000.0 / 210.0));
        break;
    case 0: case 7: case 9: case 11: case 12: case 15: case 16: case 18: case 20: case 23:
    case 24: case 25: case 26: case 29: case 32: case 33: case 35: case 36: case 39: case 41:
    case 44:
    {
        // The player count is a divisor below. Zero or less ends with score 0 and the flag set,
        // which GetChampionshipScore reports.
        if (r.m_iRecommendedPlayers <= 0)
        {
            rbZero = true;
            return 0.0f;
        }
        const float n = static_cast<float>(r.m_iRecommendedPlayers);
        const float k = 5000.0f / n;
        // Each place is worth k points and the time share is worth one more place. With 8 players
        // k is 625: rank 1 gives 7 * 625 = 4375, plus up to 625 for time, while rank 8 keeps only
        // the time part.
        fResult = (n - static_cast<float>(r.m_iFinalRank)) * k + fTime * k;
        break;
    }
    default:
        return 0.0f;
    }
    LC_LOG("Championscore : %f", static_cast<double>(fResult));
    // Written as a negated test so that a NaN enters as well; it then becomes 5000, because it is
    // not below zero.
    if (!(fResult <= 5000.0f) || fResult < 0.0f)
    {
        LC_ASSERT(false, "Championship score overbound %f", static_cast<double>(fResult));
        fResult = fResult < 0.0f ? 0.0f : 5000.0f;
    }
    return fResult;
}

// Loads the layout of the championship from the settings file of the current launcher. When the
// ini manager or the file is missing, the layouts stay in the default state that CloseResults gave
// them.
void cClientSim::ReadChampionshipLayout()
{
    // The sections append to the unlock lists, so a second load without this would double the
    // entries. It also empties the queue of pending unlocks, so nothing that must survive may be
    // waiting there.
    CloseResults();
    if (g_pIniManager == nullptr)
    {
        return;
    }
    const char* pFile = m_eLauncher == k_LAUNCHER_CONSOLE ? "Bin/Settings/ChampionshipXBox.ini"
                                                          : "Bin/Settings/Championship.ini";
    lcIni* pIni = g_pIniManager->Open(pFile);
    if (pIni == nullptr)
    {
        return;
    }
    for (uint32_t u = 0; u < k_CHALLENGES; ++u)
    {
        ReadLayoutSection(*pIni, u);
    }
    // Pairs with the Open above. ReadLayoutSection keeps no pointer to the ini.
    g_pIniManager->Release(pIni);
}

// Fills the layout of one challenge from the section that bears its name. With no name or no such
// section, the record stays as it was.
void cClientSim::ReadLayoutSection(lcIni& rIni, uint32_t uChallenge)
{
    sChampionshipLayout& r = m_asChampionshipLayout[uChallenge];
    const char* pSection = GetChallengeName(static_cast<int32_t>(uChallenge));
    if (pSection == nullptr || !rIni.FindSection(pSection))
    {
        return;
    }
    r.m_iLine = rIni.GetIntDefault(pSection, "line", 0);
    r.m_iColumn = rIni.GetIntDefault(pSection, "col", 0);
    r.m_sBackground = rIni.GetString(pSection, "background");
    r.m_sBackgroundDisabled = rIni.GetString(pSection, "backgrounddisable");
    static const char* const k_apPREVIEWS[] = {"Preview1", "Preview2", "Preview3"};
    for (uint32_t i = 0; i < 3; ++i)
    {
        r.m_asPreviews[i] = rIni.GetString(pSection, k_apPREVIEWS[i]);
    }
    r.m_iPlayableCars = rIni.GetIntDefault(pSection, "PlayableCars", 0);
    static const char* const k_apDIRECTIONS[] = {"DirectionUp", "DirectionDown", "DirectionLeft",
                                                 "DirectionRight"};
    for (uint32_t i = 0; i < 4; ++i)
    {
        // A direction without a usable name becomes k_CHALLENGES, which means no neighbour on that
        // side; test for it before using the value as an index.
        r.m_aeNeighbours[i] = ChallengeOfName(rIni.GetString(pSection, k_apDIRECTIONS[i]));
    }
    char aCondition[40], aName[40], aX[40], aY[40];
    // Entries are numbered from 1 and the list ends at the first missing condition key or at a
    // condition of -1. With conditions 1, 2 and 4 in the file, number 4 is not read, so the
    // numbering must have no gaps.
    for (int32_t n = 1;; ++n)
    {
        std::snprintf(aCondition, sizeof(aCondition), "unlockcondition%d", n);
        std::snprintf(aName, sizeof(aName), "unlock%d", n);
        std::snprintf(aX, sizeof(aX), "unlockPosX%d", n);
        std::snprintf(aY, sizeof(aY), "unlockPosY%d", n);
        if (!HasKey(rIni, pSection, aCondition) || rIni.GetInt(pSection, aCondition) == -1)
        {
            break;
        }
        const int32_t eTarget = ChallengeOfName(rIni.GetString(pSection, aName));
        // A bad name drops only its own entry and the loop goes on. QueueUnlocks indexes the
        // profile with the stored targets without a further check, so an invalid one must not get
        // into the list.
        if (eTarget >= static_cast<int32_t>(k_CHALLENGES))
        {
            LC_TRACE("%s: %s names no challenge; entry dropped", pSection, aName);
            continue;
        }
        r.m_asUnlocks.Add({eTarget, rIni.GetInt(pSection, aCondition),
                           rIni.GetIntDefault(pSection, aX, 0), rIni.GetIntDefault(pSection, aY, 0)});
    }
    // The same numbering rule as for the challenges, but the target is a bonus number instead of a
    // name.
    for (int32_t n = 1;; ++n)
    {
        std::snprintf(aCondition, sizeof(aCondition), "bonusunlockcondition%d", n);
        std::snprintf(aName, sizeof(aName), "bonusunlock%d", n);
        std::snprintf(aX, sizeof(aX), "bonusunlockPosX%d", n);
        std::snprintf(aY, sizeof(aY), "bonusunlockPosY%d", n);
        if (!HasKey(rIni, pSection, aCondition) || rIni.GetInt(pSection, aCondition) == -1)
        {
            break;
        }
        const int32_t iBonus = rIni.GetIntDefault(pSection, aName, 0);
        // Bonus numbers run from 0 to 11. QueueUnlocks relies on this range when it indexes
        // m_aiBonus.
        if (iBonus < 0 || iBonus >= 12)
        {
            LC_TRACE("%s: %s names no bonus; entry dropped", pSection, aName);
            continue;
        }
        r.m_asBonusUnlocks.Add({iBonus, rIni.GetInt(pSection, aCondition),
                                rIni.GetIntDefault(pSection, aX, 0),
                                rIni.GetIntDefault(pSection, aY, 0)});
    }
}

// Returns layouts, result lists and queue to their empty state and gives their storage back.
// Unlocks still queued are dropped, and so are the marks for unsaved profiles; call
// FlushPendingUnlocks first if they are to be kept.
void cClientSim::CloseResults()
{
    for (sChampionshipLayout& r : m_asChampionshipLayout)
    {
        r.m_asUnlocks.FreeStorage();
        r.m_asBonusUnlocks.FreeStorage();
        r = sChampionshipLayout();
    }
    m_sChampionshipResults.m_aeUnlockedChallenges.FreeStorage();
    m_sChampionshipResults.m_auUnlockedBonuses.FreeStorage();
    m_asPendingUnlocks.FreeStorage();
    for (bool& rChanged : m_abProfileChanged)
    {
        rChanged = false;
    }
    // The achievement manager holds a raw pointer to the queue's storage, which was just freed, so
    // it has to be refreshed here.
    UpdateAchievementState();
}

// Battle points add up over a whole series. ApplyAchievementOrder calls this when the first
// challenge of a series starts.
void cClientSim::ResetDefiPoints()
{
    for (uint32_t& rPoints : m_auDefiPoints)
    {
        rPoints = 0;
    }
}

// -1 cannot be confused with a stored medal, because SFLB__ManageSoloResults stores 1 to 4.
void cClientSim::ResetLastSoloResult()
{
    m_iLastSoloMedal = -1;
    m_fLastSoloValue = k_NO_VALUE;
}

// Adds the battle points of one finisher, then shows the new standing to the active players. The
// rank comes back unchanged, so the order that carries it keeps its value. A player index out of
// range earns nothing, but the standing is still shown.
uint32_t cClientSim::SFLB__ManageDefiResults(int32_t ePlayer, uint32_t uRank)
{
    if (ePlayer >= 0 && ePlayer < static_cast<int32_t>(k_MAX_PLAYERS))
    {
        m_auDefiPoints[ePlayer] += GetBattlePoints(uRank);
    }
    // The standing by cumulated points, larger first (equal points keep the player order).
    uint32_t auOrder[k_MAX_PLAYERS], auRanks[k_MAX_PLAYERS];
    // Sorts player indices instead of the points themselves, so m_auDefiPoints stays indexed by
    // player.
    std::iota(std::begin(auOrder), std::end(auOrder), 0u);
    std::stable_sort(std::begin(auOrder), std::end(auOrder),
                     [this](uint32_t a, uint32_t b) { return m_auDefiPoints[a] > m_auDefiPoints[b]; });
    for (uint32_t i = 0; i < k_MAX_PLAYERS; ++i)
    {
        // Turns the sorted order round into a rank for each player. If the first three players
        // lead with 6, 10 and 5 points, auOrder starts 1, 0, 2 and their ranks become 2, 1 and 3.
        auRanks[auOrder[i]] = i + 1;
    }
    for (uint32_t q = 0; m_pEngines != nullptr && m_pWorldAccess != nullptr && q < k_MAX_PLAYERS; ++q)
    {
        cResidentCar* pCar = GameParams()->sPlayers[q].m_sPlayerInfo.m_bActive ? PlayerCar(q) : nullptr;
        // A car may be missing or its layout not yet initialised; such players are passed over.
        if (pCar != nullptr && pCar->GetLayout().IsInit())
        {
            pCar->GetLayout().ShowBattleStanding(m_auDefiPoints, auRanks);
        }
    }
    return uRank;
}

// Records an unlock without touching the profile or the statistics; FlushPendingUnlocks applies it
// later.
void cClientSim::QueueUnlock(int32_t iKind, uint32_t uSlot, int32_t iID)
{
    m_asPendingUnlocks.Add({iKind, static_cast<int32_t>(uSlot), iID});
    // Adding may move the array's storage, so the pointer and count held by the achievement
    // manager are renewed after each addition.
    UpdateAchievementState();
}

// The measured value of local slot 0's result and whether bigger is better; false when the
// challenge is not completed or cannot give a medal.
bool cClientSim::MeasureChampionshipValue(int32_t ePlayer, float& rValue, bool& rbBigger)
{
    const sChallengeInitInfos& rInfos = m_sChallengeInfos.m_asInitInfos;
    const sRaceRecord& r = m_asRaceRecords[ePlayer & 7];
    // The default direction comes from the challenge; the position case below overrides it,
    // because a smaller rank is better.
    rbBigger = rInfos.m_bBiggerIsBetter;
    switch (rInfos.m_eChampionType)
    {
    case E_CHAMPION_TYPES::E_CHAMPION_TYPE_POSITION:
        rbBigger = false;
        // rValue is left as the caller set it, and SFLB__ManageChampionshipResults has already put
        // the rank there.
        return true; // the rank is the value
    case E_CHAMPION_TYPES::E_CHAMPION_TYPE_TIME:
        rValue = static_cast<float>(r.m_tTime);
        // A time counts only when the full score was reached, or when the challenge has no score
        // to reach. Otherwise an unfinished run could win a medal with a short time.
        return rInfos.uScoreMax == 0 || r.m_iScore == static_cast<int32_t>(rInfos.uScoreMax);
    case E_CHAMPION_TYPES::E_CHAMPION_TYPE_SCORE:
        LC_ASSERT(rInfos.uScoreMax > 0,
                  "Can't use score for championship medals because this challenge doesn't have a score");
        rValue = static_cast<float>(rInfos.m_eRaceStyle == E_RACESTYLE_JUMP ? r.m_iJumpScore
                                                                          : r.m_iScore);
        return true;
    case E_CHAMPION_TYPES::E_CHAMPION_TYPE_SCOREDIFF:
    {
        LC_ASSERT(rInfos.uScoreMax > 0, "Can't use score diff for championship medals because "
                                        "this challenge doesn't have a score");
        const int32_t eOpponent = FindOpponent(ePlayer);
        // Without an opponent the difference is the player's own score: 5 against nobody gives 5,
        // 5 against 3 gives 2.
        const int32_t iOpponent = eOpponent != k_PLAYER_NONE ? m_asRaceRecords[eOpponent].m_iScore : 0;
        rValue = static_cast<float>(r.m_iScore - iOpponent);
        return true;
    }
    default:
        // A result of no known type gives no medal at all.
        LC_ASSERT(false, "unmanaged data type");
        return false;
    }
}

// Works out the medal of the first local player, stores it, finds what it unlocks and shows the
// results. It returns 1 to 3 for a medal, best first, and 4 for none. For another player the value
// passed in comes back and nothing is changed.
uint32_t cClientSim::SFLB__ManageChampionshipResults(int32_t ePlayer, uint32_t uValue)
{
    if (ePlayer != m_aeLocalPlayers[0])
    {
        return uValue;
    }
    const sChallengeInitInfos& rInfos = m_sChallengeInfos.m_asInitInfos;
    float fValue = static_cast<float>(uValue);
    bool bBigger = false;
    const bool bCompleted = MeasureChampionshipValue(ePlayer, fValue, bBigger);
    uint32_t n = 3;
    // Stops at the first threshold met, so thresholds must run from the hardest to the easiest.
    // With times of 60, 70 and 80 s, a run of 72 s misses the first two and gives n = 2. An
    // uncompleted challenge skips the loop and keeps n = 3.
    for (uint32_t i = 0; i < 3 && bCompleted && n == 3; ++i)
    {
        const float fThreshold = rInfos.m_afMedalThresholds[i];
        n = (bBigger ? fValue >= fThreshold : fValue <= fThreshold) ? i : 3;
    }
    // Status and place run in opposite directions: n = 0 gives status 4, n = 2 gives 2, and n = 3,
    // no medal, gives 1.
    const int32_t iStatus = 4 - static_cast<int32_t>(n);
    sChampionshipLayoutResults& rResults = m_sChampionshipResults;
    // The lists show what this one result opened, so entries of the previous result must go first.
    rResults.m_aeUnlockedChallenges.RemoveAll();
    rResults.m_auUnlockedBonuses.RemoveAll();
    sPlayerProfile& rProfile = m_pEngines->GetDataBank()->GetPlayerProfile(0);
    const int32_t eChallenge = GameParams()->m_eChallenge;
    const bool bCheated = rProfile.m_uFlag0 != 0 || rProfile.m_uFlag1 != 0;
    // Guards the indexing of m_aiChallenges and keeps a flagged profile from gaining a medal or a
    // queued unlock.
    const bool bProgress =
        !bCheated && eChallenge >= 0 && eChallenge < static_cast<int32_t>(k_CHALLENGES);
    // The new medal is stored before the fixed unlocks count the medals, so the medal that
    // completes their count opens the challenge with this very result.
    if (bProgress && iStatus > rProfile.m_aiChallenges[eChallenge])
    {
        rProfile.m_aiChallenges[eChallenge] = iStatus;
        m_abProfileChanged[0] = true;
    }
    SFLB__CheckHardCodedUnlocks(E_CHALLENGES::E_CHALLENGE_ANT_BOBSLEIGH,
                                E_CHALLENGES::E_CHALLENGE_GERBALRACE, 4, rResults);
    SFLB__CheckHardCodedUnlocks(E_CHALLENGES::E_CHALLENGE_ANT_WATERESCAPE,
                                E_CHALLENGES::E_CHALLENGE_FRBISTROPOOL, 3, rResults);
    SFLB__CheckHardCodedUnlocks(E_CHALLENGES::E_CHALLENGE_ANT_RACE,
                                E_CHALLENGES::E_CHALLENGE_GERBALCLEANTABLE, 3, rResults);
    // After the fixed unlocks: a challenge they opened is no longer locked, so it is neither
    // queued nor listed a second time.
    if (bProgress && iStatus >= E_CHAMPIONSHIP_STATUS_BRONZE)
    {
        QueueUnlocks(static_cast<uint32_t>(eChallenge), rResults);
    }
    rResults.m_fScore = GetChampionshipScore();
    if (cResidentCar* pCar = PlayerCar(static_cast<uint32_t>(ePlayer)))
    {
        pCar->GetLayout().ShowChampionshipResults(m_asChampionshipLayout, rResults);
    }
    return n + 1;
}

// Queues the challenges and bonuses that the layout lists for this challenge and that the profile
// does not have yet. The profile entries stay locked until FlushPendingUnlocks; the result lists
// are filled now so that the screen can show them.
void cClientSim::QueueUnlocks(uint32_t uChallenge, sChampionshipLayoutResults& rResults)
{
    sPlayerProfile& rProfile = m_pEngines->GetDataBank()->GetPlayerProfile(0);
    const sChampionshipLayout& rLayout = m_asChampionshipLayout[uChallenge];
    for (uint32_t u = 0; u < rLayout.m_asUnlocks.GetSize(); ++u)
    {
        const int32_t eTarget = rLayout.m_asUnlocks[u].m_eChallenge;
        if (rProfile.m_aiChallenges[eTarget] == E_CHAMPIONSHIP_STATUS_LOCKED)
        {
            QueueUnlock(k_KIND_CHALLENGE, 0, eTarget);
            rResults.m_aeUnlockedChallenges.Add(eTarget);
            m_abProfileChanged[0] = true;
        }
    }
    for (uint32_t u = 0; u < rLayout.m_asBonusUnlocks.GetSize(); ++u)
    {
        const int32_t iBonus = rLayout.m_asBonusUnlocks[u].m_iBonus;
        if (rProfile.m_aiBonus[iBonus] == 0)
        {
            QueueUnlock(k_KIND_BONUS, 0, iBonus);
            rResults.m_auUnlockedBonuses.Add(static_cast<uint32_t>(iBonus));
            m_abProfileChanged[0] = true;
        }
    }
}

// Opens one challenge that depends on the number of medals instead of on the layout. Unlike
// QueueUnlocks, it writes the profile and saves it at once, so the new status is visible to the
// checks that follow.
void cClientSim::SFLB__CheckHardCodedUnlocks(int32_t eUnlock, int32_t eRequired, int32_t eStatus,
                                             sChampionshipLayoutResults& rResults)
{
    sPlayerProfile& rProfile = m_pEngines->GetDataBank()->GetPlayerProfile(0);
    // Nothing to do if the challenge is already open, or if the one it depends on is not open yet.
    if (rProfile.m_aiChallenges[eUnlock] != E_CHAMPIONSHIP_STATUS_LOCKED ||
        rProfile.m_aiChallenges[eRequired] < E_CHAMPIONSHIP_STATUS_OPEN)
    {
        return;
    }
    int32_t iCount = 0;
    for (int32_t iStatus : rProfile.m_aiChallenges)
    {
        // A better medal counts towards a lower requirement too, since the test is "at least
        // eStatus".
        iCount += iStatus >= eStatus ? 1 : 0;
    }
    // Gold needs 30 challenges at that status, the other levels 20. With 19 silver or better, a
    // silver requirement is not yet met; the twentieth opens it.
    if (iCount < (eStatus == E_CHAMPIONSHIP_STATUS_GOLD ? 30 : 20))
    {
        return;
    }
    rProfile.m_aiChallenges[eUnlock] = E_CHAMPIONSHIP_STATUS_OPEN;
    rResults.m_aeUnlockedChallenges.Add(eUnlock);
    if (g_pGameLib != nullptr)
    {
        g_pGameLib->SaveProfile(0);
    }
}

// Gathers the race record, advancement and rules of the first local player and hands them to
// ComputeChampionshipScore. The finish must already be written to m_asRaceRecords. Without a valid
// local player the score is 0.
float cClientSim::GetChampionshipScore()
{
    const int32_t ePlayer = m_aeLocalPlayers[0];
    if (ePlayer < 0 || ePlayer >= static_cast<int32_t>(k_MAX_PLAYERS))
    {
        return 0.0f;
    }
    const sRaceRecord& r = m_asRaceRecords[ePlayer];
    const int32_t eChallenge = GameParams()->m_eChallenge;
    sScoreInputs s;
    s.m_tTime = r.m_tTime;
    s.m_iScore = r.m_iScore;
    s.m_iFinalRank = r.m_iFinalRank;
    s.m_fAdvancement = m_afPlayerAdvancement[ePlayer];
    s.m_uScoreMax = m_sChallengeInfos.m_asInitInfos.uScoreMax;
    const int32_t eOpponent = FindOpponent(ePlayer);
    s.m_iOpponentScore = eOpponent != k_PLAYER_NONE ? m_asRaceRecords[eOpponent].m_iScore : 0;
    // The challenge number is used to look up the level, so it is checked first; otherwise the
    // recommended player count keeps its initial value.
    if (eChallenge >= 0 && eChallenge < static_cast<int32_t>(k_CHALLENGES))
    {
        s.m_iRecommendedPlayers =
            m_pEngines->GetLevelFileName(eChallenge).m_sRules.m_iRecommendedPlayers;
    }
    bool bZero = false;
    const float fScore = ComputeChampionshipScore(eChallenge, s, bZero);
    if (bZero)
    {
        ReportZeroDivisor("recommended players");
    }
    return fScore;
}

// Local slot 0's bests of the current level. The game library makes the entry when a level
// starts; one still missing is reported and made from the level's own bests. Null without a
// level name.
sLevelRecord* cClientSim::FindLevelRecord(bool bReport)
{
    sPlayerProfile& rProfile = m_pEngines->GetDataBank()->GetPlayerProfile(0);
    const lcStringFixed<126>& rLevel = GameParams()->m_sLevelName;
    for (uint32_t u = 0; u < rProfile.m_aLevelRecords.GetSize(); ++u)
    {
        sLevelRecord& rRecord = rProfile.m_aLevelRecords[u];
        // Names match without regard to case, but only between texts of the same character width.
        if (rRecord.m_sLevelName.IsWide() == rLevel.IsWide() &&
            SameName(rRecord.m_sLevelName.GetText(), rLevel.GetText()))
        {
            return &rRecord;
        }
    }
    if (bReport)
    {
        LC_TRACE("pScores");
    }
    if (rLevel.GetLength() == 0)
    {
        return nullptr; // no level: nothing to keep bests for
    }
    sLevelRecord sNew;
    sNew.m_sLevelName = rLevel;
    const int32_t eChallenge = GameParams()->m_eChallenge;
    const bool bKnown = eChallenge >= 0 && eChallenge < static_cast<int32_t>(k_CHALLENGES);
    // A new entry starts from the best values in the level's rules, so a first result has to match
    // or beat those to get a place. An unknown challenge starts from k_UNSET_RESULT.
    for (uint32_t i = 0; i < 3; ++i)
    {
        sNew.m_afBest[i] =
            bKnown ? m_pEngines->GetLevelFileName(eChallenge).m_sRules.m_afBestValues[i]
                   : k_UNSET_RESULT;
    }
    sNew.m_iChampionshipRank = k_UNSET_RANK;
    sNew.m_fChampionshipBest = k_UNSET_RESULT;
    rProfile.m_aLevelRecords.Add(sNew);
    // Points into the profile's own array, after the copy was added. It must not be held across a
    // further addition, which may move the storage.
    return &rProfile.m_aLevelRecords.Last();
}

// Places a solo result among the three bests of the level and returns 1 to 3, or 4 when it earns
// no place. Results that do not count return early and leave the last solo medal and value as they
// were.
uint32_t cClientSim::SFLB__ManageSoloResults(int32_t ePlayer, uint32_t /*uValue*/)
{
    const sChallengeInitInfos& rInfos = m_sChallengeInfos.m_asInitInfos;
    const sRaceRecord& r = m_asRaceRecords[ePlayer & 7];
    const sRaceParams& rRace = GameParams()->m_sRaceParams;
    float fValue = m_fLastSoloValue;
    switch (rInfos.m_eScoringChampionType)
    {
    case E_CHAMPION_TYPES::E_CHAMPION_TYPE_TIME:
        fValue = static_cast<float>(r.m_tTime);
        // A time counts only with the full score, except in the keep-away style, where the score
        // is not compared. In the slippery-slope style a positive m_fWinningParam is also a limit:
        // with 60, a time of 60 s or more earns nothing.
        if ((r.m_iScore != static_cast<int32_t>(rInfos.uScoreMax) &&
             rInfos.m_eRaceStyle != E_RACESTYLE_KEEPAWAY) ||
            (rInfos.m_eRaceStyle == E_RACESTYLE_SLIPPERYSLOPE && rRace.m_fWinningParam > 0.0f &&
             fValue >= rRace.m_fWinningParam))
        {
            return 4;
        }
        break;
    case E_CHAMPION_TYPES::E_CHAMPION_TYPE_SCORE:
        fValue = static_cast<float>(rInfos.m_eRaceStyle == E_RACESTYLE_JUMP ? r.m_iJumpScore
                                                                          : r.m_iScore);
        break;
    default:
        // No known measure: no best value either.
        LC_ASSERT(false, "unmanaged data type");
        return 4;
    }
    sLevelRecord* pScores = FindLevelRecord(true);
    if (pScores == nullptr)
    {
        return 4;
    }
    // Outside a live game the place is still worked out for display, but the bests are not
    // changed.
    const uint32_t uRank = InsertBestValue(pScores->m_afBest, fValue,
                                           rRace.m_sScoring.m_bBiggerIsBetter, m_bLiveGame);
    // Only marks the profile; the save itself happens in FlushPendingUnlocks.
    if (m_bLiveGame && uRank < 3)
    {
        m_abProfileChanged[0] = true;
    }
    m_iLastSoloMedal = static_cast<int32_t>(uRank + 1);
    m_fLastSoloValue = fValue;
    return uRank + 1;
}

// Copies the present players into one table for the results screen of a network game. In solo play
// it returns at once and leaves the table as it was.
void cClientSim::BuildNetworkResults()
{
    if (m_pEngines->nGetNetStatus() == E_NET_STATUS_SOLO)
    {
        return;
    }
    // The count and the highest rank build up in the loop below, so the table must start empty.
    m_sNetworkResults = sNetworkResults();
    const sGameParams& rParams = *GameParams();
    m_sNetworkResults.m_eChallenge = rParams.m_eChallenge;
    m_sNetworkResults.m_eCarType = rParams.m_sRaceParams.m_eCarType;
    // The weakest-link style uses type 0, which shows no value, whatever its scoring says.
    m_sNetworkResults.m_uResultType =
        rParams.m_sRaceParams.m_iRaceStyle == E_RACESTYLE_WEAKESTLINK
            ? 0
            : static_cast<uint32_t>(rParams.m_sRaceParams.m_sScoring.m_iResultType);
    for (uint32_t p = 0; p < k_MAX_PLAYERS; ++p)
    {
        if (!IsPresent(p))
        {
            continue;
        }
        // The table is smaller than or equal to a fixed size, so players past it are left out and
        // not written beyond its end.
        if (m_sNetworkResults.m_uCount >= k_MAX_NETWORK_PLAYERS)
        {
            LC_ASSERT(false, "iResultIndex < k_MAX_NETWORK_PLAYERS");
            continue;
        }
        const sPlayerInfo& rInfo = rParams.sPlayers[p].m_sPlayerInfo;
        const sRaceRecord& r = m_asRaceRecords[p];
        sNetworkResultEntry& rEntry = m_sNetworkResults.m_asEntries[m_sNetworkResults.m_uCount++];
        rEntry.m_sName.AssignText(rInfo.m_sName.GetText());
        rEntry.m_eTeam = rInfo.m_eTeam;
        rEntry.m_eCountry = rInfo.eCountry;
        rEntry.m_iFinalRank = r.m_iFinalRank;
        rEntry.m_aiValues[0] = rInfo.m_aiValues[0];
        rEntry.m_aiValues[1] = rInfo.m_aiValues[1];
        // A negative rank is raised to 0 before the cast; as an unsigned number, -1 would become
        // the highest rank of all.
        m_sNetworkResults.m_uHighestFinalRank =
            std::max(m_sNetworkResults.m_uHighestFinalRank, static_cast<uint32_t>(std::max(0, r.m_iFinalRank)));
        // The type picks which field of the race record becomes the shown value: 1 is the time, 2
        // the score, 3 the second time and 4 the jump score.
        switch (m_sNetworkResults.m_uResultType)
        {
        case 0:
            rEntry.m_fValue = 0.0f;
            break;
        case 1:
            rEntry.m_fValue = static_cast<float>(r.m_tTime);
            break;
        case 2:
            rEntry.m_fValue = static_cast<float>(r.m_iScore);
            break;
        case 3:
            rEntry.m_fValue = static_cast<float>(r.m_tSecondTime);
            break;
        case 4:
            rEntry.m_fValue = static_cast<float>(r.m_iJumpScore);
            break;
        case 5:
            rEntry.m_fValue = 0.0f;
            LC_TRACE("uninitialized result type");
            break;
        default:
            LC_ERROR("unknown result type");
            break;
        }
    }
}

// Puts achievements that are reached but not yet in the platform's statistics into the queue. With
// either of the two cheat codes active, none are queued.
void cClientSim::QueueAchievements()
{
    if (m_pAchievementManager == nullptr ||
        m_pEngines->IsCheatCodeActive(E_CHEAT_CODES::E_CHEAT_CODE_FASTROCKET) ||
        m_pEngines->IsCheatCodeActive(E_CHEAT_CODES::E_CHEAT_CODE_TURBOPACK))
    {
        return;
    }
    for (uint32_t uSlot = 0; uSlot < k_MAX_LOCAL_PLAYERS; ++uSlot)
    {
        for (int32_t a = 0; a < E_ACHIEVEMENTS::NUMBER; ++a)
        {
            const cAchievement* pAchievement = m_pAchievementManager->GetAchievement(uSlot, a);
            if (pAchievement != nullptr && pAchievement->m_bAchieved &&
                !m_pAchievementManager->IsInStatistics(a))
            {
                QueueUnlock(k_KIND_ACHIEVEMENT, uSlot, a);
            }
        }
    }
}

// Applies what has been queued, in order, then empties the queue and saves the marked profiles.
// Three unlocks for one player lead to one save, because they only set the same mark.
void cClientSim::FlushPendingUnlocks()
{
    cDataBank* pBank = m_pEngines->GetDataBank();
    for (uint32_t u = 0; u < m_asPendingUnlocks.GetSize(); ++u)
    {
        const sPendingUnlock& r = m_asPendingUnlocks[u];
        // The mask and the remainders below keep each index inside its array, whatever the queue
        // entry holds.
        const uint32_t uSlot = static_cast<uint32_t>(r.m_iLocalPlayer) & 3;
        sPlayerProfile& rProfile = pBank->GetPlayerProfile(uSlot);
        switch (r.m_iKind)
        {
        case k_KIND_ACHIEVEMENT:
            if (m_pAchievementManager != nullptr)
            {
                m_pAchievementManager->UnlockInStatistics(r.m_iId);
            }
            break;
        case k_KIND_CHALLENGE:
            // Raises a locked challenge to open, but keeps a higher status, so a medal won before
            // the flush is not lost.
            rProfile.m_aiChallenges[static_cast<uint32_t>(r.m_iId) % k_CHALLENGES] =
                std::max(rProfile.m_aiChallenges[static_cast<uint32_t>(r.m_iId) % k_CHALLENGES],
                         static_cast<int32_t>(E_CHAMPIONSHIP_STATUS_OPEN));
            m_abProfileChanged[uSlot] = true;
            break;
        case k_KIND_BONUS:
            rProfile.m_aiBonus[static_cast<uint32_t>(r.m_iId) % 12] = 1;
            m_abProfileChanged[uSlot] = true;
            break;
        default:
            break;
        }
    }
    m_asPendingUnlocks.RemoveAll();
    // The queue is empty now, and the achievement manager must not go on reading the old count.
    UpdateAchievementState();
    for (uint32_t uSlot = 0; uSlot < k_MAX_LOCAL_PLAYERS; ++uSlot)
    {
        if (m_abProfileChanged[uSlot] && g_pGameLib != nullptr)
        {
            g_pGameLib->SaveProfile(uSlot);
        }
        // Cleared for each slot, so the next flush saves only profiles changed after this one.
        m_abProfileChanged[uSlot] = false;
    }
}

// What the achievement rules read of this simulation.
void cClientSim::UpdateAchievementState()
{
    if (m_pAchievementManager == nullptr)
    {
        return;
    }
    sAchievementClientState& rState = m_pAchievementManager->GetClientState();
    // The manager borrows this pointer and does not own the entries. Code that adds to, empties or
    // frees the queue must call this method afterwards, or the manager would read old storage.
    rState.m_pPending = m_asPendingUnlocks.GetData();
    rState.m_uPendingCount = m_asPendingUnlocks.GetSize();
    for (uint32_t p = 0; p < k_MAX_PLAYERS; ++p)
    {
        rState.m_abLocalPNJ[p] = m_abLocalPNJ[p];
        rState.m_auCarIds[p] = m_asPlayersData[p].m_uCarID;
        rState.m_auLocalIndex[p] = GetLocalIndex(static_cast<int32_t>(p));
    }
}

// Counts a finish and finds out whether the humans, and then all players, are done. Only a solo
// game or the server counts; in other network states the counters are left alone.
void cClientSim::CountFinishedPlayer(int32_t ePlayer)
{
    const E_NET_STATUS eStatus = m_pEngines->nGetNetStatus();
    if (eStatus != E_NET_STATUS_SOLO && eStatus != E_NET_STATUS_SERVER)
    {
        return;
    }
    ++m_uPlayersFinished;
    // Players marked in m_abLocalPNJ count as finished players but not as humans.
    m_uHumansFinished += m_abLocalPNJ[ePlayer] ? 0 : 1;
    // Humans declared finished by other means count too: with 3 expected, 2 finishes and 1
    // declaration complete the set. The game then pauses and the human counters go back to zero.
    if (m_uHumansFinished + m_uHumansDeclaredFinished == m_uHumansExpected)
    {
        m_bAllHumansFinished = true;
        SetPause(true);
        m_uHumansFinished = m_uHumansDeclaredFinished = m_uHumansExpected = 0;
    }
    m_bAllFinished = m_uPlayersExpected == m_uPlayersFinished;
}

// A player's finish: its rank and time, the finish counters, the result managers, the
// achievements of local players, and the records.
void cClientSim::ApplyPlayerFinished(sOrder* pOrder)
{
    // OrderAs gives a const view, but the result is written back into the order's m_fValue below,
    // so readers of the order after this method see the medal or place instead of the raw rank.
    sOrderValidation* pValidation =
        const_cast<sOrderValidation*>(OrderAs<sOrderValidation>(pOrder));
    const int32_t ePlayer = pValidation != nullptr ? GetPlayerFromCar(pOrder->GetResidentID())
                                                   : k_PLAYER_NONE;
    // Rejects orders of another kind, unknown cars and values that are not finite before any state
    // changes. The finite test matters because the rank is converted to an integer below.
    if (pValidation == nullptr || pValidation->m_iKind != 7 || ePlayer < 0 ||
        ePlayer >= static_cast<int32_t>(k_MAX_PLAYERS) || !std::isfinite(pValidation->m_fValue) ||
        !std::isfinite(pValidation->m_fValue2))
    {
        return;
    }
    sRaceRecord& r = m_asRaceRecords[ePlayer];
    const sChallengeInitInfos& rInfos = m_sChallengeInfos.m_asInitInfos;
    // Clamped first, because converting a float outside the integer's range is undefined. m_fValue
    // carries the rank and m_fValue2 the time.
    r.m_iFinalRank = static_cast<int32_t>(std::clamp(pValidation->m_fValue, 0.0f, 1.0e6f));
    // With a winning time the record holds the difference: a winning time of 300 s and a value of
    // 120 give 180 s. This must be written before the result managers run, since they read the
    // record.
    r.m_tTime = rInfos.m_bHasWinningTime ? rInfos.m_tWinningTime - pValidation->m_fValue2
                                         : static_cast<double>(pValidation->m_fValue2);
    // Runs before the managers and may set m_bAllHumansFinished, which decides at the end whether
    // the race is closed.
    CountFinishedPlayer(ePlayer);
    UpdateAchievementState();
    const uint32_t uRank = static_cast<uint32_t>(r.m_iFinalRank);
    // A series value of 4 means that no battle series is being played; any other value takes the
    // battle path.
    if (GameParams()->m_iBattleSeries != 4)
    {
        pValidation->m_fValue = static_cast<float>(SFLB__ManageDefiResults(ePlayer, uRank));
    }
    else if (m_bChampionship)
    {
        pValidation->m_fValue = static_cast<float>(SFLB__ManageChampionshipResults(ePlayer, uRank));
        for (int32_t a : {E_ACHIEVEMENTS::BRONZERUMBLE, E_ACHIEVEMENTS::SILVERFIGHT,
                          E_ACHIEVEMENTS::GOLDSTRUGGLE, E_ACHIEVEMENTS::LOADED})
        {
            if (m_pAchievementManager != nullptr)
            {
                m_pAchievementManager->Notify(0, a, 0.0f);
            }
        }
    }
    if (GameParams()->m_iBattleSeries == 4 && !m_bChampionship)
    {
        // Best values are kept only in race mode 0; in other modes the order keeps its raw rank.
        if (rInfos.m_eRaceMode == 0)
        {
            pValidation->m_fValue = static_cast<float>(SFLB__ManageSoloResults(ePlayer, uRank));
        }
        // Each local player's screen gets the finisher's record, also when the finisher plays
        // elsewhere.
        for (int32_t eLocal : m_aeLocalPlayers)
        {
            cResidentCar* pCar = eLocal != k_PLAYER_NONE ? PlayerCar(eLocal) : nullptr;
            if (pCar != nullptr && pCar->GetLayout().IsInit())
            {
                pCar->GetLayout().AddPlayerResult(r, static_cast<uint32_t>(ePlayer));
            }
        }
    }
    const uint32_t uLocal = GetLocalIndex(ePlayer);
    // Players without a local slot get an index outside the range and bring no result to the
    // achievement rules.
    if (uLocal < k_MAX_LOCAL_PLAYERS && m_pAchievementManager != nullptr)
    {
        // Passes the raw rank and time. m_fValue may by now hold a medal place and would mislead
        // the rules.
        m_pAchievementManager->OnChallengeResult(uLocal, static_cast<float>(uRank),
                                                 pValidation->m_fValue2);
    }
    // Finishers who are not human can still arrive after the flag is set; leaving them out keeps
    // them from building the results again.
    if (m_bAllHumansFinished && !m_abLocalPNJ[ePlayer])
    {
        CloseHumansRace();
    }
    UpdateRaceRecords();
}

// Every human is done: the achievements and the network result table are made once.
void cClientSim::CloseHumansRace()
{
    if (m_pAchievementManager != nullptr)
    {
        E_PLAYERS aeLocal[k_MAX_LOCAL_PLAYERS];
        for (uint32_t u = 0; u < k_MAX_LOCAL_PLAYERS; ++u)
        {
            aeLocal[u] = E_PLAYERS(m_aeLocalPlayers[u]);
        }
        // Comes before QueueAchievements, which scans the achieved flags, so an achievement
        // reached through this notice is queued in the same pass.
        m_pAchievementManager->NotifyLocalPlayerCount(aeLocal);
    }
    QueueAchievements();
    BuildNetworkResults();
}

// The orders that feed the achievement rules.
void cClientSim::ApplyAchievementOrder(const sOrder* pOrder)
{
    if (m_pAchievementManager == nullptr)
    {
        return;
    }
    // The rules read car and player data through the shared state, so it is refreshed before they
    // are told of the order.
    UpdateAchievementState();
    switch (pOrder->GetType())
    {
    case sOrderGameReset::k_TYPE:
        if (const sOrderGameReset* pReset = OrderAs<sOrderGameReset>(pOrder))
        {
            if (pReset->m_uValue == 0)
            {
                m_pAchievementManager->ResetCounters();
            }
        }
        break;
    case sOrderGameStart::k_TYPE:
        ResetLastSoloResult();
        // Points are cleared only at the first challenge of a battle series; later ones keep
        // adding to the same totals.
        if (GameParams()->m_iBattleSeries != 4 && GameParams()->m_uDefiChallengeIndex == 0)
        {
            ResetDefiPoints();
        }
        m_pAchievementManager->OnGameStart();
        break;
    case sOrder99::k_TYPE:
        if (const sOrder99* p99 = OrderAs<sOrder99>(pOrder))
        {
            // Only kinds 3 and 4 of this order concern the achievements; other kinds are ignored.
            if (p99->m_iKind == 3)
            {
                m_pAchievementManager->NotifyTreasureHunt(pOrder->GetResidentID());
            }
            else if (p99->m_iKind == 4)
            {
                m_pAchievementManager->NotifyAlienHunt(pOrder->GetResidentID());
            }
        }
        break;
    case sOrder100::k_TYPE:
        m_pAchievementManager->NotifyCantPickThis(pOrder->GetResidentID());
        break;
    case sOrder110::k_TYPE:
        m_pAchievementManager->NotifyBallGames();
        break;
    default:
        break;
    }
}
