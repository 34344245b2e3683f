#pragma once
#include <cstdint>

#include "cmenu.h" // base class

// The continue button shown once every local result is in: validated by a local player after
// a short delay, it takes the game on to the next challenge. Hidden on a network client, where
// the host decides. Main thread only.
class cMenuIngameContinue : public cMenu
{
public:
    static constexpr int32_t k_VALUE = 100;
    static constexpr double k_ACTIVATION_DELAY = 1.5; // seconds before the button is accepted

    void Open(sMenuDatas* pState) override;
    void OnMove(int32_t eMove, int32_t iPlayer, sMenuDatas* pState) override;
    void OnShow(sMenuDatas* pState) override;

    double GetActivationTime() const { return m_dActivationTime; }

private:
    uint32_t m_uButton = 0;
    double m_dActivationTime = 0.0; // engine seconds
};
