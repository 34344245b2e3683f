#pragma once
#include <cstdint>

#include "cmenu.h"     // base class
#include "lcstring.h"  // lcStringAlloc, the typed address held by value

// Screen 6: join a server by its typed IPv4 address; the address is kept in the options.
class cMenuOnlineClientIP : public cMenu
{
public:
    static constexpr uint32_t k_ADDRESS_MAX = 15;

    ~cMenuOnlineClientIP() override;
    void Open(sMenuDatas* pState) override;
    void OnMove(int32_t eMove, int32_t iPlayer, sMenuDatas* pState) override;
    void OnChar(const sInputEvent* pEvent, sMenuDatas* pState) override;

    // Four parts split at '.', each of 1 to 3 digits worth at most 255.
    static bool IsValidAddress(const char* pText);
    const lcStringAlloc& GetAddress() const { return m_sAddress; }
    uint32_t GetWaitingSubtitle() const { return m_uWaiting; }

private:
    void Connect(sMenuDatas* pState);

    uint32_t m_uWaiting = 0;    // the "Waiting for Network" subtitle
    lcStringAlloc m_sAddress;   // at most 15 characters
    uint32_t m_uAddressBox = 0; // button index
};
