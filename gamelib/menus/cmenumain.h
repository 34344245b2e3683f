#pragma once
#include <cstdint>

#include "cmenu.h" // base class

// Screen 1: the main menu (Adventure, Arcade, Battle, Options, Credits, Exit Game) and the
// version label read from "Default/Settings/version.txt".
class cMenuMain : public cMenu
{
public:
    void Open(sMenuDatas* pState) override;
    void OnMove(int32_t eMove, int32_t iPlayer, sMenuDatas* pState) override;
    // The label text: the file's contents followed by " - Steam", or the two-line notice when
    // the file cannot be read.
    static void ReadVersion(lcStringAlloc& rOut);

private:
    void CreateVersionLabel();
};
