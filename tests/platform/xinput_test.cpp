// XInput stand-in: a virtual SDL game controller stands for a pad.
#include "xinput.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

namespace
{
// A virtual controller with SDL's standard layout: 6 axes, 15 buttons.
class XInput : public ::testing::Test
{
protected:
    // A skip or a failed ASSERT leaves this method early, yet gtest still runs TearDown, which
    // relies on the members' initial null and -1 to see how far the setup got.
    void SetUp() override
    {
        XINPUT_STATE tState;
        // The result is ignored, since the call is made for its side effect: SDL can attach a
        // virtual joystick only once its joystick subsystem is running.
        XInputGetState(0, &tState);     // starts the controller subsystem
        m_iDevice = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER,
                                              SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
        // SDL answers with a negative index when it can't make a virtual device, for example when
        // built without that support, so the tests are skipped rather than failed.
        if (m_iDevice < 0)
            GTEST_SKIP() << "no virtual joystick: " << SDL_GetError();
        m_pJoystick = SDL_JoystickOpen(m_iDevice);
        ASSERT_NE(m_pJoystick, nullptr);
        ASSERT_EQ(XInputGetState(0, &tState), DWORD(ERROR_SUCCESS));   // the pad is taken
    }
    void TearDown() override
    {
        // The handle is closed before its device is detached. Both checks let a test that has
        // already unplugged the pad pass through here without a second close or detach.
        if (m_pJoystick != nullptr)
            SDL_JoystickClose(m_pJoystick);
        if (m_iDevice >= 0)
            SDL_JoystickDetachVirtual(m_iDevice);
    }
    SDL_Joystick* m_pJoystick = nullptr;
    int m_iDevice = -1;
};

TEST_F(XInput, VirtualControllerIsPadZeroInXInputUnits)
{
    // The axis and button numbers used below are game controller ones, so SDL must recognise the
    // joystick as a controller for them to mean anything.
    ASSERT_TRUE(SDL_IsGameController(m_iDevice)) << SDL_GetError();
    SDL_JoystickSetVirtualAxis(m_pJoystick, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    SDL_JoystickSetVirtualAxis(m_pJoystick, SDL_CONTROLLER_AXIS_LEFTY, -32768);   // pushed up
    SDL_JoystickSetVirtualAxis(m_pJoystick, SDL_CONTROLLER_AXIS_RIGHTX, -1000);
    SDL_JoystickSetVirtualAxis(m_pJoystick, SDL_CONTROLLER_AXIS_RIGHTY, 12000);   // pulled down
    SDL_JoystickSetVirtualAxis(m_pJoystick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    // A virtual trigger is a raw axis over the full signed range, so its released position is
    // -32768 and not 0.
    SDL_JoystickSetVirtualAxis(m_pJoystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    SDL_JoystickSetVirtualButton(m_pJoystick, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualButton(m_pJoystick, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
    SDL_JoystickSetVirtualButton(m_pJoystick, SDL_CONTROLLER_BUTTON_START, 1);
    XINPUT_STATE tState = {};
    ASSERT_EQ(XInputGetState(0, &tState), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(tState.Gamepad.wButtons,
              XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_DPAD_LEFT | XINPUT_GAMEPAD_START);
    EXPECT_EQ(tState.Gamepad.sThumbLX, 32767);
    // SDL's Y axes grow downwards and XInput's upwards, so the sign flips. Negating -32768 gives
    // 32768, which doesn't fit a signed 16-bit value, hence the expected limit of 32767.
    EXPECT_EQ(tState.Gamepad.sThumbLY, 32767);
    EXPECT_EQ(tState.Gamepad.sThumbRX, -1000);
    EXPECT_EQ(tState.Gamepad.sThumbRY, -12000);
    // The raw range -32768 to 32767 becomes 0 to 255, so the two triggers check both ends.
    EXPECT_EQ(tState.Gamepad.bLeftTrigger, 255);
    EXPECT_EQ(tState.Gamepad.bRightTrigger, 0);

    DWORD uPacket = tState.dwPacketNumber;
    ASSERT_EQ(XInputGetState(0, &tState), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(tState.dwPacketNumber, uPacket);      // unchanged state, same packet
    SDL_JoystickSetVirtualAxis(m_pJoystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    ASSERT_EQ(XInputGetState(0, &tState), DWORD(ERROR_SUCCESS));
    EXPECT_NE(tState.dwPacketNumber, uPacket);
    EXPECT_EQ(tState.Gamepad.bRightTrigger, 255);

    EXPECT_EQ(XInputGetState(1, &tState), DWORD(ERROR_DEVICE_NOT_CONNECTED));
}

TEST_F(XInput, UnpluggedPadIsNotConnectedAndKeepsTheCallersState)
{
    XINPUT_STATE tState = {};
    ASSERT_EQ(XInputGetState(0, &tState), DWORD(ERROR_SUCCESS));
    SDL_JoystickClose(m_pJoystick);
    // Clearing the handle here and the index below keeps TearDown from releasing them again.
    m_pJoystick = nullptr;
    SDL_JoystickDetachVirtual(m_iDevice);
    m_iDevice = -1;
    // A marker that the pad never reported, so finding it afterwards shows that the failed call
    // wrote nothing there.
    tState.Gamepad.sThumbLX = 1234;
    EXPECT_EQ(XInputGetState(0, &tState), DWORD(ERROR_DEVICE_NOT_CONNECTED));
    EXPECT_EQ(tState.Gamepad.sThumbLX, 1234);
}

TEST(XInputFeed, FedStatesReplaceTheDevice)
{
    XINPUT_STATE tFed = {};
    tFed.Gamepad.wButtons = XINPUT_GAMEPAD_Y;
    tFed.Gamepad.sThumbRY = -200;
    XInputFeedState(3, &tFed);
    XINPUT_STATE tState = {};
    ASSERT_EQ(XInputGetState(3, &tState), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(tState.Gamepad.wButtons, XINPUT_GAMEPAD_Y);
    // The sign stays as fed, unlike a device's Y axis, because a fed state is already in XInput
    // units.
    EXPECT_EQ(tState.Gamepad.sThumbRY, -200);
    XInputFeedDisconnected(3);
    EXPECT_EQ(XInputGetState(3, &tState), DWORD(ERROR_DEVICE_NOT_CONNECTED));
    XInputFeedClear(3);
    // Clearing the feed hands the index back to the devices, and no pad is expected there.
    EXPECT_EQ(XInputGetState(3, &tState), DWORD(ERROR_DEVICE_NOT_CONNECTED));
    // Valid indices are 0 to 3, so 4 is the first one out of range.
    EXPECT_EQ(XInputGetState(4, &tState), DWORD(ERROR_DEVICE_NOT_CONNECTED));
    EXPECT_EQ(XInputGetState(0, nullptr), DWORD(ERROR_DEVICE_NOT_CONNECTED));
}
}
