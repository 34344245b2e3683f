#pragma once
#include <cstdint>

class cPNJ;

// What a computer driver reads of its car's bonus inventory: the amount of each bonus type,
// the selected type (12 none), the blocking time and launch-blocking flag, and the inventory's
// target searches (resident ids, 0 none; bTargetIsCar: the resident is a car).
struct sPNJInventory
{
    static constexpr uint32_t k_TYPES = 12;
    uint32_t m_auAmounts[k_TYPES] = {};
    int32_t m_eSelected = 12;
    double m_dBlockingTime = 0.0;
    bool m_bLaunchBlocked = false;
    uint32_t m_uRocketTarget = 0;
    uint32_t m_uFreezeTarget = 0;
    uint32_t m_uTargetBehind = 0;
    bool m_bTargetBehindIsCar = false;
};

// Lets a computer driver use the bonuses its car holds, through the requests a player's input
// makes (35 select, 34 launch): every server step each held type is scored, the best selected,
// and launched when its score is positive and the cooldown of the difficulty has passed. The
// road graph's MotivOil and MotivBoost make oil and boost attractive at places. Times are engine
// seconds. Server step only.
class cPNJBonusManager
{
public:
    virtual ~cPNJBonusManager(); // "close before destroy"
    void Init(cPNJ* pPNJ);       // selected type 12, base values drawn, times 0
    void Close();

    void ChooseBonus();
    void UpdateLaunch();
    // The score of a type for this inventory; -1 for a type it cannot use now, "unknown bonus
    // type" for one outside 0..11.
    float EvaluateBonus(int32_t eType, const sPNJInventory& rInventory) const;
    // Choice and launch on a given inventory: the type whose selection is asked (12: none asked)
    // and whether a launch is asked, at engine time dNow.
    int32_t Choose(const sPNJInventory& rInventory);
    bool Launch(const sPNJInventory& rInventory, double dNow);

    int32_t GetSelectedType() const { return m_eSelected; }
    float GetBestScore() const { return m_fBestScore; }
    double GetNextUseTime() const { return m_dNextUseTime; }
    void SetBaseValues(const float* pValues); // 12 values, for tests of the score table
    // The leader rule of the mortar: own and the others' road advancements.
    float MortarScore(float fBase) const;

    // The car's inventory as this driver reads it; false without a car or an inventory. The
    // targets are sought (each search walks every car) only with bTargets and only for a held
    // bonus whose score reads them; the others stay 0.
    bool ReadInventory(sPNJInventory& rOut, bool bTargets = true) const;

private:
    void DrawBaseValues();
    // MotivOil or MotivBoost of the end node of the car's road link; false without its data.
    bool MotivationAtCar(uint32_t uBonusType, float& rOut) const;
    bool IsTargetAhead() const;
    float Cooldown() const;

    bool m_bInit = false;
    cPNJ* m_pPNJ = nullptr; // borrowed; owns this manager
    int32_t m_eSelected = 12;
    float m_fBestScore = 0.0f;
    double m_dNextUseTime = 0.0;
    double m_dMortarTime = 0.0;
    float m_afBase[sPNJInventory::k_TYPES] = {};
};
