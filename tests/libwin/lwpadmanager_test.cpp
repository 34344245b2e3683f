// Pad polling on fed XInput states: dead zone, buttons, triggers, sticks and stick-as-keys.
#include <gtest/gtest.h>

#include <vector>

#include "coreservices.h"
#include "lwbase.h"
#include "lwinput.h"
#include "lwpadmanager.h"
#include "xinput.h"

namespace
{
struct sExpected
{
    int32_t m_iType;
    int32_t m_iKey;
    // For pad events this is 8 plus the pad number: pad 0 gives 8, pad 3 gives 11.
    int32_t m_iModifiers;
    int32_t m_iValue;
    int32_t m_iY;
};

// Feeds made-up pad states and checks the events a poll adds to the queue. m_tPads lives through
// the whole test and reports differences, so the result of a poll depends on the ones before it.
class lwPadManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (DWORD i = 0; i < XUSER_MAX_COUNT; ++i)
            XInputFeedDisconnected(i);
        lwResetInputState();
    }
    void TearDown() override
    {
        m_aQueue.FreeAll();
        for (DWORD i = 0; i < XUSER_MAX_COUNT; ++i)
            XInputFeedClear(i);
        lwResetInputState();
    }

    // Feeds pad uPad, polls once and returns the events of this poll.
    std::vector<sInputEvent> Poll(DWORD uPad, WORD uButtons, short iLX = 0, short iLY = 0,
                                  short iRX = 0, short iRY = 0, BYTE uLT = 0, BYTE uRT = 0)
    {
        XINPUT_STATE tState = {};
        tState.Gamepad.wButtons = uButtons;
        tState.Gamepad.sThumbLX = iLX;
        tState.Gamepad.sThumbLY = iLY;
        tState.Gamepad.sThumbRX = iRX;
        tState.Gamepad.sThumbRY = iRY;
        tState.Gamepad.bLeftTrigger = uLT;
        tState.Gamepad.bRightTrigger = uRT;
        XInputFeedState(uPad, &tState);
        return PollOnly();
    }

    // Polls again with whatever state was last fed. The queue is emptied first, so the result
    // holds only this poll's events; without events both pointers are equal and the vector is
    // empty.
    std::vector<sInputEvent> PollOnly()
    {
        m_aQueue.RemoveAll();
        m_tPads.Poll(m_aQueue);
        return std::vector<sInputEvent>(m_aQueue.GetData(), m_aQueue.GetData() + m_aQueue.GetSize());
    }

    static void Expect(const std::vector<sInputEvent>& aEvents, std::vector<sExpected> aExpected)
    {
        ASSERT_EQ(aEvents.size(), aExpected.size());
        for (size_t i = 0; i < aEvents.size(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(aEvents[i].m_eType.Get(), aExpected[i].m_iType);
            EXPECT_EQ(aEvents[i].m_eKey.Get(), aExpected[i].m_iKey);
            EXPECT_EQ(aEvents[i].m_eModifiers.Get(), aExpected[i].m_iModifiers);
            EXPECT_EQ(aEvents[i].m_iValue, aExpected[i].m_iValue);
            EXPECT_EQ(aEvents[i].m_iY, aExpected[i].m_iY);
        }
    }

    cTestCoreServices m_tServices;
    lwPadManager m_tPads;
    lcArray<sInputEvent> m_aQueue;
};

constexpr int32_t k_DOWN = E_INPUTEVENT::E_INPUTEVENT_PAD_BUTTONDOWN;
constexpr int32_t k_UP = E_INPUTEVENT::E_INPUTEVENT_PAD_BUTTONUP;
constexpr int32_t k_LEFT = E_INPUTEVENT::E_INPUTEVENT_PAD_ANALOGLEFT;

// 0xF3FF sets all 14 XInput button bits; 0x0400 and 0x0800 have no button constant. The events do
// not follow the bit order: A, B, X and Y come before the stick buttons and shoulders, and Start
// and Back, whose bits are lower, come last.
TEST_F(lwPadManagerTest, ButtonsComeInTheirFixedOrder)
{
    Expect(Poll(2, 0xF3FF),
           {{k_DOWN, E_KEYS::lkPAD_UP, 10, 0, 0},
            {k_DOWN, E_KEYS::lkPAD_DOWN, 10, 0, 0},
            {k_DOWN, E_KEYS::lkPAD_LEFT, 10, 0, 0},
            {k_DOWN, E_KEYS::lkPAD_RIGHT, 10, 0, 0},
            {k_DOWN, E_KEYS::lkPAD_A, 10, 0, 0},
            {k_DOWN, E_KEYS::lkPAD_B, 10, 0, 0},
            {k_DOWN, E_KEYS::lkPAD_X, 10, 0, 0},
            {k_DOWN, E_KEYS::lkPAD_Y, 10, 0, 0},
            {k_DOWN, E_KEYS::lkPAD_LEFTANALOGBUTTON, 10, 0, 0},
            {k_DOWN, E_KEYS::lkPAD_RIGHTANALOGBUTTON, 10, 0, 0},
            {k_DOWN, E_KEYS::lkPAD_L1, 10, 0, 0},
            {k_DOWN, E_KEYS::lkPAD_R1, 10, 0, 0},
            {k_DOWN, E_KEYS::lkPAD_START, 10, 0, 0},
            {k_DOWN, E_KEYS::lkPAD_BACK, 10, 0, 0}});
    EXPECT_TRUE(Poll(2, 0xF3FF).empty());   // unchanged: nothing
    Expect(Poll(2, 0xF3FF & ~(XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_BACK)),
           {{k_UP, E_KEYS::lkPAD_A, 10, 0, 0}, {k_UP, E_KEYS::lkPAD_BACK, 10, 0, 0}});
}

