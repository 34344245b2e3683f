#include "cmenucontrols.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "cdatabank.h"
#include "cgamelib.h"
#include "databanktestfiles.h"
#include "lcglobals.h"
#include "lckeys.h"
#include "lcmemorymanager.h"
#include "menutestscreen.h"
#include "smenustate.h"
#include "testtempdir.h"

namespace
{
// A key as its key-message parameter: scan code, extended bit, the release bits 30 and 31.
int32_t Key(uint32_t uScan, bool bExtended, bool bRelease)
{
    return static_cast<int32_t>(1u + (uScan << 16) + (bExtended ? 1u << 24 : 0u) +
                                (bRelease ? 3u << 30 : 0u));
}

// A key as the shipped defaults store it: no leading 1, no release bits.
int32_t Stored(uint32_t uScan, bool bExtended)
{
    return static_cast<int32_t>((uScan << 16) + (bExtended ? 1u << 24 : 0u));
}

sInputEvent Event(int32_t eType, int32_t eKey, int32_t eModifier, int32_t iValue, int32_t iY = 0)
{
    sInputEvent sEvent;
    sEvent.m_eType = eType;
    sEvent.m_eKey = eKey;
    sEvent.m_eModifiers = eModifier;
    sEvent.m_iValue = iValue;
    sEvent.m_iY = iY;
    return sEvent;
}

// A key released as the window layer reports it: its key and its release parameter.
sInputEvent KeyUp(int32_t eKey, uint32_t uScan, bool bExtended)
{
    return Event(E_INPUTEVENT::E_INPUTEVENT_KEY_UP, eKey, 0, Key(uScan, bExtended, true));
}

std::string ControlsFile()
{
    return std::string(getenv("XDG_DATA_HOME")) + "/Nimbrost/Quorvel/Save/Settings/Controls.ini";
}

// The controls screen over an engines facade with a data bank holding the default bindings;
// the per-user folder is the test's own.
class cMenuControlsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cMenuControls::SetDefaultBindings(Bank().m_sControlBindings);
        m_tScreen.Open(&m_sState);
    }
    void TearDown() override { m_tScreen.Close(); }

    cDataBank& Bank() { return *m_tMenu.m_pEngines->GetDataBank(); }
    const sControlBindings::sPlayer& Working(uint32_t uSet, uint32_t uPlayer) const
    {
        const sControlBindings& r = m_tScreen.GetBindings();
        return uSet == 0 ? r.m_asMain[uPlayer] : r.m_asAlt[uPlayer];
    }
    std::string Caption(uint32_t uAction) const
    {
        return m_tMenu.Text(m_tScreen.GetButton(m_tScreen.GetActionButton(uAction)).m_uCaption);
    }
    void Validate(int32_t iValue)
    {
        ASSERT_LT(m_tScreen.HighlightButtonByValue(iValue), m_tScreen.GetButtonCount()) << iValue;
        m_tScreen.OnMove(k_MOVE_VALIDATE, 0, &m_sState);
    }
    // The shown player (0-3) waits for a key on this action.
    void WaitOn(uint32_t uPlayer, uint32_t uAction)
    {
        while (m_tScreen.GetShownPlayer() != uPlayer)
        {
            Validate(1);
        }
        Validate(7 + static_cast<int32_t>(uAction));
        ASSERT_EQ(m_tScreen.GetWaitingAction(), uAction);
    }
    void Send(const sInputEvent& rEvent) { m_tScreen.OnChar(&rEvent, &m_sState); }

    cTestTempDir m_tDir;
    cTestUserHome m_tHome;
    cMenuTestScreen m_tMenu;
    sMenuState m_sState;
    cMenuControls m_tScreen;
};
} // namespace

