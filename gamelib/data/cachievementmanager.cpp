/*
 * Feeds game events to the achievement rules of the local players and copies the results to Steam.
 * Init builds one flat array of rules, a block of thirteen per local player, and the event methods
 * end in Notify, which passes a value, the engines and the shared client state to one rule's
 * Check. OnGameStart also resets most rules directly. StoreAchieved later reads the achieved flags
 * of the rules and sets the matching Steam achievements. Events take effect between Init and
 * Close; outside that span the array holds no rules to run.
 */
#include "cachievementmanager.h"

#include "cdatabank.h"
#include "cengines.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "steam_api.h"

cAchievementManager::~cAchievementManager()
{
    LC_ASSERT_AS(!m_bInit, "m_bInit==false", "close before destroy");
    // Close runs whatever the assertion found, so the rules are deleted even when the owner did
    // not close first.
    Close();
}

void cAchievementManager::Init(cEngines* pEngines, cClientSim* pClientSim)
{
    // A repeated Init first deletes the rules of the previous one; their pointers would otherwise
    // be overwritten and leaked.
    if (m_bInit)
    {
        Close();
    }
    m_pEngines = pEngines;
    m_pClientSim = pClientSim;
    for (uint32_t i = 0; i < k_MAX_LOCAL_PLAYERS; ++i)
    {
        // Block of this player: local player 2 starts at entry 2 * 13 = 26.
        cAchievement** ppPlayer = &m_apAchievements[i * E_ACHIEVEMENTS::NUMBER];
        CreateAchievements(ppPlayer);
        // The factory must fill all thirteen entries, because each is dereferenced here to tell
        // the rule which local player it belongs to.
        for (uint32_t a = 0; a < E_ACHIEVEMENTS::NUMBER; ++a)
        {
            ppPlayer[a]->m_uLocalIndex = i;
        }
    }
    m_bInit = true;
}

void cAchievementManager::Close()
{
    for (cAchievement*& rpAchievement : m_apAchievements)
    {
        LC_DELETE(rpAchievement);
    }
    m_bInit = false;
}

cAchievement* cAchievementManager::GetAchievement(uint32_t uLocalPlayer,
                                                  E_ACHIEVEMENTS eAchievement) const
{
    // The enumeration lets negative values and 13 itself pass, so the index is tested here. As
    // unsigned, -1 becomes 4294967295 and fails the same upper-bound test.
    const auto uAchievement = static_cast<uint32_t>(eAchievement.Get());
    if (uLocalPlayer >= k_MAX_LOCAL_PLAYERS || uAchievement >= E_ACHIEVEMENTS::NUMBER)
    {
        return nullptr;
    }
    return m_apAchievements[uLocalPlayer * E_ACHIEVEMENTS::NUMBER + uAchievement];
}

void cAchievementManager::Notify(uint32_t _uLocalPlayer, E_ACHIEVEMENTS _eAchievement, float fValue)
{
    LC_ASSERT_AS(_uLocalPlayer < k_MAX_LOCAL_PLAYERS, "_uLocalPlayer<k_MAX_LOCAL_PLAYERS");
    LC_ASSERT_AS(static_cast<uint32_t>(_eAchievement.Get()) < E_ACHIEVEMENTS::NUMBER,
                 "_eAchievement<E_ACHIEVEMENTS::NUMBER");
    LC_ASSERT(m_pEngines);
    cAchievement* pAchievement = GetAchievement(_uLocalPlayer, _eAchievement);
    // The assertions above report; this test is what makes the call do nothing. It also covers
    // calls before Init, when the entries are still null.
    if (pAchievement != nullptr && m_pEngines != nullptr)
    {
        pAchievement->Check(fValue, m_pEngines, m_sClientState);
    }
}

void cAchievementManager::CheckAll(const int32_t* pOrder, uint32_t uCount, float fValue)
{
    for (uint32_t i = 0; i < k_MAX_LOCAL_PLAYERS; ++i)
    {
        // One player's rules all run, in the order of the list, before the next player's.
        for (uint32_t u = 0; u < uCount; ++u)
        {
            Notify(i, pOrder[u], fValue);
        }
    }
}

// Chain racing and hero keep their counts from game to game: they only get a zero.
void cAchievementManager::OnGameStart()
{
    // All achievement indices except 6 (CHAINRACING) and 10 (HERO). The m_bInit test in the loop
    // below keeps Reset from being called on null entries.
    static const int32_t k_aRESET[] = {0, 1, 2, 12, 3, 4, 5, 7, 8, 9, 11};
    for (uint32_t i = 0; i < k_MAX_LOCAL_PLAYERS && m_bInit; ++i)
    {
        for (int32_t a : k_aRESET)
        {
            GetAchievement(i, a)->Reset();
        }
        Notify(i, E_ACHIEVEMENTS::CHAINRACING, 0.0f);
        Notify(i, E_ACHIEVEMENTS::HERO, 0.0f);
    }
}

void cAchievementManager::ResetCounters()
{
    // The same seven rules in the same order as OnChallengeResult, given 0 where a result gives a
    // position counted from 1.
    static const int32_t k_aORDER[] = {6, 10, 1, 2, 12, 4, 8};
    CheckAll(k_aORDER, 7, 0.0f);
}

void cAchievementManager::OnChallengeResult(uint32_t uLocalPlayer, float fPosition, float fTime)
{
    // This rule is judged on the time; the seven below receive the finishing position.
    Notify(uLocalPlayer, E_ACHIEVEMENTS::ULTRAFASTFOOD, fTime);
    static const int32_t k_aORDER[] = {6, 10, 1, 2, 12, 4, 8};
    for (int32_t a : k_aORDER)
    {
        Notify(uLocalPlayer, a, fPosition);
    }
}

