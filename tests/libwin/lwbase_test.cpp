// Application frame: construction, message loop, window procedure and thread reaping.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "coreservices.h"
#include "lcglobals.h"
#include "lcpadmanager.h"
#include "lwbase.h"
#include "lwinput.h"
#include "lwinternetsession.h"
#include "lwthreadhttp.h"
#include "windows.h"
#include "xinput.h"

namespace
{
// Records the hook calls of lwBase as strings, in the order they arrive, so a test can compare a
// whole sequence at once. Input events are kept separately with their full contents.
class cTestApp : public lwBase
{
public:
    void OnResize() override { m_aLog.push_back("resize"); }
    void OnFrame() override
    {
        // Counted before the callback runs, so m_fnFrame sees 1 on the first frame.
        ++m_iFrames;
        m_aLog.push_back("frame");
        // Calling an empty std::function would throw, and most tests set none.
        if (m_fnFrame)
            m_fnFrame(m_iFrames);
    }
    void OnActivate(bool bActive) override { m_aLog.push_back(bActive ? "activate 1" : "activate 0"); }
    void OnInput(sInputEvent* pEvent) override
    {
        // Stored by value, so the checks do not depend on the pointer after the hook has returned.
        m_aEvents.push_back(*pEvent);
        m_aLog.push_back("input");
    }
    int32_t OnWindowMessage(HWND__* hWnd, uint32_t uMessage, uintptr_t uWParam,
                            intptr_t iLParam) override
    {
        // The number is logged in decimal: WM_COMMAND appears as "message 273" and WM_NOTIFY as
        // "message 78".
        m_aLog.push_back("message " + std::to_string(uMessage));
        return 0;
    }

    std::vector<std::string> m_aLog;
    std::vector<sInputEvent> m_aEvents;
    // Lets a test act from inside Run, for example to post messages or to end the loop with
    // PostQuitMessage.
    std::function<void(int32_t)> m_fnFrame;
    int32_t m_iFrames = 0;
};

HWND__* const k_hFake = reinterpret_cast<HWND__*>(0x10);     // no window behind it
HINSTANCE__* const k_hInstance = reinterpret_cast<HINSTANCE__*>(0x400000);

// Gives each test one live application and a known starting state. Input state and the message
// queue outlast a single test, so they are cleaned both before the application is made and after
// it is deleted.
class lwBaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // All pad slots are fed as disconnected, so pad events reach the log only when a test
        // feeds a pad itself.
        for (DWORD i = 0; i < XUSER_MAX_COUNT; ++i)
            XInputFeedDisconnected(i);
        lwResetInputState();
        DrainMessages();
        m_pApp = LC_NEW(cTestApp)();
    }
    void TearDown() override
    {
        // ConstructionPublishesAndDestructionClears has already deleted the application by now, so
        // this relies on LC_DELETE leaving a null pointer behind and accepting one.
        LC_DELETE(m_pApp);
        for (DWORD i = 0; i < XUSER_MAX_COUNT; ++i)
            XInputFeedClear(i);
        lwResetInputState();
        DrainMessages();
    }
    static void DrainMessages()
    {
        MSG tMsg;
        while (PeekMessageA(&tMsg, nullptr, 0, 0, PM_REMOVE))
        {
        }
    }
    // Consumes messages up to and including WM_QUIT, or the whole queue if there is none. A second
    // call therefore tells whether another quit was posted since.
    static bool QuitPosted()
    {
        MSG tMsg;
        while (PeekMessageA(&tMsg, nullptr, 0, 0, PM_REMOVE))
        {
            if (tMsg.message == WM_QUIT)
                return true;
        }
        return false;
    }
    // Calls the window procedure directly, bypassing the queue, so the result and the hook calls
    // are available on return.
    intptr_t Send(uint32_t uMessage, uintptr_t uWParam, intptr_t iLParam = 0)
    {
        return lwWindowProc(k_hFake, uMessage, uWParam, iLParam);
    }

    // As a member it is constructed before SetUp creates the application and destroyed after
    // TearDown has deleted it.
    cTestCoreServices m_tServices;
    cTestApp* m_pApp = nullptr;
};