TEST(cMenuControls, BindingsAreNamedByTheKeyOrThePadAndItsButton)
{
    cTestCoreServices tCore;
    const struct
    {
        int32_t m_iController;
        int32_t m_iButton;
        const char* m_pName;
    } k_aCases[] = {
        {0, Key(0x48, true, true), "Up"},          // arrow, extended
        {0, Key(0x48, false, true), "Num 8"},      // the same scan code on the keypad
        {0, Key(0x11, false, false), "W"},         // a default stored without release bits
        {0, Key(0x1D, true, true), "Right Ctrl"},  {0, Key(0x1D, false, true), "Ctrl"},
        {0, Key(0x1C, true, true), "Num Enter"},   {0, Key(0x35, true, true), "Num /"},
        {0, Key(0x36, false, true), "Right Shift"}, {0, Key(0x0E, false, true), "Backspace"},
        {0, 0, "Nothing"},                          // unbound
        {0, Key(0x7F, false, true), "Nothing"},     // a scan code with no key
        {8, E_KEYS::lkPAD_A, "Controller: 0:A button"},
        {11, E_KEYS::lkPAD_R2, "Controller: 3:right trigger"},
        {9, E_KEYS::lkPAD_LEFT, "Controller: 1:D-pad Left"},
        {10, E_KEYS::lkPAD_RIGHTANALOGBUTTON, "Controller: 2:right stick"},
        {8, E_KEYS::lkPAD_RIGHTANALOGBUTTON + 1, "Controller: 0:left stick"}, // a stick direction
    };
    for (const auto& r : k_aCases)
    {
        lcStringAlloc sName;
        cMenuControls::GetBindingName(r.m_iController, r.m_iButton, sName);
        EXPECT_STREQ(sName.GetText(), r.m_pName) << r.m_iController << ", " << r.m_iButton;
    }
}

TEST_F(cMenuControlsTest, CaptionsShowTheShownPlayerAndSet)
{
    const struct
    {
        int32_t m_iPickerValue; // validated picker arrow
        uint32_t m_uAction;
        const char* m_pCaption;
    } k_aSteps[] = {
        {-1, 0, "Up"},   {-1, 6, "Space"},     {-1, 4, "1"}, {-1, 8, "C"},
        {1, 0, "Controller: 1:A button"},      // player 2
        {-1, 4, "Controller: 1:left bumper"},
        {3, 0, "Controller: 1:right trigger"}, // player 2, second set
        {0, 0, "W"},                           // player 1, second set
        {-1, 6, "Ctrl"},
        {2, 8, "C"},                           // player 1, first set
        {0, 0, "Controller: 3:A button"},      // leftwards wraps to player 4
    };
    for (const auto& r : k_aSteps)
    {
        if (r.m_iPickerValue >= 0)
        {
            Validate(r.m_iPickerValue);
        }
        EXPECT_EQ(Caption(r.m_uAction), r.m_pCaption) << "after arrow " << r.m_iPickerValue;
    }
}

TEST_F(cMenuControlsTest, OkRewritesAnExistingFileThatTheDataBankReadsBack)
{
    // A file from an earlier save is there: it must not keep the new bindings from the next start.
    std::filesystem::create_directories(std::filesystem::path(ControlsFile()).parent_path());
    WriteTestFile(ControlsFile(), "[Controls0]\r\nController0=0\r\nButton0=5\r\n");
    WaitOn(1, 0);
    Send(KeyUp(E_KEYS::lkT, 0x14, false));
    WaitOn(2, 1);
    Send(Event(E_INPUTEVENT::E_INPUTEVENT_PAD_BUTTONUP, E_KEYS::lkPAD_X, 10, 0));
    const sControlBindings sChosen = m_tScreen.GetBindings();
    Validate(5);
    EXPECT_EQ(m_sState.m_iPage, 5);
    EXPECT_EQ(std::memcmp(&Bank().m_sControlBindings, &sChosen, sizeof(sChosen)), 0)
        << "the running game takes the new table";
    // The next start reads the file.
    cMenuControls::SetDefaultBindings(Bank().m_sControlBindings);
    Bank().LoadControls();
    EXPECT_EQ(std::memcmp(&Bank().m_sControlBindings, &sChosen, sizeof(sChosen)), 0);
    EXPECT_EQ(Bank().m_sControlBindings.m_asMain[1].m_aiButton[0], Key(0x14, false, true));
    EXPECT_LT(Bank().m_sControlBindings.m_asMain[1].m_aiButton[0], 0)
        << "release values are written as negative numbers and read back";
    EXPECT_EQ(Bank().m_sControlBindings.m_asMain[2].m_aiController[1], 10);
    const std::string sText = ReadTestFile(ControlsFile());
    EXPECT_NE(sText.find("\r\n[Controls3]\r\n"), std::string::npos);
    EXPECT_NE(sText.find("ButtonAlt8"), std::string::npos);
    EXPECT_EQ(m_tMenu.m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0)
        << m_tMenu.m_tCore.DescribeReports();
}