// Losing the pad clears the connected flag, but no button-up is sent and the last state is kept.
// On return the held A is compared with that state, so it is not pressed a second time.
TEST_F(lwPadManagerTest, DisconnectedPadKeepsItsStateAndHeldButtons)
{
    Poll(0, XINPUT_GAMEPAD_A);
    XInputFeedDisconnected(0);
    EXPECT_TRUE(PollOnly().empty());
    EXPECT_EQ(m_tPads.GetRecord(0).m_uConnected, 0);
    EXPECT_EQ(m_tPads.GetRecord(0).m_sPrevious.m_uButtons, XINPUT_GAMEPAD_A);
    EXPECT_TRUE(Poll(0, XINPUT_GAMEPAD_A).empty());     // back with the button still held
    EXPECT_EQ(m_tPads.GetRecord(0).m_uConnected, 1);
}

// m_iValue is the current trigger position and m_iY the one from the poll before: 255 after 0,
// then 100 after 255. An unchanged trigger sends nothing, so the first poll has no right trigger
// event.
TEST_F(lwPadManagerTest, TriggersCarryNowAndBefore)
{
    Expect(Poll(1, 0, 0, 0, 0, 0, 255, 0),
           {{E_INPUTEVENT::E_INPUTEVENT_PAD_TRIGGERLEFT, E_KEYS::lkPAD_L2, 9, 255, 0}});
    Expect(Poll(1, 0, 0, 0, 0, 0, 100, 7),
           {{E_INPUTEVENT::E_INPUTEVENT_PAD_TRIGGERLEFT, E_KEYS::lkPAD_L2, 9, 100, 255},
            {E_INPUTEVENT::E_INPUTEVENT_PAD_TRIGGERRIGHT, E_KEYS::lkPAD_R2, 9, 7, 0}});
}

TEST_F(lwPadManagerTest, StickValuesScaleToMinusFiftyToFortyNine)
{
    const struct
    {
        int32_t m_iStick;
        int32_t m_iScaled;
    } k_aCases[] = {{-32768, -50}, {-16384, -25}, {0, 0}, {655, 0}, {-656, -1}, {16384, 25},
                    {32767, 49}};
    for (const auto& rCase : k_aCases)
    {
        SCOPED_TRACE(rCase.m_iStick);
        EXPECT_EQ(lwPadManager::ScaleStick(rCase.m_iStick), rCase.m_iScaled);
    }
    // X goes to m_iValue and Y to m_iY. Even at full deflection the right stick sends no direction
    // keys.
    Expect(Poll(3, 0, 0, 0, -32768, 32767),
           {{E_INPUTEVENT::E_INPUTEVENT_PAD_ANALOGRIGHT, E_KEYS::lkPAD_RIGHTANALOGBUTTON, 11, -50,
             49}});
}

// 7864 is the last value inside the dead zone and 7865 the first outside, on both sticks. If one
// axis is outside, both keep their raw values: (7000, 9000) stays as it is, while (7000, -7000)
// becomes (0, 0).
TEST_F(lwPadManagerTest, DeadZoneZeroesOnlyWhenBothAxesAreInside)
{
    const struct
    {
        short m_iX;
        short m_iY;
        short m_iOutX;
        short m_iOutY;
    } k_aCases[] = {
        {7000, -7000, 0, 0},    {7000, 9000, 7000, 9000}, {7864, -7864, 0, 0},
        {7865, 0, 7865, 0},     {-7865, 100, -7865, 100}, {0, 32767, 0, 32767},
    };
    for (const auto& rCase : k_aCases)
    {
        SCOPED_TRACE(testing::Message() << rCase.m_iX << "," << rCase.m_iY);
        Poll(0, 0, rCase.m_iX, rCase.m_iY, rCase.m_iX, rCase.m_iY);
        const sPadState& rState = m_tPads.GetRecord(0).m_sCurrent;
        EXPECT_EQ(rState.m_iLeftX, rCase.m_iOutX);
        EXPECT_EQ(rState.m_iLeftY, rCase.m_iOutY);
        EXPECT_EQ(rState.m_iRightX, rCase.m_iOutX);
        EXPECT_EQ(rState.m_iRightY, rCase.m_iOutY);
    }
    // Centres the sticks, so that (5000, 5000), zeroed by the dead zone, equals the previous
    // state.
    Poll(0, 0);
    EXPECT_TRUE(Poll(0, 0, 5000, 5000).empty());    // inside the dead zone: no change at all
}