TEST_F(lwBaseTest, ConstructionPublishesAndDestructionClears)
{
    EXPECT_EQ(g_pWinApp, m_pApp);
    EXPECT_EQ(g_pApplication, m_pApp);
    EXPECT_NE(g_pPadManager, nullptr);
    EXPECT_EQ(g_pPadManager, m_pApp->GetPadManager());
    // Asserted rather than expected, because the next line dereferences the pointer.
    ASSERT_NE(g_pHTTPThreads, nullptr);
    EXPECT_EQ(g_pHTTPThreads->GetSize(), 0u);
    EXPECT_TRUE(m_pApp->IsInitialized());
    EXPECT_FALSE(m_pApp->IsActive());
    EXPECT_STREQ(m_pApp->GetAppName().GetText(), "Nimbrost App");
    EXPECT_STREQ(m_pApp->GetClassName().GetText(), "Nimbrost Class");
    EXPECT_DOUBLE_EQ(m_pApp->GetFramePeriod(), 0.015);
    int32_t aRect[4];
    m_pApp->GetWindowClientRect(aRect[0], aRect[1], aRect[2], aRect[3]);
    EXPECT_EQ(aRect[0], 1);     // bottom, top, left, right without a render window
    EXPECT_EQ(aRect[1], 10);
    EXPECT_EQ(aRect[2], 1);
    EXPECT_EQ(aRect[3], 10);
    EXPECT_EQ(m_tServices.CountReports(E_ERRORCHANNEL_ASSERT), 0);

    LC_DELETE(m_pApp);
    EXPECT_EQ(g_pWinApp, nullptr);
    EXPECT_EQ(g_pApplication, nullptr);
    EXPECT_EQ(g_pPadManager, nullptr);
    EXPECT_EQ(g_pHTTPThreads, nullptr);
}

TEST_F(lwBaseTest, SecondApplicationIsAnAssertion)
{
    // The fixture's application is still alive, so this constructor must report exactly one
    // assertion.
    cTestApp* pSecond = LC_NEW(cTestApp)();
    EXPECT_EQ(m_tServices.CountReports(E_ERRORCHANNEL_ASSERT), 1);
    EXPECT_TRUE(m_tServices.HasReport(E_ERRORCHANNEL_ASSERT, "g_pWinApp == NULL"));
    LC_DELETE(pSecond);
}

// Messages first, then one idle pass: pads, their events, the frame.
TEST_F(lwBaseTest, FrameRunsOncePerEmptyQueue)
{
    // The Start button stays down through both frames but must produce one event only, delivered
    // before the first frame.
    XINPUT_STATE tPad = {};
    tPad.Gamepad.wButtons = XINPUT_GAMEPAD_START;
    XInputFeedState(1, &tPad);
    // All five must be handled before frame 1, and the three posted in that frame before frame 2.
    // The callback records whether the queue was empty each time.
    for (int32_t i = 0; i < 5; ++i)
        PostMessageA(nullptr, WM_USER, 0, 0);
    std::vector<bool> aQueueEmpty;
    m_pApp->m_fnFrame = [&](int32_t iFrame) {
        MSG tMsg;
        // PM_NOREMOVE leaves the queue as it is, so looking at it does not take a message away
        // from the loop.
        aQueueEmpty.push_back(!PeekMessageA(&tMsg, nullptr, 0, 0, PM_NOREMOVE));
        if (iFrame == 1)
        {
            for (int32_t i = 0; i < 3; ++i)
                PostMessageA(nullptr, WM_USER, 0, 0);
        }
        else
        {
            // The code passed here is what Run must return.
            PostQuitMessage(5);
        }
    };
    EXPECT_EQ(m_pApp->Run(), 5);
    EXPECT_EQ(m_pApp->m_iFrames, 2);
    EXPECT_EQ(aQueueEmpty, (std::vector<bool>{true, true}));
    EXPECT_EQ(m_pApp->m_aLog, (std::vector<std::string>{"input", "frame", "frame"}));
    ASSERT_EQ(m_pApp->m_aEvents.size(), 1u);
    EXPECT_EQ(m_pApp->m_aEvents[0].m_eKey.Get(), E_KEYS::lkPAD_START);
    EXPECT_EQ(m_pApp->m_aEvents[0].m_eModifiers.Get(), 9);
    EXPECT_TRUE(m_pApp->IsQuitting());
    EXPECT_EQ(m_pApp->GetEventQueue().GetSize(), 0u);
}