TEST_F(cMenuControlsTest, AFileThatCannotBeWrittenIsReportedAndTheRunKeepsTheBindings)
{
    std::filesystem::create_directories(ControlsFile() + ".tmp"); // the file cannot be made
    WaitOn(0, 5);
    Send(KeyUp(E_KEYS::lkM, 0x32, false));
    Validate(5);
    EXPECT_TRUE(m_tMenu.m_tCore.HasReport(E_ERRORCHANNEL_ERROR, "Controls.ini"))
        << m_tMenu.m_tCore.DescribeReports();
    EXPECT_EQ(Bank().m_sControlBindings.m_asMain[0].m_aiButton[5], Key(0x32, false, true));
}

TEST_F(cMenuControlsTest, BackAndResetLeaveTheDataBankAlone)
{
    const sControlBindings sBefore = Bank().m_sControlBindings;
    WaitOn(0, 0);
    Send(KeyUp(E_KEYS::lkT, 0x14, false));
    EXPECT_EQ(Caption(0), "T");
    Validate(4); // reset: the copy only
    EXPECT_EQ(Caption(0), "Up");
    Send(KeyUp(E_KEYS::lkT, 0x14, false)); // nothing waits
    EXPECT_EQ(Working(0, 0).m_aiButton[0], Stored(0x48, true));
    WaitOn(0, 0);
    Send(KeyUp(E_KEYS::lkT, 0x14, false));
    Validate(6);
    EXPECT_EQ(m_sState.m_iPage, 5);
    EXPECT_EQ(std::memcmp(&Bank().m_sControlBindings, &sBefore, sizeof(sBefore)), 0);
    EXPECT_FALSE(std::filesystem::exists(ControlsFile()));
}

// Reset to defaults gives the keys a first start reads from the shipped file (those the README
// teaches), whatever was changed on the page before, in both sets and for every player.
TEST_F(cMenuControlsTest, ResetGivesTheBindingsOfAFirstStart)
{
    std::filesystem::create_directories("Default/Settings");
    std::filesystem::copy_file(SampleDataFolder() / "Default/Settings/Controls.ini",
                               "Default/Settings/Controls.ini");
    Bank().m_sControlBindings = sControlBindings{};
    Bank().LoadControls();
    const sControlBindings sFirstStart = Bank().m_sControlBindings;
    ASSERT_NE(sFirstStart.m_asMain[0].m_aiButton[0], 0) << "the shipped file was read";
    m_tScreen.Close();
    m_tScreen.Open(&m_sState);
    WaitOn(0, 6);
    Send(KeyUp(E_KEYS::lkT, 0x14, false));
    WaitOn(2, 0);
    Send(Event(E_INPUTEVENT::E_INPUTEVENT_PAD_BUTTONUP, E_KEYS::lkPAD_X, 10, 0));
    Validate(3);
    WaitOn(3, 1);
    Send(KeyUp(E_KEYS::lkM, 0x32, false));
    Validate(4);
    EXPECT_EQ(std::memcmp(&m_tScreen.GetBindings(), &sFirstStart, sizeof(sFirstStart)), 0);
    EXPECT_EQ(Caption(1), "Controller: 3:left trigger");
    Validate(2);
    Validate(1);
    EXPECT_EQ(Caption(4), "1");
    EXPECT_EQ(Caption(5), "2");
    EXPECT_EQ(Caption(6), "Space");
    EXPECT_EQ(Caption(7), "R");
    EXPECT_EQ(Caption(8), "C");
}

