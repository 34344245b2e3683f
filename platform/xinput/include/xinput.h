#pragma once
// XInput stand-in: pads 0 to 3 over SDL game controllers, in XInput's units and signs
// (sticks -32768..32767 with y up, triggers 0..255). Main thread only.
#include "win32_types.h"

#define XUSER_MAX_COUNT 4

#define XINPUT_GAMEPAD_DPAD_UP 0x0001
#define XINPUT_GAMEPAD_DPAD_DOWN 0x0002
#define XINPUT_GAMEPAD_DPAD_LEFT 0x0004
#define XINPUT_GAMEPAD_DPAD_RIGHT 0x0008
#define XINPUT_GAMEPAD_START 0x0010
#define XINPUT_GAMEPAD_BACK 0x0020
#define XINPUT_GAMEPAD_LEFT_THUMB 0x0040
#define XINPUT_GAMEPAD_RIGHT_THUMB 0x0080
#define XINPUT_GAMEPAD_LEFT_SHOULDER 0x0100
#define XINPUT_GAMEPAD_RIGHT_SHOULDER 0x0200
#define XINPUT_GAMEPAD_A 0x1000
#define XINPUT_GAMEPAD_B 0x2000
#define XINPUT_GAMEPAD_X 0x4000
#define XINPUT_GAMEPAD_Y 0x8000

typedef struct _XINPUT_GAMEPAD
{
    WORD wButtons;
    BYTE bLeftTrigger;
    BYTE bRightTrigger;
    short sThumbLX;
    short sThumbLY;
    short sThumbRX;
    short sThumbRY;
} XINPUT_GAMEPAD;

typedef struct _XINPUT_STATE
{
    DWORD dwPacketNumber;
    XINPUT_GAMEPAD Gamepad;
} XINPUT_STATE;

static_assert(sizeof(XINPUT_STATE) == 16, "XINPUT_STATE is 16 bytes");

// ERROR_SUCCESS when pad dwUserIndex is connected, else ERROR_DEVICE_NOT_CONNECTED
// (the state is then left untouched). The packet number changes with the state.
DWORD WINAPI XInputGetState(DWORD dwUserIndex, XINPUT_STATE* pState);

// Test feed, not part of XInput: pad dwUserIndex answers pState (copied) instead of its
// device until XInputFeedClear; XInputFeedDisconnected makes it answer "not connected".
void XInputFeedState(DWORD dwUserIndex, const XINPUT_STATE* pState);
void XInputFeedDisconnected(DWORD dwUserIndex);
void XInputFeedClear(DWORD dwUserIndex);
