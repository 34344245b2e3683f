#include "cgamelib.h"

#include <cstdio>
#include <cstring>

#include "cclientsim.h"
#include "cdatabank.h"
#include "cengines.h"
#include "cenginegraph.h"
#include "clanguagemanager.h"
#include "clooper.h"
#include "cmenuonlineclientip.h"
#include "cnet.h"
#include "coffgame.h"
#include "creplaymanager.h"
#include "cserversim.h"
#include "lccommandlineparser.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "srequestbase.h"
#include "winsock2.h"

cGameLib* g_pGameLib = nullptr;
bool g_bRestartApplication = false;

namespace
{
constexpr uint32_t k_SERVER_ADDRESS_CAPACITY = 32; // 31 characters and the zero

// Labels of letters, digits and inner hyphens, separated by single dots, with a letter
// somewhere: dotted numbers that are not an address (10.0.1) are never looked up as a name.
bool IsHostName(const char* pText)
{
    bool bLetter = false;
    size_t uLabel = 0;
    char cPrevious = '.';
    for (const char* p = pText; *p != 0; cPrevious = *p++)
    {
        const char c = *p;
        const bool bAlpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        bLetter = bLetter || bAlpha;
        if (c == '.')
        {
            if (uLabel == 0 || cPrevious == '-')
            {
                return false;
            }
            uLabel = 0;
            continue;
        }
        if (!bAlpha && !(c >= '0' && c <= '9') && !(c == '-' && uLabel > 0))
        {
            return false;
        }
        if (++uLabel > 63)
        {
            return false;
        }
    }
    return bLetter && uLabel > 0 && cPrevious != '-';
}

// The dotted IPv4 address of the text: the text itself when it is one, else what a host name
// resolves to. False for anything else.
bool ResolveServerAddress(const char* pText, char (&aAddress)[k_SERVER_ADDRESS_CAPACITY])
{
    if (cMenuOnlineClientIP::IsValidAddress(pText))
    {
        std::snprintf(aAddress, sizeof(aAddress), "%s", pText);
        return true;
    }
    if (!IsHostName(pText))
    {
        return false;
    }
    WSADATA sData;
    if (WSAStartup(MAKEWORD(2, 2), &sData) != 0)
    {
        return false;
    }
    const hostent* pHost = gethostbyname(pText);
    const bool bFound = pHost != nullptr && pHost->h_addrtype == AF_INET && pHost->h_length == 4 &&
                        pHost->h_addr_list[0] != nullptr;
    if (bFound)
    {
        in_addr sAddress;
        std::memcpy(&sAddress, pHost->h_addr_list[0], 4);
        std::snprintf(aAddress, sizeof(aAddress), "%s", inet_ntoa(sAddress));
    }
    WSACleanup();
    return bFound;
}
}

cGameLib::cGameLib()
{
    g_pGameLib = this;
    m_pEngines = LC_NEW(cEngines)();
    m_pLooper = LC_NEW(cLooper)();
}

cGameLib::~cGameLib()
{
    LC_ASSERT(m_bInitEngines == false);
    LC_ASSERT(m_bInitLooper == false);
    StopLanguage();
    LC_DELETE(m_pEngines);
    LC_DELETE(m_pLooper);
    g_pGameLib = nullptr;
}

void cGameLib::SetLauncher(int32_t eLauncher)
{
    m_eLauncher = eLauncher;
    m_pLooper->SetLauncher(eLauncher);
    m_pEngines->m_eLauncher = eLauncher;
}

void cGameLib::Init(HWND__* hRenderView, const lcStringAlloc& rCommandLine)
{
    LC_ASSERT(m_eLauncher != E_LAUNCHER_MAX, "can't init Game Lib without Launcher known");
    if (m_bInit)
    {
        Close();
    }
    StartLanguage(); // before the engines: the render device takes its font file
    LC_ASSERT(m_bInitEngines == false);
    m_pEngines->Init(hRenderView);
    m_bInitEngines = true;
    WriteConsole(lcStringAlloc("Engines Init"));
    InitProfiles();
    m_pLooper->GetOffgame()->SetRenderRect(m_aiRenderRect[0], m_aiRenderRect[1],
                                           m_aiRenderRect[2], m_aiRenderRect[3]);
    InitLooper();
    m_bInit = true;
    m_eNextReplayMode = 0;
    lcStringAlloc sCommandLine(rCommandLine);
    ParseCommandLine(sCommandLine);
}