TEST_F(cMenuControlsTest, AKeyDrivesOneActionOfOnePlayerInASet)
{
    // Player 2 takes player 1's Up arrow for Accelerate: player 1's default, stored without the
    // release bits the key brings, is the same key and goes; the second set's W stays.
    WaitOn(1, 0);
    Send(KeyUp(E_KEYS::lkUP, 0x48, true));
    EXPECT_EQ(Working(0, 1).m_aiButton[0], Key(0x48, true, true));
    EXPECT_EQ(Working(0, 0).m_aiButton[0], 0);
    EXPECT_EQ(Working(0, 0).m_aiController[0], 0);
    EXPECT_EQ(Working(1, 0).m_aiButton[0], Stored(0x11, false));
    Validate(0); // back to player 1
    EXPECT_EQ(Caption(0), "Nothing");
    // Player 1 takes Space for Brake: Fire's Space goes; the keypad's 8 is not the arrow.
    WaitOn(0, 1);
    Send(KeyUp(E_KEYS::lkSPACE, 0x39, false));
    EXPECT_EQ(Working(0, 0).m_aiButton[1], Key(0x39, false, true));
    EXPECT_EQ(Working(0, 0).m_aiButton[6], 0);
    WaitOn(0, 0);
    Send(KeyUp(E_KEYS::lkPADUP, 0x48, false));
    EXPECT_EQ(Working(0, 1).m_aiButton[0], Key(0x48, true, true));
    // A pad button within the second set: pad 2's right trigger leaves player 2's Accelerate,
    // pad 3's right trigger (player 3) is another binding.
    Validate(3);
    WaitOn(0, 3);
    Send(Event(E_INPUTEVENT::E_INPUTEVENT_PAD_BUTTONUP, E_KEYS::lkPAD_R2, 9, 0));
    EXPECT_EQ(Working(1, 0).m_aiButton[3], int32_t(E_KEYS::lkPAD_R2));
    EXPECT_EQ(Working(1, 0).m_aiController[3], 9);
    EXPECT_EQ(Working(1, 1).m_aiButton[0], 0);
    EXPECT_EQ(Working(1, 2).m_aiButton[0], int32_t(E_KEYS::lkPAD_R2));
    EXPECT_EQ(Working(1, 2).m_aiController[0], 10);
}

TEST_F(cMenuControlsTest, AStickBindsBothTurnsAndAKeyOnOneTurnClearsThePair)
{
    WaitOn(0, 2);
    Send(Event(E_INPUTEVENT::E_INPUTEVENT_PAD_ANALOGLEFT, E_KEYS::lkPAD_LEFTANALOGBUTTON, 9, 5));
    for (uint32_t a : {2u, 3u})
    {
        EXPECT_EQ(Working(0, 0).m_aiController[a], 9) << a;
        EXPECT_EQ(Working(0, 0).m_aiButton[a], int32_t(E_KEYS::lkPAD_LEFTANALOGBUTTON)) << a;
    }
    EXPECT_EQ(Caption(3), "Controller: 1:left stick");
    EXPECT_EQ(m_tScreen.GetWaitingAction(), cMenuControls::k_NO_ACTION);
    // A stick on an action that does not turn binds nothing.
    WaitOn(0, 0);
    Send(Event(E_INPUTEVENT::E_INPUTEVENT_PAD_ANALOGRIGHT, E_KEYS::lkPAD_RIGHTANALOGBUTTON, 9, 5));
    EXPECT_EQ(Working(0, 0).m_aiButton[0], Stored(0x48, true));
    m_tScreen.OnMove(k_MOVE_DOWN, 0, &m_sState); // ends the wait without acting
    WaitOn(0, 3);
    Send(KeyUp(E_KEYS::lkD, 0x20, false));
    EXPECT_EQ(Working(0, 0).m_aiButton[2], 0);
    EXPECT_EQ(Working(0, 0).m_aiController[2], 0);
    EXPECT_EQ(Working(0, 0).m_aiButton[3], Key(0x20, false, true));
    EXPECT_EQ(Working(1, 0).m_aiButton[3], Stored(0x20, false)) << "the second set's D stays";
}

