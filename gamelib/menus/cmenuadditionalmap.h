#pragma once
#include <cstdint>

#include "cmenu.h"       // base class
#include "globalsbase.h" // E_COUNTRIES, held by value
#include "lcarray.h"     // the widget index arrays, held by value
#include "lcstring.h"    // lcStringAlloc, held by value

#include <vector>

// One map of the additional-maps list.
struct sAdditionalMapEntry
{
    lcStringAlloc m_sName;
    lcStringAlloc m_sMode;
    lcStringAlloc m_sCarType;
    lcStringAlloc m_sDescription;
    E_COUNTRIES m_eCountry; // the flag shown on its line, pictures 0 to 4
    int32_t m_iTeamColor = 0;
};

// Screen 27, entered from the arcade screen: the additional maps, eight lines to a page, with
// the name, car type, team colour, mode, flag and description of the line under the pointer.
// Its list is the built-in set of 26 test entries, made on every Open and dropped on Close.
// Back moves leave as the Back button does. Main thread only.
class cMenuAdditionalMap : public cMenu
{
public:
    static constexpr uint32_t k_LINES = 8;
    static constexpr uint32_t k_TEST_ENTRIES = 26;

    ~cMenuAdditionalMap() override;
    void Open(sMenuDatas* pState) override;
    void OnMove(int32_t eMove, int32_t iPlayer, sMenuDatas* pState) override;
    void Render(sMenuDatas* pState) override;
    void Close() override;

    int32_t GetFirstEntry() const { return m_iFirstEntry; }
    uint32_t GetEntryCount() const { return static_cast<uint32_t>(m_asEntries.size()); }
    uint32_t GetLineButton(uint32_t uLine) const { return m_auLineButtons[uLine]; }
    uint32_t GetLineName(uint32_t uLine) const { return m_auLineNames[uLine]; }
    uint32_t GetLineFlag(uint32_t uLine) const { return m_auLineFlags[uLine]; }
    uint32_t GetEntryText(uint32_t uEntry) const { return m_auEntryTexts[uEntry]; }
    uint32_t GetMapNameText() const { return m_uMapNameText; }
    uint32_t GetCarTypeText() const { return m_uCarTypeText; }
    uint32_t GetTeamColorText() const { return m_uTeamColorText; }
    uint32_t GetModeText() const { return m_uModeText; }
    uint32_t GetPreviousPageButton() const { return m_uPreviousPageButton; }
    uint32_t GetNextPageButton() const { return m_uNextPageButton; }

private:
    void FillTestEntries();
    void BuildLine(uint32_t uLine);
    void NextPage();
    void PreviousPage();
    void SetPageButton(uint32_t uButton, bool bEnabled);
    void Leave(sMenuDatas* pState); // back to the arcade screen
    void ClearDetails();
    void ShowLine(uint32_t uLine, bool bPointed);
    void HideLine(uint32_t uLine);

    std::vector<sAdditionalMapEntry> m_asEntries; // from Open to Close
    int32_t m_iFirstEntry = 0;                    // entry on the first line, a multiple of 8
    lcArray<uint32_t> m_auEntryTexts;             // one description text per entry
    uint32_t m_uMapNameText = 0;
    uint32_t m_uCarTypeText = 0;
    uint32_t m_uTeamColorText = 0;
    uint32_t m_uModeText = 0;
    lcArray<uint32_t> m_auLineButtons;
    lcArray<uint32_t> m_auLineFlags; // picture pickers
    lcArray<uint32_t> m_auLineNames;
    lcArray<uint32_t> m_auLineNamesHighlighted;
    uint32_t m_uPreviousPageButton = 0;
    uint32_t m_uNextPageButton = 0;
};
