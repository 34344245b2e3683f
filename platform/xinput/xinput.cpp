// XInput over SDL game controllers. Pad slots take the first free controllers in SDL's
// order and keep them until they are unplugged.
#include "xinput.h"

#include "win32_sdl.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace
{
// Polls game controllers on demand: nothing is set up in SDL until a pad without a feed is first
// asked for. XInputGetState finds the pad's slot in the shared state and has ReadSlot fill a
// gamepad from the slot's feed or its controller. It then compares that with the slot's last
// reading to decide whether the packet number moves. The feed functions only switch a slot's
// source, so they may come before or between reads and need no SDL.
enum E_FEED { E_FEED_NONE = 0, E_FEED_STATE = 1, E_FEED_DISCONNECTED = 2, E_FEED_MAX = 3 };

struct sPadSlot
{
    // Owned by the slot from SDL_GameControllerOpen until ReadSlot finds it detached and closes
    // it. It stays open while a feed hides it, so no other slot can take it.
    SDL_GameController* m_pController = nullptr;
    XINPUT_STATE m_tLast = {};      // last state read, for the packet number
    E_FEED m_eFeed = E_FEED_NONE;
    // Only its Gamepad part is read; the fed packet number is ignored.
    XINPUT_STATE m_tFed = {};
};

struct sXInputState
{
    bool m_bInit = false;
    // Makes a failed start final, so later polls report no pad at once instead of starting SDL
    // again.
    bool m_bInitFailed = false;
    sPadSlot m_aSlots[XUSER_MAX_COUNT];
};

sXInputState& State()
{
    static sXInputState s_tState;
    return s_tState;
}

bool InitControllers()
{
    sXInputState& rState = State();
    if (rState.m_bInit)
        return true;
    if (rState.m_bInitFailed)
        return false;
    Win32PrepareSdlInit();
    // Without this hint SDL drops pad input while none of the program's windows has the focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
    {
        rState.m_bInitFailed = true;
        return false;
    }
    rState.m_bInit = true;
    return true;
}

// Compares instance ids because device indices shift as controllers come and go, while an instance
// id stays with one connection.
bool InUse(SDL_JoystickID iId)
{
    for (const sPadSlot& rSlot : State().m_aSlots)
    {
        if (rSlot.m_pController != nullptr &&
            SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(rSlot.m_pController)) == iId)
            return true;
    }
    return false;
}

SDL_GameController* OpenFreeController()
{
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
    {
        if (!SDL_IsGameController(i) || InUse(SDL_JoystickGetDeviceInstanceID(i)))
            continue;
        // A controller that fails to open is passed over, and the next index is tried.
        SDL_GameController* pController = SDL_GameControllerOpen(i);
        if (pController != nullptr)
            return pController;
    }
    return nullptr;
}

// SDL's y axes point down; XInput's point up. -32768 has no positive twin: it clamps.
short InvertAxis(Sint16 iValue)
{
    return static_cast<short>(std::min(32767, -static_cast<int>(iValue)));
}

BYTE Trigger(Sint16 iValue)
{
    // Integer division rounds down: 16384 * 255 / 32767 gives 127, and only 32767 gives 255.
    // Negative values become 0.
    return static_cast<BYTE>(std::clamp(static_cast<int>(iValue), 0, 32767) * 255 / 32767);
}

