#pragma once
#include <cstdint>

#include "cmenuprofileload.h" // sProfileListEntry

// Screen 18: the stored profiles; the one chosen is deleted at once. When the only profile is
// deleted, a fresh "Player1" takes its place, created only once the delete has succeeded.
class cMenuProfileDelete : public cMenu
{
public:
    ~cMenuProfileDelete() override;
    void Open(sMenuDatas* pState) override;
    void OnMove(int32_t eMove, int32_t iPlayer, sMenuDatas* pState) override;
    void Render(sMenuDatas* pState) override;

    const lcArray<sProfileListEntry>& GetEntries() const { return m_asEntries; }

private:
    lcArray<sProfileListEntry> m_asEntries;
    uint32_t m_uPreview = 0;
    uint32_t m_uDifficulty = 0;
};