TEST_F(lwBaseTest, ProcedureWaitsForTheInstanceAndStopsWhenQuitting)
{
    EXPECT_EQ(Send(WM_CREATE, 0), 0);
    Send(WM_ACTIVATEAPP, 1);    // no instance yet: default procedure only
    EXPECT_TRUE(m_pApp->m_aLog.empty());
    // From here on the procedure has an instance and would handle activation, so the empty log at
    // the end is due to quitting alone.
    m_pApp->SetWindows(k_hInstance, k_hFake, nullptr);
    Send(WM_DESTROY, 0);
    EXPECT_TRUE(m_pApp->IsQuitting());
    EXPECT_TRUE(QuitPosted());
    Send(WM_ACTIVATEAPP, 1);
    EXPECT_TRUE(m_pApp->m_aLog.empty());
}

// One message sent to the window procedure: the active state before it, then the expected result,
// hook calls in order, and active state after it.
struct sProcCase
{
    const char* m_pName;
    uint32_t m_uMessage;
    uintptr_t m_uWParam;
    bool m_bActiveBefore;
    intptr_t m_iResult;
    std::vector<std::string> m_aLog;
    bool m_bActiveAfter;
};

TEST_F(lwBaseTest, ActivationMessagesCallTheHooksInOrder)
{
    // Deactivation by WM_ACTIVATEAPP, WM_NCACTIVATE or minimizing calls the resize hook first,
    // while WM_ACTIVATE with WA_INACTIVE does not. Restoring calls it both before and after
    // activation. A wParam of 2 for WM_ACTIVATEAPP must change nothing.
    const sProcCase k_aCases[] = {
        {"activate app 0", WM_ACTIVATEAPP, 0, true, 0, {"resize", "activate 0"}, false},
        {"activate app 1", WM_ACTIVATEAPP, 1, false, 0, {"activate 1"}, true},
        {"activate app 2", WM_ACTIVATEAPP, 2, false, 0, {}, false},
        {"nc activate 0", WM_NCACTIVATE, 0, true, 1, {"resize", "activate 0"}, false},
        {"nc activate 1", WM_NCACTIVATE, 1, false, TRUE, {}, false},
        {"activate inactive", WM_ACTIVATE, WA_INACTIVE, true, 0, {"activate 0"}, false},
        {"activate click", WM_ACTIVATE, WA_CLICKACTIVE, false, 0, {}, false},
        {"set focus", WM_SETFOCUS, 0, false, 0, {"activate 1"}, true},
        {"restored", WM_SIZE, SIZE_RESTORED, false, 0, {"resize", "activate 1", "resize"}, true},
        {"minimized", WM_SIZE, SIZE_MINIMIZED, true, 0, {"resize", "activate 0"}, false},
        {"maximized", WM_SIZE, SIZE_MAXIMIZED, true, 0, {"resize"}, true},
        {"screen saver", WM_SYSCOMMAND, SC_SCREENSAVE, true, 0, {}, true},
        {"monitor power", WM_SYSCOMMAND, SC_MONITORPOWER | 2, true, 0, {}, true},
        {"command", WM_COMMAND, 7, true, 0, {"message 273"}, true},
        {"notify", WM_NOTIFY, 7, true, 0, {"message 78"}, true},
    };
    m_pApp->SetWindows(k_hInstance, k_hFake, nullptr);
    for (const sProcCase& rCase : k_aCases)
    {
        SCOPED_TRACE(rCase.m_pName);
        m_pApp->SetActive(rCase.m_bActiveBefore);
        // Cleared after SetActive, so anything logged while preparing the state is not counted as
        // an effect of the message.
        m_pApp->m_aLog.clear();
        EXPECT_EQ(Send(rCase.m_uMessage, rCase.m_uWParam), rCase.m_iResult);
        EXPECT_EQ(m_pApp->m_aLog, rCase.m_aLog);
        EXPECT_EQ(m_pApp->IsActive(), rCase.m_bActiveAfter);
    }
    EXPECT_EQ(m_tServices.CountReports(E_ERRORCHANNEL_ERROR), 0);
    // 7 is not one of the WM_SIZE codes. It is sent after the check that no regular case reported
    // an error.
    Send(WM_SIZE, 7);
    EXPECT_TRUE(m_tServices.HasReport(E_ERRORCHANNEL_ERROR, "unknown message"));
}