void cGameLib::InitServices()
{
    if (m_bInit)
    {
        Close();
    }
    m_pEngines->StartServices();
    m_bInitEngines = true;
    InitProfiles();
    InitLooper();
    m_bInit = true;
}

void cGameLib::InitLooper()
{
    LC_ASSERT(m_bInitLooper == false, "Looper already Init");
    LC_ASSERT(m_bInitEngines, "engines not loaded");
    m_bMapLoaded = false;
    m_bGameStarted = false;
    // The clock was read when the engines started; the device, the effects and the profiles
    // took seconds since, which the loop must not catch up on its first tick.
    m_pEngines->ReadClock();
    m_pLooper->Init(m_pEngines);
    m_bInitLooper = true;
    SetGameStatus(1);
    WriteConsole(lcStringAlloc("GameLoop Init"));
}

// A game still running at shutdown is stopped and its map unloaded as the front end would, so
// that the world's residents go through their own destruction before the loop closes.
void cGameLib::Close()
{
    // A window closed on the results would lose the result the continue button saves.
    if (m_bInitLooper && m_pLooper->GetClientSim() != nullptr)
    {
        m_pLooper->GetClientSim()->FlushPendingUnlocks();
    }
    // A replay playing back lets only its own status requests through: it stops first, so that
    // the game's stop, the unload and the status none below reach the server.
    if (m_bInitLooper && m_pLooper->GetServerSim()->GetReplayManager()->IsPlayingBack())
    {
        m_pLooper->PostRequest(NewRequest(sRequestStopReplay()));
    }
    if (m_bInitLooper && m_bGameStarted && m_bMapLoaded)
    {
        StopGame();
    }
    if (m_bInitLooper && IsNetworkClient())
    {
        m_pLooper->GetClientSim()->DestroyClientResidents();
        m_pEngines->GetNet()->SetStatus(E_NET_STATUS_SOLO);
    }
    if (m_bInitLooper && m_bMapLoaded)
    {
        UnloadMap();
    }
    LC_ASSERT(m_bInitLooper, "Looper already closed");
    if (m_bInitLooper && m_bGameStarted)
    {
        EndGame();
    }
    m_bMapLoaded = false;
    if (m_bInitLooper)
    {
        SetGameStatus(0);
        m_pLooper->Close();
    }
    m_bInitLooper = false;
    WriteConsole(lcStringAlloc("GameLoop Closed"));
    LC_ASSERT(m_bInitEngines);
    WriteConsole(lcStringAlloc("Closing Engines... bye bye !"));
    WriteConsole(lcStringAlloc("If you have time to read this, you're in trouble ;)"));
    m_pEngines->Shutdown();
    m_bInitEngines = false;
    StopLanguage();
    m_bInit = false;
}

void cGameLib::StartLanguage()
{
    LC_ASSERT(g_pStrings == NULL);
    LC_ASSERT(g_pLanguage == NULL);
    StopLanguage();
    m_pLanguage = LC_NEW(cLanguageManager)();
    g_pLanguage = m_pLanguage;
    g_pStrings = &m_pLanguage->GetStrings();
    m_pLanguage->Init();
}

void cGameLib::StopLanguage()
{
    if (m_pLanguage == nullptr)
    {
        return;
    }
    m_pLanguage->Close();
    if (g_pLanguage == m_pLanguage)
    {
        g_pLanguage = nullptr;
        g_pStrings = nullptr;
    }
    LC_DELETE(m_pLanguage);
}

void cGameLib::WriteConsole(const lcStringAlloc& rText)
{
    LC_ASSERT(m_bInitEngines, "can't write into console when GraphEngine Closed");
    if (m_bInitEngines && m_pEngines->GetGraph() != nullptr)
    {
        m_pEngines->GetGraph()->AddConsoleLine(rText);
    }
}

