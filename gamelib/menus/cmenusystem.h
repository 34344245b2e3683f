#pragma once
#include <cstdint>

#include "cmenu.h"    // base class
#include "lcstring.h" // lcStringAlloc, the mode lists held by value

class lwDisplay;

// Screen 19, the system settings: full screen, display size and refresh rate, water, shadows and
// their quality, language, sound and three volumes, auto respawn, pick-up bonuses and replay.
// The widgets hold a copy of the options until Apply writes "Options.ini" and the gameplay part
// of "Profiles.ini"; a change that needs a new window or language ends the pass of the restart
// loop. Sound on/off and the volumes reach the sound engine at once; Back undoes them. The
// display-mode list must not change while the screen is open. Main thread only.
class cMenuSystem : public cMenu
{
public:
    void Open(sMenuDatas* pState) override;
    void OnMove(int32_t eMove, int32_t iPlayer, sMenuDatas* pState) override;

    bool IsRestartAsked() const { return m_bRestartAsked; }
    int32_t GetModeIndex() const { return ScrollerGetValue(m_uResolutionPicker); }
    uint32_t GetResolutionPicker() const { return m_uResolutionPicker; }
    uint32_t GetLanguagePicker() const { return m_uLanguagePicker; }
    uint32_t GetQualityPicker() const { return m_uQualityPicker; }

private:
    void BuildDisplayWidgets();
    void BuildSoundAndGameplayWidgets();
    void BuildModeLists();
    void LoadSettings();
    void ResolutionStep(bool bNext);
    void RefreshStep(bool bNext);
    void SetModeIndex(int32_t iMode);
    void FollowPadMode();
    void MoveInRing(int32_t eMove);
    bool OnPickerBase(int32_t eMove);
    void OnSideways(int32_t eMove);
    void OnValidate(sMenuDatas* pState);
    void ToggleFullScreen();
    void ToggleSound();
    void SetSliderFromPointer(int32_t iValue);
    void Apply(sMenuDatas* pState);
    bool ApplyModeAndDecideRestart();
    void Cancel(sMenuDatas* pState);
    const lwDisplay* Mode(int32_t iIndex) const; // reports "i != rDisplays.end()" past the end
    uint32_t SliderOfValue(int32_t iValue) const;

    bool m_bRestartAsked = false; // a change that may need a restart was made on this visit
    bool m_bPadMode = false;      // the last move came from a game pad
    uint32_t m_uFullScreenBox = 0;
    uint32_t m_uShadowsBox = 0;
    uint32_t m_uQualityPicker = 0;
    uint32_t m_uLanguagePicker = 0;
    uint32_t m_uSoundBox = 0;
    uint32_t m_uSoundSlider = 0;
    uint32_t m_uFxSlider = 0;
    uint32_t m_uMusicSlider = 0;
    uint32_t m_uWaterBox = 0;
    uint32_t m_uRespawnBox = 0;
    uint32_t m_uBonusBox = 0;
    uint32_t m_uReplayBox = 0;
    uint32_t m_uLabelB = 0;
    uint32_t m_uLabelA = 0;
    uint32_t m_uResolutionPicker = 0;
    uint32_t m_uRefreshPicker = 0;
    lcStringAlloc m_sRefreshList;    // one line per display mode: "%d Hz"
    lcStringAlloc m_sResolutionList; // one line per display mode: "%d x %d"
    int32_t m_iSoundVolume = 0;      // 0..255, as the screen opened
    int32_t m_iFxVolume = 0;
    int32_t m_iMusicVolume = 0;
    bool m_bInitFullScreen = false;
    bool m_bInitSound = false;
    bool m_bInitWater = false;
    int32_t m_iInitResolution = 0;
    int32_t m_iInitRefresh = 0;
};