TEST_F(lwBaseTest, AltTabInFullScreenShowsTheCursor)
{
    m_pApp->SetWindows(k_hInstance, k_hFake, nullptr);
    m_pApp->SetFullScreen(true);
    m_pApp->SetActive(true);
    // Hidden beforehand, so a visible cursor at the end must come from the deactivation.
    lwSetCursorShown(false);
    m_pApp->m_aLog.clear();
    Send(WM_ACTIVATEAPP, 0);
    EXPECT_EQ(m_pApp->m_aLog, (std::vector<std::string>{"resize", "activate 0"}));
    EXPECT_TRUE(lwIsCursorShown());
}

TEST_F(lwBaseTest, ActivityBeforeInitializationIsReportedAndApplied)
{
    // Shutdown clears the initialized state while the object lives on. SetActive then reports an
    // error but still takes effect.
    m_pApp->Shutdown();
    EXPECT_FALSE(m_pApp->IsInitialized());
    m_pApp->SetActive(true);
    EXPECT_TRUE(m_tServices.HasReport(E_ERRORCHANNEL_ERROR, "Application not initialized"));
    EXPECT_TRUE(m_pApp->IsActive());
}

TEST_F(lwBaseTest, CharactersBecomeCharEvents)
{
    m_pApp->SetWindows(k_hInstance, k_hFake, nullptr);
    // The lParam carries scan code 0x12, yet the event's key must stay lkNULL: a character event
    // holds only the character, in m_iValue. The dead character that follows gives no event.
    Send(WM_CHAR, 0xE9, 0x00120001);
    Send(WM_DEADCHAR, '^');
    ASSERT_EQ(m_pApp->m_aEvents.size(), 1u);
    const sInputEvent& rEvent = m_pApp->m_aEvents[0];
    EXPECT_EQ(rEvent.m_eType.Get(), E_INPUTEVENT::E_INPUTEVENT_CHAR);
    EXPECT_EQ(rEvent.m_eKey.Get(), E_KEYS::lkNULL);
    EXPECT_EQ(rEvent.m_eModifiers.Get(), 0);
    EXPECT_EQ(rEvent.m_iValue, 0xE9);
    EXPECT_EQ(rEvent.m_iY, 0);
}

// One key message and the event expected from it. When m_bEvent is false, the key and modifier
// values are not looked at.
struct sKeyStep
{
    uint32_t m_uMessage;
    uintptr_t m_uVk;
    uint32_t m_uLParam;
    bool m_bEvent;              // an event is produced
    int32_t m_iKey;
    int32_t m_iModifiers;
};

