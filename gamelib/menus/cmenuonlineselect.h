#pragma once
#include <cstdint>

#include "cmenu.h" // base class

struct sRequestPlayerInfo;

// Screen 3: host a game (arcade grid or battle), join the server of the local network, or go
// on to join by address. Opening the transport and connecting block the front end.
class cMenuOnlineSelect : public cMenu
{
public:
    void Open(sMenuDatas* pState) override;
    void OnMove(int32_t eMove, int32_t iPlayer, sMenuDatas* pState) override;

    // Shared with the join-by-address screen once a connection is made: the room of a client
    // next, every player entry closed until the server's parameters come, the local player
    // announced to the server.
    static void JoinAsClient(sMenuDatas* pState);
    // The local player 0 as the server learns it (the server chooses the slot).
    static void PostLocalPlayer();

private:
    void Host(int32_t iButton, sMenuDatas* pState);

    uint32_t m_uWaiting = 0; // the "Waiting for Network" subtitle
};