void ReadController(SDL_GameController* pController, XINPUT_GAMEPAD* pPad)
{
    static const struct
    {
        SDL_GameControllerButton m_eButton;
        WORD m_uMask;
    } k_aButtons[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, XINPUT_GAMEPAD_DPAD_UP},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, XINPUT_GAMEPAD_DPAD_DOWN},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, XINPUT_GAMEPAD_DPAD_LEFT},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, XINPUT_GAMEPAD_DPAD_RIGHT},
        {SDL_CONTROLLER_BUTTON_START, XINPUT_GAMEPAD_START},
        {SDL_CONTROLLER_BUTTON_BACK, XINPUT_GAMEPAD_BACK},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, XINPUT_GAMEPAD_LEFT_THUMB},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, XINPUT_GAMEPAD_RIGHT_THUMB},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, XINPUT_GAMEPAD_LEFT_SHOULDER},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, XINPUT_GAMEPAD_RIGHT_SHOULDER},
        {SDL_CONTROLLER_BUTTON_A, XINPUT_GAMEPAD_A},
        {SDL_CONTROLLER_BUTTON_B, XINPUT_GAMEPAD_B},
        {SDL_CONTROLLER_BUTTON_X, XINPUT_GAMEPAD_X},
        {SDL_CONTROLLER_BUTTON_Y, XINPUT_GAMEPAD_Y},
    };
    // The button bits are or-ed in below, so they must start at zero.
    memset(pPad, 0, sizeof(*pPad));
    for (const auto& rButton : k_aButtons)
    {
        if (SDL_GameControllerGetButton(pController, rButton.m_eButton))
            pPad->wButtons |= rButton.m_uMask;
    }
    pPad->bLeftTrigger = Trigger(SDL_GameControllerGetAxis(pController, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    pPad->bRightTrigger =
        Trigger(SDL_GameControllerGetAxis(pController, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    pPad->sThumbLX = SDL_GameControllerGetAxis(pController, SDL_CONTROLLER_AXIS_LEFTX);
    pPad->sThumbLY = InvertAxis(SDL_GameControllerGetAxis(pController, SDL_CONTROLLER_AXIS_LEFTY));
    pPad->sThumbRX = SDL_GameControllerGetAxis(pController, SDL_CONTROLLER_AXIS_RIGHTX);
    pPad->sThumbRY = InvertAxis(SDL_GameControllerGetAxis(pController, SDL_CONTROLLER_AXIS_RIGHTY));
}

bool ReadSlot(sPadSlot& rSlot, XINPUT_GAMEPAD* pPad)
{
    if (rSlot.m_eFeed == E_FEED_STATE)
    {
        *pPad = rSlot.m_tFed.Gamepad;
        return true;
    }
    if (rSlot.m_eFeed == E_FEED_DISCONNECTED || !InitControllers())
        return false;
    // Refreshes SDL's view of buttons, axes and attachment; the checks below would otherwise see
    // old values unless events were pumped elsewhere.
    SDL_GameControllerUpdate();
    if (rSlot.m_pController != nullptr && !SDL_GameControllerGetAttached(rSlot.m_pController))
    {
        SDL_GameControllerClose(rSlot.m_pController);
        rSlot.m_pController = nullptr;
    }
    // Also runs right after an unplugged controller was closed, so a spare one takes over within
    // the same call. Slots claim controllers as they are polled: if pad 1 is asked first, it gets
    // the first one.
    if (rSlot.m_pController == nullptr)
        rSlot.m_pController = OpenFreeController();
    if (rSlot.m_pController == nullptr)
        return false;
    ReadController(rSlot.m_pController, pPad);
    return true;
}
}

DWORD WINAPI XInputGetState(DWORD dwUserIndex, XINPUT_STATE* pState)
{
    if (dwUserIndex >= XUSER_MAX_COUNT || pState == nullptr)
        return ERROR_DEVICE_NOT_CONNECTED;
    sPadSlot& rSlot = State().m_aSlots[dwUserIndex];
    XINPUT_GAMEPAD tPad;
    if (!ReadSlot(rSlot, &tPad))
        return ERROR_DEVICE_NOT_CONNECTED;
    // A bytewise compare works because the gamepad's 12 bytes have no padding. An idle first read
    // equals the zeroed start, so its packet number is 0.
    if (memcmp(&tPad, &rSlot.m_tLast.Gamepad, sizeof(tPad)) != 0)
    {
        rSlot.m_tLast.Gamepad = tPad;
        ++rSlot.m_tLast.dwPacketNumber;
    }
    *pState = rSlot.m_tLast;
    return ERROR_SUCCESS;
}

void XInputFeedState(DWORD dwUserIndex, const XINPUT_STATE* pState)
{
    // A null state leaves any earlier feed in place.
    if (dwUserIndex >= XUSER_MAX_COUNT || pState == nullptr)
        return;
    sPadSlot& rSlot = State().m_aSlots[dwUserIndex];
    rSlot.m_eFeed = E_FEED_STATE;
    rSlot.m_tFed = *pState;
}

void XInputFeedDisconnected(DWORD dwUserIndex)
{
    if (dwUserIndex < XUSER_MAX_COUNT)
        State().m_aSlots[dwUserIndex].m_eFeed = E_FEED_DISCONNECTED;
}

// The last reading is kept, so the packet number carries on from the fed states when the device
// answers again.
void XInputFeedClear(DWORD dwUserIndex)
{
    if (dwUserIndex < XUSER_MAX_COUNT)
        State().m_aSlots[dwUserIndex].m_eFeed = E_FEED_NONE;
}