// Key messages as the window system sends them, through the window procedure.
TEST_F(lwBaseTest, KeyMessagesGiveKeyEvents)
{
    // The steps build on each other, since keys stay held until their key-up message. With Shift
    // down, A carries 1; with right Ctrl and left Alt down, it carries 6. Events of the modifier
    // keys themselves carry 0, even while another modifier is held. The last step shows that a key
    // without a table entry still gives an event, with lkNULL.
    const sKeyStep k_aSteps[] = {
        {WM_KEYDOWN, 'W', 0x00110001, true, E_KEYS::lkW, 0},
        {WM_KEYDOWN, 'W', 0x40110001, false, 0, 0},                 // held: repeats dropped
        {WM_KEYUP, 'W', 0xC0110001, true, E_KEYS::lkW, 0},
        {WM_KEYDOWN, VK_SHIFT, 0x002A0001, true, E_KEYS::lkLSHIFT, 0},
        {WM_KEYDOWN, 'A', 0x001E0001, true, E_KEYS::lkA, 1},
        {WM_KEYUP, 'A', 0xC01E0001, true, E_KEYS::lkA, 1},
        {WM_KEYUP, VK_SHIFT, 0xC02A0001, true, E_KEYS::lkLSHIFT, 0},
        {WM_KEYDOWN, VK_CONTROL, 0x011D0001, true, E_KEYS::lkRCTRL, 0},
        {WM_SYSKEYDOWN, VK_MENU, 0x20380001, true, E_KEYS::lkLALT, 0},
        {WM_KEYDOWN, 'A', 0x001E0001, true, E_KEYS::lkA, 6},
        {WM_KEYUP, 'A', 0xC01E0001, true, E_KEYS::lkA, 6},
        {WM_SYSKEYUP, VK_MENU, 0xE0380001, true, E_KEYS::lkLALT, 0},
        {WM_KEYUP, VK_CONTROL, 0xC11D0001, true, E_KEYS::lkRCTRL, 0},
        {WM_KEYDOWN, VK_RETURN, 0x011C0001, true, E_KEYS::lkPADENTER, 0},
        {WM_KEYDOWN, VK_UP, 0x01480001, true, E_KEYS::lkUP, 0},
        {WM_KEYDOWN, VK_SCROLL, 0x00460001, true, E_KEYS::lkNULL, 0},
    };
    m_pApp->SetWindows(k_hInstance, k_hFake, nullptr);
    for (const sKeyStep& rStep : k_aSteps)
    {
        SCOPED_TRACE(testing::Message() << std::hex << rStep.m_uLParam);
        m_pApp->m_aEvents.clear();
        // Going through int32_t keeps the sign: a key-up has bit 31 set, so 0xC0110001 arrives as
        // a negative number, matching the m_iValue check below.
        intptr_t iLParam = static_cast<int32_t>(rStep.m_uLParam);
        EXPECT_EQ(Send(rStep.m_uMessage, rStep.m_uVk, iLParam), 0);
        // Asserted because the code below reads element 0.
        ASSERT_EQ(m_pApp->m_aEvents.size(), rStep.m_bEvent ? 1u : 0u);
        if (!rStep.m_bEvent)
            continue;
        const sInputEvent& rEvent = m_pApp->m_aEvents[0];
        bool bDown = rStep.m_uMessage == WM_KEYDOWN || rStep.m_uMessage == WM_SYSKEYDOWN;
        bool bSystem = rStep.m_uMessage == WM_SYSKEYDOWN || rStep.m_uMessage == WM_SYSKEYUP;
        EXPECT_EQ(rEvent.m_eType.Get(), bDown ? E_INPUTEVENT::E_INPUTEVENT_KEY_DOWN
                                              : E_INPUTEVENT::E_INPUTEVENT_KEY_UP);
        EXPECT_EQ(rEvent.m_eKey.Get(), rStep.m_iKey);
        EXPECT_EQ(rEvent.m_eModifiers.Get(), rStep.m_iModifiers);
        EXPECT_EQ(rEvent.m_iValue, static_cast<int32_t>(rStep.m_uLParam));
        // Only ordinary key messages store the virtual key code in m_iY; for system key messages
        // it stays 0.
        EXPECT_EQ(rEvent.m_iY, bSystem ? 0 : static_cast<int32_t>(rStep.m_uVk));
    }
    EXPECT_FALSE(QuitPosted());
}

TEST_F(lwBaseTest, AltF4QuitsAndStillDeliversTheKey)
{
    m_pApp->SetWindows(k_hInstance, k_hFake, nullptr);
    // Alt has to go down first, because the modifier of the F4 event comes from the keys held so
    // far.
    Send(WM_SYSKEYDOWN, VK_MENU, 0x20380001);
    Send(WM_SYSKEYDOWN, VK_F4, 0x203E0001);
    ASSERT_EQ(m_pApp->m_aEvents.size(), 2u);
    EXPECT_EQ(m_pApp->m_aEvents[1].m_eKey.Get(), E_KEYS::lkF4);
    EXPECT_EQ(m_pApp->m_aEvents[1].m_eModifiers.Get(), E_KEYMODIFER::E_KEYMODIFER_ALT);
    // This also removes the quit message, so the check after the second F4 cannot find the old
    // one.
    EXPECT_TRUE(QuitPosted());
    Send(WM_SYSKEYUP, VK_MENU, static_cast<int32_t>(0xE0380001u));
    Send(WM_SYSKEYDOWN, VK_F4, 0x003E0001);     // F4 without Alt: no quit
    EXPECT_FALSE(QuitPosted());
}