void cGameLib::SetGameStatus(int32_t eStatus)
{
    LC_ASSERT(m_bInitLooper);
    m_pLooper->PostGameStatus(eStatus);
}

void cGameLib::SetRenderRect(int32_t iBottom, int32_t iTop, int32_t iLeft, int32_t iRight)
{
    m_aiRenderRect[0] = iBottom;
    m_aiRenderRect[1] = iTop;
    m_aiRenderRect[2] = iLeft;
    m_aiRenderRect[3] = iRight;
}

bool cGameLib::ParseCommandLine(const lcStringAlloc& rCommandLine)
{
    lcCommandLineParser tParser(false);
    tParser.Parse(rCommandLine);
    if (const sCommandLineOption* pClient = tParser.Find("client"))
    {
        return ParseClient(pClient->m_pValue);
    }
    if (const sCommandLineOption* pServer = tParser.Find("server"))
    {
        ParseServer(pServer->m_pValue);
        return true;
    }
    if (const sCommandLineOption* pSolo = tParser.Find("solo"))
    {
        ParseSolo(pSolo->m_pValue, tParser.Find("launch") != nullptr);
        return true;
    }
    if (tParser.Find("loadpack") != nullptr)
    {
        const int32_t iPack = tParser.Find("1") != nullptr ? 1 : (tParser.Find("2") ? 2 : 0);
        m_pLooper->LoadPack(iPack);
        return true;
    }
    // "nomusic": the sound engine's music switch does nothing.
    return tParser.Find("nomusic") != nullptr;
}

bool cGameLib::ParseClient(const lcStringAlloc* pAddress)
{
    if (pAddress == nullptr)
    {
        return false;
    }
    if (pAddress->GetLength() >= k_SERVER_ADDRESS_CAPACITY)
    {
        LC_TRACE("server address of %u characters refused", pAddress->GetLength());
        return false;
    }
    // The join screen takes four numbers only: a host name joins by its IPv4 address. The
    // join screen would refuse anything else without a word: the player hears why here, once.
    char aAddress[k_SERVER_ADDRESS_CAPACITY] = {};
    if (!ResolveServerAddress(pAddress->GetText(), aAddress))
    {
        LC_ERROR("-client:%s is not a server address: four numbers from 0 to 255 separated by "
                 "dots, or a host name that resolves to them, are needed; no game is joined",
                 pAddress->GetText());
        return false;
    }
    cDataBank* pBank = m_pEngines->GetDataBank();
    if (pBank != nullptr)
    {
        std::memcpy(pBank->m_sOptions.m_szIpServer, aAddress, sizeof(aAddress));
    }
    cOffgame* pOffgame = m_pLooper->GetOffgame();
    pOffgame->ShowPage(1);
    const int32_t aiButtons[] = {3, 3, 1};
    for (int32_t iButton : aiButtons)
    {
        pOffgame->HighlightButton(iButton);
        Validate();
    }
    return true;
}

void cGameLib::ParseServer(const lcStringAlloc* pLevel)
{
    cOffgame* pOffgame = m_pLooper->GetOffgame();
    pOffgame->ShowPage(1);
    pOffgame->HighlightButton(3);
    Validate();
    pOffgame->HighlightButton(0);
    Validate();
    pOffgame->SetCommandLineServer();
    if (pLevel != nullptr)
    {
        m_pLooper->LoadMap(*pLevel);
    }
}

void cGameLib::ParseSolo(const lcStringAlloc* pLevel, bool bLaunch)
{
    const bool bPC = m_eLauncher == E_LAUNCHER_PC;
    cOffgame* pOffgame = m_pLooper->GetOffgame();
    pOffgame->ShowPage(1);
    pOffgame->HighlightButton(bPC ? 1 : 0);
    Validate();
    if (pLevel != nullptr && m_pLooper->LoadMap(*pLevel) && bLaunch)
    {
        pOffgame->HighlightButton(bPC ? 1057 : 1);
        Validate();
    }
}

void cGameLib::Validate()
{
    m_pLooper->GetOffgame()->OnMenuOrder(10, 0);
}
