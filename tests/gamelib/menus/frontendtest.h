#pragma once
// A whole front end (the PC one unless Launcher says another) on a game library without a
// window, over a copy of the sample data and a per-user folder of the test: the setting the
// front-end and menu tests share. The graph engine draws on tDevice, which hands out a cube for
// any model file.
#include <gtest/gtest.h>

#include "cdatabank.h"
#include "cenginegraph.h"
#include "cengines.h"
#include "cgamelib.h"
#include "clooper.h"
#include "cmenu.h"
#include "cnet.h"
#include "coffgame.h"
#include "coffgamepc.h"
#include "coreservices.h"
#include "databanktestfiles.h"
#include "lckeys.h"
#include "lcmemorymanager.h"
#include "smenustate.h"
#include "testmodeldevice.h"
#include "testtempdir.h"

template <class tDevice = cTestModelDevice>
class cFrontEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CopySampleData();
        m_pGameLib = LC_NEW(cGameLib)();
        m_pGameLib->SetLauncher(Launcher());
        m_pGameLib->InitServices();
        m_tDevice.SetAnyFileModel({CubePart(0.5f)});
        Engines().GetGraph()->Init(&Engines(), &m_tDevice);
    }
    void TearDown() override
    {
        Net().SetStatus(E_NET_STATUS_SOLO);
        m_pGameLib->Close();
        LC_DELETE(m_pGameLib);
    }

    virtual int32_t Launcher() const { return E_LAUNCHER_PC; }
    cEngines& Engines() const { return *m_pGameLib->GetEngines(); }
    cDataBank& Bank() const { return *Engines().GetDataBank(); }
    cNet& Net() const { return *Engines().GetNet(); }
    cOffgame& Offgame() const { return *m_pGameLib->GetLooper()->GetOffgame(); }
    sMenuState& State() const { return Offgame().GetPC()->GetMenuState(); }
    int32_t Page() const { return State().m_iPage; }
    cMenu* Current() const { return Offgame().GetPC()->GetCurrentPage(); }
    void Order(int32_t eMove) { Offgame().OnMenuOrder(eMove, 0); }
    // The text as typed characters, one input event each.
    void Type(const char* pText)
    {
        for (const char* p = pText; *p != 0; ++p)
        {
            sInputEvent sEvent;
            sEvent.m_eType = E_INPUTEVENT::E_INPUTEVENT_CHAR;
            sEvent.m_iValue = static_cast<unsigned char>(*p);
            Offgame().OnInputEvent(sEvent);
        }
    }
    // Highlights the button of that value on the current page and validates it.
    void Choose(int32_t iValue)
    {
        ASSERT_NE(Current(), nullptr) << "page " << Page();
        ASSERT_LT(Current()->HighlightButtonByValue(iValue), Current()->GetButtonCount()) << iValue;
        Order(k_MOVE_VALIDATE);
    }

    cTestTempDir m_tDir;
    cTestUserHome m_tHome;
    cTestCoreServices m_tCore;
    tDevice m_tDevice;
    cGameLib* m_pGameLib = nullptr;
};
