#pragma once
// The engines facade with a graph engine whose device makes HUD pictures of known sizes and
// texts 10 pixels wide per character and 20 high, for menu tests without drawing. The
// menu globals point at it.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cenginegraph.h"
#include "cengines.h"
#include "cmenu.h"
#include "coreservices.h"
#include "lcidmanager.h"
#include "lcmemorymanager.h"
#include "lcstring.h"
#include "lgfontmanager.h"
#include "lghud.h"
#include "testmodeldevice.h"

// A HUD text that measures 10 pixels per character, 20 high.
class cMenuTestText : public lgHud
{
public:
    int32_t SetText(const lcStringAlloc& rText) override
    {
        m_iWidth = 10 * static_cast<int32_t>(rText.GetLength());
        m_iHeight = 20;
        m_sText = rText.GetText();
        m_sShown.AssignText(rText.GetText());
        return m_iWidth;
    }
    const lcStringAlloc* GetShownText() const override { return &m_sShown; }
    std::string m_sText;
    lcStringAlloc m_sShown;
};

class cMenuTestDevice : public cTestModelDevice
{
public:
    lgHud* CreateHud(uint32_t uID, const lcStringAlloc& rPicture) override
    {
        lgHud* pHud = LC_NEW(lgHud)();
        pHud->m_uID = uID;
        const auto it = m_aSizes.find(rPicture.GetText());
        pHud->m_iWidth = it != m_aSizes.end() ? it->second.first : 100;
        pHud->m_iHeight = it != m_aSizes.end() ? it->second.second : 50;
        m_aNames[uID] = rPicture.GetText();
        return pHud;
    }
    lgHud* CreateHudText(uint32_t uID, const lcStringAlloc& rFont, float, float,
                         const sColorRecord*) override
    {
        cMenuTestText* pText = LC_NEW(cMenuTestText)();
        pText->m_uID = uID;
        m_aNames[uID] = std::string("font:") + rFont.GetText();
        return pText;
    }

    std::map<std::string, std::pair<int32_t, int32_t>> m_aSizes; // by "HUD/Off/<name>"
    std::map<uint32_t, std::string> m_aNames;                     // picture or font by HUD id
};

class cMenuTestScreen
{
public:
    cMenuTestScreen()
    {
        m_pEngines = LC_NEW(cEngines)();
        m_pEngines->StartServices();
        m_pEngines->GetGraph()->Init(m_pEngines, &m_tDevice);
        g_pFontManager = &m_tFonts;
        MenuSetGlobals(m_pEngines, nullptr, nullptr, nullptr, nullptr);
        lgHud::SetMenuCentring(0, 0);
        m_tCore.ClearReports(); // the data bank misses its files here
    }
    ~cMenuTestScreen()
    {
        g_pFontManager = nullptr;
        MenuSetGlobals(nullptr, nullptr, nullptr, nullptr, nullptr);
        m_pEngines->Shutdown();
        LC_DELETE(m_pEngines);
    }
    lgHud* Hud(uint32_t uID) const { return m_pEngines->GetHUD(uID); }
    std::string Text(uint32_t uID) const
    {
        const cMenuTestText* p = dynamic_cast<const cMenuTestText*>(Hud(uID));
        return p != nullptr ? p->m_sText : std::string("<none>");
    }
    // The number of HUDs queued for the full-screen view since the last call.
    uint32_t Drawn() const
    {
        cEngineGraph* pGraph = m_pEngines->GetGraph();
        const uint32_t uCount = pGraph->GetQueuedHUDCount(cMenu::k_DRAW_VIEW);
        pGraph->ClearHUDLists();
        return uCount;
    }

    cTestCoreServices m_tCore;
    cMenuTestDevice m_tDevice;
    lgFontManager m_tFonts;
    cEngines* m_pEngines = nullptr;
};