// A finished request thread goes at the next idle pass; the empty list is reset at the one after.
TEST_F(lwBaseTest, FinishedRequestThreadIsReaped)
{
    ASSERT_TRUE(lwInternetSession::StartRequest("http://localhost/register"));
    ASSERT_EQ(g_pHTTPThreads->GetSize(), 1u);
    lwThreadHTTP* pThread = (*g_pHTTPThreads)[0];
    // Waits for at most 20000 sleeps of at least 1 ms each; a thread that never ends fails the
    // assertion below instead of hanging the test.
    for (int32_t i = 0; i < 20000 && !pThread->IsDone(); ++i)
        Sleep(1);
    ASSERT_TRUE(pThread->IsDone());
    // The first pass empties the slot but keeps the list length, so pThread must not be used from
    // here on. The second pass finds nothing but empty slots and shrinks the list to zero.
    m_pApp->ReapThreads();
    EXPECT_EQ(g_pHTTPThreads->GetSize(), 1u);
    EXPECT_EQ((*g_pHTTPThreads)[0], nullptr);
    m_pApp->ReapThreads();
    EXPECT_EQ(g_pHTTPThreads->GetSize(), 0u);
}

TEST_F(lwBaseTest, StoppedThreadsAreReapedAndRunningOnesLeftToTheDestructor)
{
    lwThreadHTTP* pStopped = LC_NEW(lwThreadHTTP)("http://localhost/a");
    // The list now mixes a thread that never ran, an empty slot and, below, a started thread;
    // reaping has to cope with all three in one pass.
    g_pHTTPThreads->Add(pStopped);      // never started: state stopped
    g_pHTTPThreads->Add(nullptr);
    ASSERT_TRUE(lwInternetSession::StartRequest("http://localhost/b"));
    // Quits from the first frame, so Run makes a single idle pass. That pass empties slot 0 but
    // keeps the list, which is why index 0 can still be read afterwards.
    m_pApp->m_fnFrame = [](int32_t iFrame) { PostQuitMessage(0); };
    m_pApp->Run();
    EXPECT_EQ((*g_pHTTPThreads)[0], nullptr);
    // The started one is gone too once it has ended, or else deleted by the destructor.
}

TEST_F(lwBaseTest, RequestEndsAtOnceAndLeavesAnEmptyEntry)
{
    sHTTPRequestSink tSink;
    EXPECT_TRUE(lwInternetSession::Request(tSink, "http://localhost/register", 1.0));
    EXPECT_EQ(tSink.m_pResult, nullptr);
    // The request's thread is already gone, but its slot remains as a null entry. One reaping pass
    // is therefore enough here, where a finished thread needs two.
    ASSERT_EQ(g_pHTTPThreads->GetSize(), 1u);
    EXPECT_EQ((*g_pHTTPThreads)[0], nullptr);
    m_pApp->ReapThreads();
    EXPECT_EQ(g_pHTTPThreads->GetSize(), 0u);
}

// Uses no fixture, so there is no application and hence no thread list. Both ways of making a
// request must then return false. The null check relies on earlier tests having deleted their
// application.
TEST(lwInternetSession, NoListNoRequest)
{
    cTestCoreServices tServices;
    ASSERT_EQ(g_pHTTPThreads, nullptr);
    sHTTPRequestSink tSink;
    EXPECT_FALSE(lwInternetSession::StartRequest("http://localhost/"));
    EXPECT_FALSE(lwInternetSession::Request(tSink, "http://localhost/", 0.001));
}
}
