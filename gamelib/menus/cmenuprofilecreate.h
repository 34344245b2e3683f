#pragma once
#include <cstdint>

#include "cmenu.h"    // base class
#include "lcstring.h" // lcStringAlloc, held by value

// Screen 15: a new profile: a name typed into the name box (letters and digits, 8 at most), a
// country (flag and team car) and a computer-driver difficulty; OK writes it and gives it to
// local player 1. A name that an existing profile already uses is refused, so that no
// profile is overwritten.
class cMenuProfileCreate : public cMenu
{
public:
    static constexpr uint32_t k_NAME_MAX = 8;

    ~cMenuProfileCreate() override;
    void Open(sMenuDatas* pState) override;
    void OnMove(int32_t eMove, int32_t iPlayer, sMenuDatas* pState) override;
    void OnChar(const sInputEvent* pEvent, sMenuDatas* pState) override;
    void Render(sMenuDatas* pState) override;

    const lcStringAlloc& GetName() const { return m_sName; }
    uint32_t GetCountryPicker() const { return m_uCountryPicker; }
    uint32_t GetPreview() const { return m_uPreview; }
    uint32_t GetDifficultyPicker() const { return m_uDifficultyPicker; }

private:
    void RemoveLastCharacter();
    void RefreshNameBox(bool bForce); // bForce: the text changed, not only the caret

    uint32_t m_uCountryPicker = 0;
    uint32_t m_uPreview = 0;
    uint32_t m_uDifficultyPicker = 0;
    uint32_t m_uNameBox = 0;
    lcStringAlloc m_sName;
    bool m_bCaretShown = false;
};
