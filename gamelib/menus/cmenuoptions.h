#pragma once
#include <cstdint>

#include "cmenu.h" // base class

class lcStringVector;

// Screen 5: Controls, System and Back, a pad hint, and the entries of the profile screens
// (values 0 create, 1 choose, 2 delete), each with a button of its own.
class cMenuOptions : public cMenu
{
public:
    void Open(sMenuDatas* pState) override;
    void OnMove(int32_t eMove, int32_t iPlayer, sMenuDatas* pState) override;

    // The profile files of the per-user folder ("Save/User/Profile/*.ini") whose profile is in
    // the remote storage, in the order the search returns them; pNames (may be null) gets the
    // file names. A failing search is none.
    static uint32_t ListProfileFiles(lcStringVector* pNames);

private:
    bool IsProfileHighlighted() const;
    // Up and down within the highlighted column only: the Controls, System and Back column, or
    // the profile column (the first when nothing is highlighted).
    void MoveInColumn(int32_t eMove);

    uint32_t m_uFirstProfileButton = 0; // the three profile buttons follow it
    uint32_t m_uSystemButton = 0;
    uint32_t m_uControlsButton = 0;
    uint32_t m_uPadHint = 0;
};
