/*
 * Lets the player type an IPv4 address and connects to it. Open fills m_sAddress from the stored
 * options, OnChar and OnMove edit it and copy it to the address box after each change, and Connect
 * checks it, saves it and tries the connection. A connection that holds hands over to
 * cMenuOnlineSelect::JoinAsClient; a failed one leads to the error page.
 */
#include "cmenuonlineclientip.h"

#include <cstdlib>
#include <cstring>

#include "cdatabank.h"
#include "cengines.h"
#include "cgamelib.h"
#include "cmenuonlineselect.h"
#include "cnet.h"
#include "lckeys.h"
#include "smenustate.h"

namespace
{
constexpr int32_t k_PAGE_ONLINE = 3;
constexpr int32_t k_PAGE_CLIENT_ERROR = 8;
} // namespace

cMenuOnlineClientIP::~cMenuOnlineClientIP()
{
    m_sAddress.Free();
}

// Walks the text dot by dot. A text such as "1..2" fails at its empty middle part, one ending in a
// dot fails at the empty part after it, and "1.2.3" passes every part test but fails the final
// count of four.
bool cMenuOnlineClientIP::IsValidAddress(const char* pText)
{
    if (pText == nullptr)
    {
        return false;
    }
    uint32_t uParts = 0;
    const char* p = pText;
    while (true)
    {
        const char* pEnd = std::strchr(p, '.');
        const size_t uLength = pEnd != nullptr ? static_cast<size_t>(pEnd - p) : std::strlen(p);
        if (uLength < 1 || uLength > 3)
        {
            return false;
        }
        // Zero-filled and one longer than the longest part, so the copy is always terminated for
        // atoi.
        char aPart[4] = {};
        std::memcpy(aPart, p, uLength);
        for (size_t i = 0; i < uLength; ++i)
        {
            if (aPart[i] < '0' || aPart[i] > '9')
            {
                return false;
            }
        }
        if (std::atoi(aPart) > 255)
        {
            return false;
        }
        ++uParts;
        if (pEnd == nullptr)
        {
            break;
        }
        p = pEnd + 1;
    }
    return uParts == 4;
}

void cMenuOnlineClientIP::Open(sMenuDatas*)
{
    CreateBackground("Menu_Fond_Main_1024");
    CreateTitle(E_STRINGS(69), P2d{50, 30});
    CreateSubTitle(E_STRINGS(71), P2d{300, 500}, true);
    m_sAddress.Free();
    cEngines* pEngines = g_sMenuGlobals.m_pEngines;
    if (pEngines != nullptr && pEngines->GetDataBank() != nullptr)
    {
        const char* pStored = pEngines->GetDataBank()->m_sOptions.m_szIpServer;
        const size_t uLength = std::strlen(pStored);
        // A stored text over the limit is dropped whole and the box starts empty, which keeps the
        // 15-character bound that the copy in Connect relies on.
        if (uLength <= k_ADDRESS_MAX)
        {
            m_sAddress.AssignText(pStored);
        }
    }
    m_uAddressBox = CreateButton("Menu_Boite_TresGrande_off", "Menu_Boite_TresGrande_on",
                                 E_STRINGS(0), P2d{600, 520}, 0, 4);
    ButtonSetText(m_uAddressBox, m_sAddress);
    CreateButton("Menu_Bouton_Arcade_Off", "Menu_Bouton_Arcade_On", E_STRINGS(0), P2d{885, 630}, 1, 1);
    CreateButton("Menu_Bouton_Back_Off", "Menu_Bouton_Back_On", E_STRINGS(0), P2d{3, 630}, 2, 0);
    m_uWaiting = CreateSubTitle(E_STRINGS(70), P2d{400, 350}, false);
}

