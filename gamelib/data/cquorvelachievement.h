#pragma once
#include <cstdint>

#include "globalsbase.h" // E_ACHIEVEMENTS, E_CHALLENGES, held by value

class cEngines;

// An unlock the client simulation has queued but not yet committed.
struct sPendingUnlock
{
    int32_t m_iKind; // 2: a bonus
    int32_t m_iLocalPlayer;
    int32_t m_iId;
};

// What the rules read of the client simulation; the client simulation keeps it current.
struct sAchievementClientState
{
    const sPendingUnlock* m_pPending = nullptr; // borrowed queue of pending unlocks
    uint32_t m_uPendingCount = 0;
    float m_fReferenceValue = 0.0f;   // of the running challenge; 0: none
    float m_afValidatedValue[4] = {}; // value validated for each local player
    bool m_abLocalPNJ[8] = {};        // computer drivers handled on this workstation
    uint32_t m_auCarIds[8] = {};      // car resident of each player; 0: none
    uint32_t m_auLocalIndex[8] = {4, 4, 4, 4, 4, 4, 4, 4}; // 4: not a local player
};

// One achievement rule of one local player. The client simulation feeds values through the
// achievement manager and reads the achieved flag. Check returns at once once achieved.
class cAchievement
{
public:
    virtual ~cAchievement() = default;
    virtual void Reset() = 0;
    virtual void Check(float fValue, cEngines* pEngines, const sAchievementClientState& rState) = 0;

    bool m_bAchieved = false;
    uint32_t m_uLocalIndex = 4; // 4 until the manager assigns the player
};

// Enough challenges at a medal (challenge state) or better.
class cAchievementMedals : public cAchievement
{
public:
    cAchievementMedals(int32_t iCount, int32_t iMinState) : m_iCount(iCount), m_iMinState(iMinState)
    {
    }
    void Reset() override { m_bAchieved = false; }
    void Check(float fValue, cEngines* pEngines, const sAchievementClientState& rState) override;

    int32_t m_iCount;
    int32_t m_iMinState;
};

// The challenge's reference value met without having been hit by a pick-up denial.
class cAchievementCantPickThis : public cAchievement
{
public:
    void Reset() override { m_bMark = m_bAchieved = false; }
    void Check(float fValue, cEngines* pEngines, const sAchievementClientState& rState) override;

    bool m_bMark = false;
};

// A first place in a ball game without a ball-game notification since the last reset.
class cAchievement8Ball : public cAchievement
{
public:
    explicit cAchievement8Ball(int32_t iChallenge) : m_eChallenge(iChallenge) {}
    void Reset() override { m_bMark = m_bAchieved = false; }
    void Check(float fValue, cEngines* pEngines, const sAchievementClientState& rState) override;

    bool m_bMark = false;
    E_CHALLENGES m_eChallenge;
};

// Five different challenges played with at least two local players.
class cAchievementRealFun : public cAchievement
{
public:
    void Reset() override { m_bAchieved = false; }
    void Check(float fValue, cEngines* pEngines, const sAchievementClientState& rState) override;
};

// Exactly five objects found before the result.
class cAchievementObjectHunt : public cAchievement
{
public:
    void Reset() override { m_bAchieved = false, m_iCount = 0; }
    void Check(float fValue, cEngines* pEngines, const sAchievementClientState& rState) override;

    int32_t m_iCount = 0;
};

// Every bonus unlocked or about to be.
class cAchievementLoaded : public cAchievement
{
public:
    void Reset() override { m_bAchieved = false; }
    void Check(float fValue, cEngines* pEngines, const sAchievementClientState& rState) override;
};

// Twenty results in a row in the toy-store race.
class cAchievementChainRacing : public cAchievement
{
public:
    void Reset() override { m_bAchieved = m_bMark = false, m_iCount = 0; }
    void Check(float fValue, cEngines* pEngines, const sAchievementClientState& rState) override;

    int32_t m_iCount = 0;
    bool m_bMark = false;
};

// Five wins in a row in the toy-store clock at the hardest difficulty against computer drivers.
class cAchievementHero : public cAchievement
{
public:
    void Reset() override { m_bAchieved = m_bMark = false, m_iCount = 0; }
    void Check(float fValue, cEngines* pEngines, const sAchievementClientState& rState) override;

    int32_t m_iCount = 0;
    bool m_bMark = false;
};

// The bistro day race in less than 75 seconds.
class cAchievementUltraFastFood : public cAchievement
{
public:
    void Reset() override { m_bAchieved = false; }
    void Check(float fValue, cEngines* pEngines, const sAchievementClientState& rState) override;
};

// Allocates the thirteen rules of one local player from the memory manager, in
// E_ACHIEVEMENTS order; the caller owns them (LC_DELETE).
void CreateAchievements(cAchievement* apAchievements[E_ACHIEVEMENTS::NUMBER]);
