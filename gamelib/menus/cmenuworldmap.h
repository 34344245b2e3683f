#pragma once
#include <cstdint>

#include "cmenu.h"   // base class
#include "lcarray.h" // the marker list, held by value

struct sChampionshipLayout;

// A medal marker on the world map announcing what winning a challenge unlocks.
struct sUnlockMarker
{
    uint32_t uLabel = 0; // text index of the marker label
    bool bPro = false;   // the page it shows on
};

// Screen 2, the championship world map: the 46 challenges on two pages ("Amateur" and "PRO"),
// each a picture button on an 18-pixel grid with the medal won in it and, in Adventure, the
// medals that announce what it unlocks. Serves solo arcade (waiting-room status 0), Adventure (1)
// and a hosted arcade game (2). States are read from local player 0's profile in Open only.
class cMenuWorldMap : public cMenu
{
public:
    static constexpr uint32_t k_CHALLENGES = 46;
    static constexpr int32_t k_FIRST_CHALLENGE_VALUE = 3; // button value of challenge 0
    static constexpr int32_t k_GRID = 18;                 // pixels per grid cell

    ~cMenuWorldMap() override;
    void Open(sMenuDatas* pState) override;
    void OnMove(int32_t eMove, int32_t iPlayer, sMenuDatas* pState) override;
    void Render(sMenuDatas* pState) override;
    void Close() override;

    // Local player 0's state of a challenge (0 locked .. 4 gold); a locked one reads as unlocked
    // while the profile's every-challenge flag is set. 0 without a data bank.
    static int32_t GetChallengeStatus(int32_t eChallenge);
    static bool IsProChallenge(int32_t eChallenge);
    // Flag picker value: 0 FR, 1 DE, 2 UK, 3 US, 4 the Antarctic.
    static int32_t GetChallengeCountry(int32_t eChallenge);
    // The marker picture of an unlock condition (2 bronze, 3 silver, 4 gold); null for others.
    static const char* GetMarkerPicture(int32_t iCondition);
    // Computer drivers an Adventure challenge asks for: one slot is the player's, the rest of
    // the recommended count, within the seven other slots.
    static uint32_t GetAdventureComputers(int32_t iRecommendedPlayers);

    bool IsPro() const { return m_bPro; }
    uint32_t GetMarkerCount() const { return m_asMarkers.GetSize(); }
    const sUnlockMarker& GetMarker(uint32_t u) const { return m_asMarkers[u]; }
    uint32_t GetChallengeButton(uint32_t uChallenge) const { return m_auChallengeButton[uChallenge]; }
    uint32_t GetMedalPicker(uint32_t uChallenge) const { return m_auMedalPicker[uChallenge]; }
    uint32_t GetMedalCountLabel(uint32_t uMedal) const { return m_auMedalCountLabel[uMedal]; }
    uint32_t GetNameText(uint32_t uChallenge) const { return m_auNameText[uChallenge]; }
    uint32_t GetFlagPicker() const { return m_uFlagPicker; }

private:
    void CreatePageButtons();
    void CreateChallengeWidgets(uint32_t uChallenge, const sMenuDatas* pState);
    void AddUnlockMarkers(uint32_t uChallenge, const sChampionshipLayout& rLayout);
    void AddHardCodedUnlockMarkers(uint32_t uChallenge);
    void AddMarker(uint32_t uChallenge, const char* pPicture, int32_t iColumn, int32_t iLine);
    void RefreshChallengeStates();
    void CreateMedalCounts();
    void CreateHints();
    void SwitchTier();
    void HighlightUnlockedOfPage();
    void KeepPadHighlightOnChallenges();
    void MoveOnMap(int32_t eMove);
    void Validate(sMenuDatas* pState);
    void StartChallenge(int32_t eChallenge, sMenuDatas* pState);
    void GoBack(sMenuDatas* pState);
    int32_t FindChallengeButton(int32_t eChallenge) const;

    uint32_t m_auMedalPicker[k_CHALLENGES] = {};
    uint32_t m_auChallengeButton[k_CHALLENGES] = {};
    uint32_t m_auHighlightLabel[k_CHALLENGES] = {};
    uint32_t m_auPreviewLabel[k_CHALLENGES] = {};
    uint32_t m_auNameText[k_CHALLENGES] = {};
    uint32_t m_auMedalCountLabel[3] = {}; // gold, silver, bronze
    uint32_t m_uFlagPicker = 0;
    uint32_t m_uLabelRB = 0;
    uint32_t m_uLabelLB = 0;
    uint32_t m_uLabelB = 0;
    bool m_bPro = false;
    uint32_t m_uNextButton = 0;
    uint32_t m_uRewindButton = 0;
    uint32_t m_uBackButton = 0;
    lcArray<sUnlockMarker> m_asMarkers;
};
