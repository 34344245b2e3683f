#pragma once
#include <cstdint>

#include "cmenu.h" // base class

// Screen 0: the loading and title screen. A loading bar follows the progress; at 100 the
// "Press A to Start" prompt and the bar pulse, and validating the (invisible) start button
// goes to the main menu with the sound volumes back. The volumes are silent while it shows.
class cMenuStart : public cMenu
{
public:
    void Open(sMenuDatas* pState) override;
    void OnMove(int32_t eMove, int32_t iPlayer, sMenuDatas* pState) override;
    void Render(sMenuDatas* pState) override;
    void Close() override;
    void OnShow(sMenuDatas* pState) override;
    // Rescales like cMenu::RefreshScales, and places the bar and the cars picture with it.
    void OnResize(const int32_t aiOld[4], const int32_t aiNew[4]);
    // The end of loading: progress 100, the prompt instead of the loading text, and the start
    // button highlighted, so that validate starts.
    void EndLoading();
    void Start(sMenuDatas* pState);

    float m_fProgress = 0.0f; // loading progress in percent
    uint32_t GetStartButton() const { return m_uStartButton; }
    uint32_t GetPromptText() const { return m_uPromptText; }
    uint32_t GetLoadingText() const { return m_uLoadingText; }

private:
    uint32_t m_uStartButton = 0;
    uint32_t m_uBar = 0;
    uint32_t m_uCars = 0;
    uint32_t m_uPromptText = 0;
    uint32_t m_uLoadingText = 0;
};
