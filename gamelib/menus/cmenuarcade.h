#pragma once
#include <cstdint>

#include "cmenu.h" // base class

// Screen 24, the arcade grid: the 46 challenges as picture tiles in five areas (France,
// Germany, United Kingdom, United States, the Antarctic) of two columns each; an area picker
// switches the area, and an unlocked tile starts its challenge. Reached from the main menu
// (waiting-room status 0) and when hosting a network arcade game (2). The area shown last is
// kept in the menu state.
class cMenuArcade : public cMenu
{
public:
    static constexpr uint32_t k_TILES = 46;
    static constexpr int32_t k_FIRST_TILE = 6; // button value of tile 0
    static constexpr int32_t k_AREAS = 5;

    void Open(sMenuDatas* pState) override;
    void OnMove(int32_t eMove, int32_t iPlayer, sMenuDatas* pState) override;
    void Render(sMenuDatas* pState) override;

    // The tiles of an area: [start, end); false for an area outside 0-4.
    static bool GetAreaRange(int32_t iArea, int32_t& rStart, int32_t& rEnd);
    // A tile's place: the first half of its area (the first three in the Antarctic) in the left
    // column at x 0, the rest at x 315, rows 75 pixels apart from y 279.
    static P2d GetTilePosition(int32_t iTile);

    int32_t GetRangeStart() const { return m_iRangeStart; }
    int32_t GetRangeEnd() const { return m_iRangeEnd; }
    uint32_t GetAreaPicker() const { return m_uAreaPicker; }
    uint32_t GetTileButton(uint32_t uTile) const { return m_auTileButton[uTile]; }
    uint32_t GetDescriptionText(uint32_t uTile) const { return m_auDescriptionText[uTile]; }

private:
    void CreateFixedWidgets();
    void CreateTile(uint32_t uTile);
    void ShowArea(int32_t iArea);
    void ChangeArea(bool bForward);
    void MoveInColumns(int32_t eMove);
    void Validate(sMenuDatas* pState);
    void StartTile(int32_t iTile, sMenuDatas* pState);
    void ShowLockedTile(int32_t iTile);
    void StartCustomMap(sMenuDatas* pState);
    void GoBack(sMenuDatas* pState);
    void HighlightTile(int32_t iTile);
    bool IsOnTile(int32_t iTile) const;

    uint32_t m_uAreaPicker = 0;
    uint32_t m_auTileButton[k_TILES] = {};
    uint32_t m_auHighlightLabel[k_TILES] = {};
    uint32_t m_auDescriptionText[k_TILES] = {};
    uint32_t m_auPreview1Label[k_TILES] = {};
    uint32_t m_auPreview2Label[k_TILES] = {};
    uint32_t m_uLabelLB = 0;
    uint32_t m_uLabelRB = 0;
    uint32_t m_uLabelB = 0;
    int32_t m_iRangeStart = 0;
    int32_t m_iRangeEnd = 0;
};
