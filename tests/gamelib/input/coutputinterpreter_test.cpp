/*
 * Exercises the rumble side of the pads: an ini file read from the working directory fills a
 * static table of vibration settings, pad events create and drop controllers in numbered slots,
 * and pause reasons together with the player state decide whether a pad is silent. The tests go
 * through one fixture that owns the services and the interpreter. Files must be in place before
 * Init, and Close has to follow it. Reports recorded by the test services show which branch was
 * taken, so several tests clear them right before the step they check.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include "sourcetree.h"
#include <fstream>
#include <string>

#include "coreservices.h"
#include "coutputinterpreter.h"
#include "lcglobals.h"
#include "lckeys.h"
#include "testtempdir.h"

namespace
{
// The temporary stream is destroyed at the end of the statement, so the text is flushed and the
// file closed before a following Init opens it.
void WriteSettings(const std::string& sText)
{
    std::filesystem::create_directories("Bin/Settings");
    std::ofstream("Bin/Settings/OutputControllerPadX360.ini", std::ios::binary) << sText;
}

sInputEvent PadEvent(int32_t iType, int32_t iModifier)
{
    sInputEvent sEvent;
    sEvent.m_eType = iType;
    sEvent.m_eModifiers = iModifier;
    return sEvent;
}

class cOutputInterpreterTest : public ::testing::Test
{
protected:
    // Members are built in this order and destroyed in reverse, so the directory and the services
    // outlive the interpreter that uses them.
    cTestTempDir m_tDir;
    cTestCoreServices m_tServices;
    cOutputInterpreter m_tOutput;

    void TearDown() override
    {
        // Close without a matching Init raises an assert report, so a test that has already closed
        // the interpreter must not be closed again here.
        if (m_tOutput.m_bInit)
        {
            m_tOutput.Close();
        }
    }
};
} // namespace

TEST_F(cOutputInterpreterTest, SampleFileFillsEveryEvent)
{
    std::filesystem::copy(SourceTree() / "tools/sampledata/data/Bin",
                          "Bin", std::filesystem::copy_options::recursive);
    m_tOutput.Init(nullptr);
    EXPECT_EQ(m_tServices.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tServices.DescribeReports();
    for (int32_t i = 0; i < E_OUTPUT_GAME_EVENTS::MAX; ++i)
    {
        const sVibrationSettings* pSettings = cOutputController::GetSettings(i);
        // A fatal check, because the next line dereferences the pointer.
        ASSERT_NE(pSettings, nullptr);
        EXPECT_GT(pSettings->m_fDuration, 0.0f) << i;
    }
    EXPECT_EQ(cOutputController::GetSettings(E_OUTPUT_GAME_EVENTS::E_OUTPUT_GAME_EVENT_ROCKET_HIT)
                  ->m_iLeftMotor,
              65535);
}

TEST_F(cOutputInterpreterTest, SectionsMatchIgnoringCaseAndBadSectionsAreReported)
{
    // Two sections name known events in a different letter case, and two match no event. Each
    // known one leaves out a key, which exposes the defaults.
    WriteSettings("[rocket_hit]\nVibrationLeftMotor=0.5\nVibrationRightMotor=0.25\n"
                  "[Emp_Hit]\nVibrationDuration=2\n"
                  "[The end]\nVibrationLeftMotor=1\n"
                  "[CAR_JUMP]\nVibrationLeftMotor=1\n");
    m_tOutput.Init(nullptr);
    const sVibrationSettings* pRocket = cOutputController::GetSettings(6);
    ASSERT_NE(pRocket, nullptr);
    // Motor strength is a fraction of 65535 with the remainder cut off: 0.5 gives 32767.5, stored
    // as 32767, and 0.25 gives 16383.75, stored as 16383.
    EXPECT_EQ(pRocket->m_iLeftMotor, 32767);
    EXPECT_EQ(pRocket->m_iRightMotor, 16383);
    EXPECT_FLOAT_EQ(pRocket->m_fDuration, -1.0f); // missing duration
    const sVibrationSettings* pEmp = cOutputController::GetSettings(10);
    // A missing motor key reads as 0, unlike a missing duration, which reads as -1.
    EXPECT_EQ(pEmp->m_iLeftMotor, 0);
    EXPECT_FLOAT_EQ(pEmp->m_fDuration, 2.0f);
    EXPECT_EQ(cOutputController::GetSettings(11)->m_iLeftMotor, 0); // not in the file
    EXPECT_EQ(cOutputController::GetSettings(12), nullptr);
    EXPECT_TRUE(m_tServices.HasReport(E_ERRORCHANNEL_ASSERT, "Wrong event number in file"));
    int32_t iUnknown = 0;
    for (const sTestReport& rReport : m_tServices.GetReports())
    {
        // The comparison adds 1 for each matching report, so a repeated message counts every time.
        iUnknown += rReport.m_sMessage.find("Unknown event in file") != std::string::npos;
    }
    EXPECT_EQ(iUnknown, 2); // "The end" and CAR_JUMP, neither stored
}

TEST_F(cOutputInterpreterTest, MissingFileLeavesNoTable)
{
    m_tOutput.Init(nullptr);
    // Init counts as done even without a settings file, so a Close is still owed.
    EXPECT_TRUE(m_tOutput.m_bInit);
    EXPECT_EQ(cOutputController::GetSettings(0), nullptr);
    m_tOutput.Close();
    // Cleared after the valid Close, so the assert found below can come only from the second one.
    m_tServices.ClearReports();
    m_tOutput.Close();
    EXPECT_TRUE(m_tServices.HasReport(E_ERRORCHANNEL_ASSERT, "init before close"));
}

TEST_F(cOutputInterpreterTest, PadsPlugAndUnplugByModifier)
{
    m_tOutput.Init(nullptr);
    // The modifier carries the pad number plus 8: 9 fills slot 1 and leaves slot 0 empty.
    m_tOutput.HandleInputEvent(PadEvent(E_INPUTEVENT::E_INPUTEVENT_PAD_PLUGGED, 9));
    EXPECT_EQ(m_tOutput.GetController(0), nullptr);
    ASSERT_NE(m_tOutput.GetController(1), nullptr);
    cOutputController* pFirst = m_tOutput.GetController(1);
    m_tOutput.HandleInputEvent(PadEvent(E_INPUTEVENT::E_INPUTEVENT_PAD_PLUGGED, 9));
    EXPECT_TRUE(m_tServices.HasReport(E_ERRORCHANNEL_ASSERT, "No comment"));
    EXPECT_EQ(m_tOutput.GetController(1), pFirst); // kept, not leaked
    // Same modifier but another event type: the slot must stay as it is.
    m_tOutput.HandleInputEvent(PadEvent(E_INPUTEVENT::E_INPUTEVENT_KEY_DOWN, 9));
    EXPECT_NE(m_tOutput.GetController(1), nullptr);
    m_tOutput.HandleInputEvent(PadEvent(E_INPUTEVENT::E_INPUTEVENT_PAD_REMOVED, 9));
    EXPECT_EQ(m_tOutput.GetController(1), nullptr);

    m_tServices.ClearReports();
    // 7 and 12 lie on either side of the accepted modifiers. Each of the three values must raise
    // one assert and fill no slot.
    for (int32_t iModifier : {0, 7, 12})
    {
        m_tOutput.HandleInputEvent(PadEvent(E_INPUTEVENT::E_INPUTEVENT_PAD_PLUGGED, iModifier));
    }
    EXPECT_EQ(m_tServices.CountReports(E_ERRORCHANNEL_ASSERT), 3);
    for (uint32_t uPad = 0; uPad < k_OUTPUT_PADS; ++uPad)
    {
        EXPECT_EQ(m_tOutput.GetController(uPad), nullptr);
    }
}

TEST_F(cOutputInterpreterTest, PauseReasonsAndPlayerStateSilenceThePads)
{
    m_tOutput.Init(nullptr);
    m_tOutput.SetControllerState(0, k_PLAYING_STATE);
    m_tOutput.SetControllerState(1, 4); // finished
    EXPECT_FALSE(m_tOutput.IsPadPaused(0));
    EXPECT_TRUE(m_tOutput.IsPadPaused(1)); // not playing, even with no reason set

    m_tServices.ClearReports();
    m_tOutput.SetPause(0, true);
    // Repeating a value that is already set is not a change, so the message counted below appears
    // once.
    m_tOutput.SetPause(0, true);
    int32_t iChanges = 0;
    for (const sTestReport& rReport : m_tServices.GetReports())
    {
        iChanges += rReport.m_sMessage == "event 0 set pause to 1";
    }
    EXPECT_EQ(iChanges, 1);
    EXPECT_TRUE(m_tOutput.IsPadPaused(0));
    for (uint32_t uReason = 1; uReason < 4; ++uReason)
    {
        // Clears the reason left over from above on the first pass, so from then on uReason alone
        // holds the pad paused.
        m_tOutput.SetPause(0, false);
        m_tOutput.SetPause(uReason, true);
        EXPECT_TRUE(m_tOutput.IsPadPaused(0)) << uReason;
        m_tOutput.SetPause(uReason, false);
        EXPECT_FALSE(m_tOutput.IsPadPaused(0)) << uReason;
    }
}

TEST_F(cOutputInterpreterTest, PluggedDefaultControllerIsUpdatedAndPausedWithoutEffect)
{
    m_tOutput.Init(nullptr);
    // Modifier 8 is pad 0, the controller named in the trace message below.
    m_tOutput.HandleInputEvent(PadEvent(E_INPUTEVENT::E_INPUTEVENT_PAD_PLUGGED, 8));
    m_tServices.ClearReports();
    m_tOutput.SetPause(3, true); // every pad's pause is updated
    EXPECT_TRUE(m_tServices.HasReport(E_ERRORCHANNEL_TRACE, "controller 0 set pause to 1"));
    // Neither call has an expectation of its own: pad 0 has a controller and pad 7 was never
    // plugged, and both must return and leave m_bBlocked false after Update.
    m_tOutput.PlayEvent(0, E_OUTPUT_GAME_EVENTS::E_OUTPUT_GAME_EVENT_CAR_OBJECT, 1.0f);
    m_tOutput.PlayEvent(7, E_OUTPUT_GAME_EVENTS::E_OUTPUT_GAME_EVENT_CAR_OBJECT, 1.0f);
    m_tOutput.Update();
    EXPECT_FALSE(m_tOutput.m_bBlocked);
}