// Pressed beyond 25000, released inside 15000, one poll at a time.
TEST_F(lwPadManagerTest, LeftStickUpAndBackGivesOneDirectionKey)
{
    // The steps run in order on one pad manager, because a value's effect depends on what is held:
    // 20000 presses nothing on the way up and releases nothing on the way back. The limits
    // themselves change nothing; 25001 presses and 14999 releases, and the negative side mirrors
    // this.
    const struct
    {
        short m_iY;
        int32_t m_iKeyEvent;    // 0: no direction event
    } k_aSteps[] = {
        {10000, 0}, {20000, 0}, {25000, 0}, {25001, k_DOWN}, {32767, 0},
        {20000, 0}, {15000, 0}, {14999, k_UP}, {-25000, 0}, {-25001, k_DOWN}, {-15000, 0},
        {-14999, k_UP},
    };
    for (const auto& rStep : k_aSteps)
    {
        SCOPED_TRACE(rStep.m_iY);
        std::vector<sInputEvent> aEvents = Poll(0, 0, 0, rStep.m_iY);
        ASSERT_FALSE(aEvents.empty());
        EXPECT_EQ(aEvents[0].m_eType.Get(), k_LEFT);
        EXPECT_EQ(aEvents[0].m_iY, lwPadManager::ScaleStick(rStep.m_iY));
        ASSERT_EQ(aEvents.size(), rStep.m_iKeyEvent != 0 ? 2u : 1u);
        if (rStep.m_iKeyEvent != 0)
        {
            EXPECT_EQ(aEvents[1].m_eType.Get(), rStep.m_iKeyEvent);
            // A release keeps the sign of its direction, so 14999 still stands for up.
            EXPECT_EQ(aEvents[1].m_eKey.Get(), rStep.m_iY > 0 ? E_KEYS::lkPAD_LEFTANALOGUP
                                                              : E_KEYS::lkPAD_LEFTANALOGDOWN);
        }
    }
}

// One direction is held at a time. At X 14000, below 15000, right is released, but up is not
// pressed in the same poll although Y is 30000. That Y scales to 45, as 30000 * 50 / 32768 = 45.8.
TEST_F(lwPadManagerTest, HeldHorizontalDirectionBlocksVertical)
{
    Expect(Poll(0, 0, 30000, 0),
           {{k_LEFT, E_KEYS::lkPAD_LEFTANALOGBUTTON, 8, 45, 0},
            {k_DOWN, E_KEYS::lkPAD_LEFTANALOGRIGHT, 8, 0, 0}});
    Expect(Poll(0, 0, 30000, 30000), {{k_LEFT, E_KEYS::lkPAD_LEFTANALOGBUTTON, 8, 45, 45}});
    Expect(Poll(0, 0, 14000, 30000),
           {{k_LEFT, E_KEYS::lkPAD_LEFTANALOGBUTTON, 8, 21, 45},
            {k_UP, E_KEYS::lkPAD_LEFTANALOGRIGHT, 8, 0, 0}});
    // Now centred horizontally: a further vertical change may press up.
    Expect(Poll(0, 0, 14000, 31000),
           {{k_LEFT, E_KEYS::lkPAD_LEFTANALOGBUTTON, 8, 21, 47},
            {k_DOWN, E_KEYS::lkPAD_LEFTANALOGUP, 8, 0, 0}});
    // Up is held: the horizontal axis is ignored even beyond the threshold.
    Expect(Poll(0, 0, -30000, 31000), {{k_LEFT, E_KEYS::lkPAD_LEFTANALOGBUTTON, 8, -45, 47}});
}

TEST_F(lwPadManagerTest, ButtonEventsHideTheCursorInFullScreenOnly)
{
    lwBase* pApp = LC_NEW(lwBase)();
    Poll(0, XINPUT_GAMEPAD_A);
    EXPECT_TRUE(lwIsCursorShown());
    pApp->SetFullScreen(true);
    // A is still held and 20000 is below the press limit of 25000, so this poll makes only analog
    // and trigger events.
    Poll(0, XINPUT_GAMEPAD_A, 20000, 0, 0, 0, 40);   // sticks and triggers leave the cursor
    EXPECT_TRUE(lwIsCursorShown());
    // B is the only change, so its button event is what hides the cursor.
    Poll(0, XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_B, 20000, 0, 0, 0, 40);
    EXPECT_FALSE(lwIsCursorShown());
    LC_DELETE(pApp);
}
}