void cMenuOnlineClientIP::OnChar(const sInputEvent* pEvent, sMenuDatas*)
{
    if (pEvent == nullptr || pEvent->m_eType.Get() != E_INPUTEVENT::E_INPUTEVENT_CHAR)
    {
        return;
    }
    const int32_t c = pEvent->m_iValue;
    // The full length of 15 is four parts of three digits and three dots. The shape of the address
    // is not checked until Connect.
    if (((c >= '0' && c <= '9') || c == '.') && m_sAddress.GetLength() < k_ADDRESS_MAX)
    {
        const char aText[2] = {static_cast<char>(c), 0};
        m_sAddress.AppendText(aText);
    }
    else if (c == 8 && !m_sAddress.IsEmpty())
    {
        // Character 8 is backspace; the test for an empty text keeps the unsigned length from
        // wrapping.
        m_sAddress.Truncate(m_sAddress.GetLength() - 1);
    }
    else
    {
        return;
    }
    ButtonSetText(m_uAddressBox, m_sAddress);
}

void cMenuOnlineClientIP::OnMove(int32_t eMove, int32_t, sMenuDatas* pState)
{
    if (eMove < k_MOVE_SELECT)
    {
        return;
    }
    if (eMove == k_MOVE_SELECT || eMove == k_MOVE_BACK)
    {
        // On the address box these moves erase; anywhere else they leave the page. The comparison
        // is by button index, not by button value.
        if (m_iHighlight == static_cast<int32_t>(m_uAddressBox))
        {
            // A dot goes with the digit before it.
            const uint32_t uLength = m_sAddress.GetLength();
            if (uLength > 0)
            {
                // The lengths 4, 8 and 12 are those of full three-digit parts ending in a dot:
                // "123." at length 4 loses 2 characters and becomes "12".
                const uint32_t uRemove = (uLength == 4 || uLength == 8 || uLength == 12) ? 2 : 1;
                m_sAddress.Truncate(uLength - uRemove);
                ButtonSetText(m_uAddressBox, m_sAddress);
            }
            return;
        }
        PlaySound(1);
        pState->m_iPage = k_PAGE_ONLINE;
        return;
    }
    if (eMove != k_MOVE_VALIDATE)
    {
        return;
    }
    PlaySound(1);
    switch (GetHighlightedValue())
    {
    case 1:
        Connect(pState);
        break;
    case 2:
        pState->m_iPage = k_PAGE_ONLINE;
        break;
    default:
        break;
    }
}

void cMenuOnlineClientIP::Connect(sMenuDatas* pState)
{
    if (!IsValidAddress(m_sAddress.GetText()))
    {
        return;
    }
    cEngines* pEngines = g_sMenuGlobals.m_pEngines;
    cNet* pNet = pEngines != nullptr ? pEngines->GetNet() : nullptr;
    if (pNet == nullptr || pEngines->GetDataBank() == nullptr)
    {
        return;
    }
    ShowWaiting(m_uWaiting, true);
    sGameOptions& rOptions = pEngines->GetDataBank()->m_sOptions;
    // The length is at most 15, so the closing zero lands at index 15 at the latest. Saving comes
    // before the attempt, so an address that fails to connect is still offered on the next Open.
    std::memcpy(rOptions.m_szIpServer, m_sAddress.GetText(), m_sAddress.GetLength());
    rOptions.m_szIpServer[m_sAddress.GetLength()] = 0;
    if (g_pGameLib != nullptr)
    {
        g_pGameLib->WriteOptionFiles();
    }
    // A client opens on any free port: a host on this machine may hold the options' port.
    pNet->SetLocalPort(0);
    pNet->SetRemote(m_sAddress.GetText(), rOptions.m_uPort);
    pNet->SetStatus(E_NET_STATUS_CLIENT_INTERNET);
    ShowWaiting(m_uWaiting, false);
    // Success is read back from the status, which still holds the requested value only if the
    // connection was made.
    if (pNet->GetStatus() == E_NET_STATUS_CLIENT_INTERNET)
    {
        cMenuOnlineSelect::JoinAsClient(pState);
    }
    else
    {
        pState->m_iPage = k_PAGE_CLIENT_ERROR;
    }
}