TEST_F(cMenuControlsTest, WhatBindsAndWhatKeepsTheActionWaiting)
{
    const struct
    {
        const char* m_pName;
        sInputEvent m_sEvent;
        bool m_bBinds;
        bool m_bKeepsWaiting;
    } k_aCases[] = {
        {"Escape", KeyUp(E_KEYS::lkESC, 0x01, false), false, true},
        {"F1", KeyUp(E_KEYS::lkF1, 0x3B, false), false, true},
        {"digit 1", KeyUp(E_KEYS::lk1, 0x02, false), false, true},
        {"equals", KeyUp(E_KEYS::lkEQUALS, 0x0D, false), false, true},
        {"key pressed, not released",
         Event(E_INPUTEVENT::E_INPUTEVENT_KEY_DOWN, E_KEYS::lkT, 0, Key(0x14, false, false)), false,
         true},
        {"trigger pressed",
         Event(E_INPUTEVENT::E_INPUTEVENT_PAD_TRIGGERLEFT, E_KEYS::lkPAD_L2, 8, 200, 10), false,
         true},
        {"trigger let go",
         Event(E_INPUTEVENT::E_INPUTEVENT_PAD_TRIGGERLEFT, E_KEYS::lkPAD_L2, 8, 10, 200), true,
         false},
        {"Enter", KeyUp(E_KEYS::lkENTER, 0x1C, false), true, true},
        {"Backspace", KeyUp(E_KEYS::lkBACKSP, 0x0E, false), true, true},
        {"pad B", Event(E_INPUTEVENT::E_INPUTEVENT_PAD_BUTTONUP, E_KEYS::lkPAD_B, 8, 0), true, true},
        {"pad right bumper",
         Event(E_INPUTEVENT::E_INPUTEVENT_PAD_BUTTONUP, E_KEYS::lkPAD_R1, 8, 0), true, true},
        {"T", KeyUp(E_KEYS::lkT, 0x14, false), true, false},
    };
    for (const auto& r : k_aCases)
    {
        SCOPED_TRACE(r.m_pName);
        WaitOn(3, 6);
        const sControlBindings::sPlayer sBefore = Working(0, 3);
        Send(r.m_sEvent);
        const bool bBound = std::memcmp(&sBefore, &Working(0, 3), sizeof(sBefore)) != 0;
        EXPECT_EQ(bBound, r.m_bBinds);
        EXPECT_EQ(m_tScreen.GetWaitingAction() == 6, r.m_bKeepsWaiting);
        // The next move only ends a wait.
        const int32_t iHighlight = m_tScreen.GetHighlightedValue();
        m_tScreen.OnMove(k_MOVE_DOWN, 0, &m_sState);
        EXPECT_EQ(m_tScreen.GetWaitingAction(), cMenuControls::k_NO_ACTION);
        EXPECT_EQ(m_tScreen.GetHighlightedValue(), r.m_bKeepsWaiting ? iHighlight : 14);
        Validate(4); // back to the defaults for the next row
    }
}

// OK is in the ring of the actions and the reset button, so that the keys and a pad reach it:
// down from the last action goes to reset, then OK, then the first action, and up the other way
// round. A pad's moves no longer pull the highlight off OK, and validating there keeps the
// bindings as a click does.
TEST_F(cMenuControlsTest, TheKeysAndAPadReachOkThroughTheRing)
{
    for (const bool bPad : {false, true})
    {
        SCOPED_TRACE(bPad ? "pad" : "keys");
        cGameLib* pGameLib = LC_NEW(cGameLib)(); // holds the last input's device
        pGameLib->m_eLastInputModifier = bPad ? 8 : 0;
        m_tScreen.Close();
        m_sState.m_iPage = 21;
        m_tScreen.Open(&m_sState);
        WaitOn(0, 0);
        Send(KeyUp(E_KEYS::lkT, 0x14, false));
        const auto Move = [this](int32_t eMove)
        {
            m_tScreen.OnMove(eMove, 0, &m_sState);
            return m_tScreen.GetHighlightedValue();
        };
        ASSERT_LT(m_tScreen.HighlightButtonByValue(15), m_tScreen.GetButtonCount());
        EXPECT_EQ(Move(k_MOVE_DOWN), 4);
        EXPECT_EQ(Move(k_MOVE_DOWN), 5);
        EXPECT_EQ(Move(k_MOVE_DOWN), 7);
        EXPECT_EQ(Move(k_MOVE_UP), 5);
        EXPECT_EQ(Move(k_MOVE_UP), 4);
        EXPECT_EQ(Move(k_MOVE_DOWN), 5);
        m_tScreen.OnMove(k_MOVE_VALIDATE, 0, &m_sState);
        EXPECT_EQ(m_sState.m_iPage, 5);
        EXPECT_EQ(Bank().m_sControlBindings.m_asMain[0].m_aiButton[0], Key(0x14, false, true))
            << "OK kept the new binding";
        LC_DELETE(pGameLib);
        cMenuControls::SetDefaultBindings(Bank().m_sControlBindings);
    }
}
