#pragma once
#include <cstdint>

#include "cmenu.h" // base class

// Screen 4: four pages of credits turned forwards with Next. On the last page every move also
// feeds the cheat sequences; a recognised cheat is switched on and its confirmation shows for
// 1.5 seconds. Back returns to the main menu. Main thread only.
class cMenuCredits : public cMenu
{
public:
    static constexpr uint32_t k_LAST_PAGE = 3;
    static constexpr int64_t k_MESSAGE_MS = 1500;

    void Open(sMenuDatas* pState) override;
    void OnMove(int32_t eMove, int32_t iPlayer, sMenuDatas* pState) override;
    void Render(sMenuDatas* pState) override;

    // The clock of the cheat input and the confirmation: milliseconds since the timer origin
    // unless a test gives its own (null: the timer).
    void SetClock(int64_t (*pfnNowMs)(void*), void* pContext);

    uint32_t GetPage() const { return m_uPage; }
    uint32_t GetMainText() const { return m_uMainText; }
    uint32_t GetSideText() const { return m_uSideText; }
    uint32_t GetMessageText() const { return m_uMessageText; }
    uint32_t GetNextButton() const { return m_uNextButton; }

private:
    void NextPage();
    void ReplaceTexts(int32_t iMain, P2d tMain, int32_t iSide, P2d tSide);
    void OnCheat(int32_t eCheat);
    int64_t NowMs() const;

    uint32_t m_uPage = 0;
    uint32_t m_uMainText = 0;
    uint32_t m_uSideText = 0; // empty on pages 1 and 2
    uint32_t m_uNextButton = 0;
    uint32_t m_uBackButton = 0;
    uint32_t m_uLabelA = 0;
    uint32_t m_uLabelB = 0;
    uint32_t m_uMessageText = 0;
    int64_t m_iMessageHideTime = 0; // ms since the timer origin; 0: nothing pending
    int64_t (*m_pfnNowMs)(void*) = nullptr;
    void* m_pClockContext = nullptr;
};
