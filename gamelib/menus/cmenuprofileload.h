#pragma once
#include <cstdint>

#include "cmenu.h"       // base class
#include "globalsbase.h" // E_COUNTRIES
#include "lcstring.h"    // lcStringFixed, held by value

// One listed profile: its name (the file name without its extension), country, difficulty
// index (0 Easy .. 2 Hard) and the text indexes of its gold, silver and bronze counts.
struct sProfileListEntry
{
    lcStringFixed<126> m_sName;
    E_COUNTRIES m_eCountry;
    int32_t m_iDifficulty = 0;
    uint32_t m_auMedalLabels[3] = {0, 0, 0};
};

// Screen 17: the stored profiles; the one chosen goes to the local player of the slot picker.
// The profile under the highlight shows its team car, difficulty and medal counts.
class cMenuProfileLoad : public cMenu
{
public:
    ~cMenuProfileLoad() override;
    void Open(sMenuDatas* pState) override;
    void OnMove(int32_t eMove, int32_t iPlayer, sMenuDatas* pState) override;
    void Render(sMenuDatas* pState) override;

    // Lists the loadable profiles of the per-user folder as entries, each with its three medal
    // labels and its button (values from iFirstValue, from (110, 350) down by 35). With
    // bButtonFirst the button of a profile is made before its labels.
    static void BuildList(cMenu& rMenu, lcArray<sProfileListEntry>& rEntries, int32_t iFirstValue,
                          bool bButtonFirst);
    // The car preview, difficulty and medals of the entry under the highlight; with no entry
    // highlighted, those of the entry named pShownName (null or unknown: none changes).
    static void ShowEntry(cMenu& rMenu, lcArray<sProfileListEntry>& rEntries, uint32_t uPreview,
                          uint32_t uDifficulty, int32_t iFirstValue,
                          const char* pShownName = nullptr);
    // Up and down move the highlight; the screens have no other pad navigation.
    static bool MoveOrBack(cMenu& rMenu, int32_t eMove, sMenuDatas* pState);

    const lcArray<sProfileListEntry>& GetEntries() const { return m_asEntries; }
    uint32_t GetSlotPicker() const { return m_uSlotPicker; }
    uint32_t GetDifficultyDisplay() const { return m_uDifficulty; }
    uint32_t GetPreview() const { return m_uPreview; }

private:
    uint32_t m_uSlotPicker = 0;
    lcArray<sProfileListEntry> m_asEntries;
    uint32_t m_uPreview = 0;
    uint32_t m_uDifficulty = 0;
};