void cAchievementManager::NotifyLocalPlayerCount(
    const E_PLAYERS aeLocalPlayers[k_MAX_LOCAL_PLAYERS])
{
    // The total must be complete before the first rule is told: with slots 0 and 2 in use, both
    // players are notified with 2.
    int32_t iCount = 0;
    for (uint32_t i = 0; i < k_MAX_LOCAL_PLAYERS; ++i)
    {
        iCount += aeLocalPlayers[i].Get() != E_PLAYERS::E_PLAYER_NONE ? 1 : 0;
    }
    for (uint32_t i = 0; i < k_MAX_LOCAL_PLAYERS; ++i)
    {
        if (aeLocalPlayers[i].Get() != E_PLAYERS::E_PLAYER_NONE)
        {
            Notify(i, E_ACHIEVEMENTS::REALFUN, static_cast<float>(iCount));
        }
    }
}

// A car that belongs to no local player is ignored.
void cAchievementManager::NotifyByCar(uint32_t uCarId, E_ACHIEVEMENTS eAchievement)
{
    for (uint32_t p = 0; p < 8; ++p)
    {
        if (m_sClientState.m_auCarIds[p] == uCarId)
        {
            // Translates the game's player slot into a local player index; the search ends at the
            // first slot that holds the car.
            const uint32_t uLocal = m_sClientState.m_auLocalIndex[p];
            if (uLocal < k_MAX_LOCAL_PLAYERS)
            {
                Notify(uLocal, eAchievement, -1.0f);
            }
            return;
        }
    }
}

void cAchievementManager::NotifyCantPickThis(uint32_t uCarId)
{
    NotifyByCar(uCarId, E_ACHIEVEMENTS::CANTPICKTHIS);
}

void cAchievementManager::NotifyTreasureHunt(uint32_t uCarId)
{
    NotifyByCar(uCarId, E_ACHIEVEMENTS::TREASUREHUNT);
}

void cAchievementManager::NotifyAlienHunt(uint32_t uCarId)
{
    NotifyByCar(uCarId, E_ACHIEVEMENTS::ALIENHUNT);
}

void cAchievementManager::NotifyBallGames()
{
    cDataBank* pBank = m_pEngines != nullptr ? m_pEngines->GetDataBank() : nullptr;
    for (int32_t p = 0; p < 4 && pBank != nullptr; ++p)
    {
        // Matches by player number, so a local player notifies under its local slot k, not under
        // its number p. Without engines there is no data bank and nothing happens.
        for (uint32_t k = 0; k < k_MAX_LOCAL_PLAYERS; ++k)
        {
            if (pBank->m_aeLocalPlayers[k].Get() == p)
            {
                Notify(k, E_ACHIEVEMENTS::BALL8, -1.0f);
                Notify(k, E_ACHIEVEMENTS::WORLDCUP, -1.0f);
            }
        }
    }
}

void cAchievementManager::CheckChampionship()
{
    // BRONZERUMBLE, SILVERFIGHT and GOLDSTRUGGLE are checked before LOADED, for each local player.
    static const int32_t k_aORDER[] = {0, 7, 9, 5};
    CheckAll(k_aORDER, 4, 0.0f);
}

int32_t cAchievementManager::StoreAchieved()
{
    ISteamUserStats* pStats = SteamUserStats();
    int32_t iNew = 0;
    for (uint32_t u = 0; u < k_MAX_LOCAL_PLAYERS * E_ACHIEVEMENTS::NUMBER; ++u)
    {
        const cAchievement* pAchievement = m_apAchievements[u];
        if (pStats == nullptr || pAchievement == nullptr || !pAchievement->m_bAchieved)
        {
            continue;
        }
        // The remainder drops the local player: entry 30 is achievement 4 of local player 2. All
        // local players share the one set of Steam achievements.
        const auto iValue = static_cast<int32_t>(u % E_ACHIEVEMENTS::NUMBER);
        // The count of 13 leaves out the table's end entry, so "The end" is not taken for an
        // achievement name.
        const char* pName = GetEnumName(k_aACHIEVEMENT_NAMES, E_ACHIEVEMENTS::NUMBER, iValue);
        bool bAchieved = false;
        if (pName != nullptr && pStats->GetAchievement(pName, &bAchieved) && !bAchieved &&
            pStats->SetAchievement(pName))
        {
            ++iNew;
        }
    }
    // One store call covers everything set in the loop. A failed store is only traced; the
    // returned count still includes what was set.
    if (iNew > 0 && !pStats->StoreStats())
    {
        LC_TRACE("Achievements could not be stored");
    }
    return iNew;
}

bool cAchievementManager::IsInStatistics(E_ACHIEVEMENTS eAchievement) const
{
    ISteamUserStats* pStats = SteamUserStats();
    const char* pName = GetEnumName(k_aACHIEVEMENT_NAMES, E_ACHIEVEMENTS::NUMBER, eAchievement);
    bool bAchieved = false;
    return pStats != nullptr && pName != nullptr && pStats->GetAchievement(pName, &bAchieved) &&
           bAchieved;
}

bool cAchievementManager::UnlockInStatistics(E_ACHIEVEMENTS eAchievement)
{
    ISteamUserStats* pStats = SteamUserStats();
    const char* pName = GetEnumName(k_aACHIEVEMENT_NAMES, E_ACHIEVEMENTS::NUMBER, eAchievement);
    if (pStats == nullptr || pName == nullptr || !pStats->SetAchievement(pName))
    {
        LC_TRACE("Achievement %d could not be set", eAchievement.Get());
        return false;
    }
    // SetAchievement changes the state held in memory and StoreStats sends it, so true needs both
    // to succeed.
    if (!pStats->StoreStats())
    {
        LC_TRACE("Achievements could not be stored");
        return false;
    }
    return true;
}
