/*
 * Polls the XInput pads and turns differences between two polls into input events. Each pad has a
 * record with the current and the previous state plus the left stick's direction as keys; PollPad
 * fills the current state, lets three methods compare it with the previous one, and then moves it
 * over. Button and stick-key events go through PushEvent, which may hide the cursor, while
 * analogue values are appended directly. The event's modifier field tells which pad it came from.
 */
#include "lwpadmanager.h"

#include <cstring>

#include "lwbase.h"
#include "lwinput.h"
#include "windows.h"
#include "xinput.h"

// PollPad copies XINPUT_STATE into sPadState with memcpy, which relies on equal sizes.
static_assert(sizeof(sPadState) == sizeof(XINPUT_STATE), "pad state mirrors XINPUT_STATE");

namespace
{
constexpr float k_DEAD_ZONE = 7864.0796f;
// The gap between the two limits keeps a stick resting near one of them from producing a stream of
// presses and releases: 26000 presses, 20000 still holds, 14000 releases.
constexpr int32_t k_STICK_PRESS = 25000;
constexpr int32_t k_STICK_RELEASE = 15000;

// Buttons in the order their events are made.
constexpr struct
{
    uint16_t m_uMask;
    int32_t m_iKey;
} k_aButtons[] = {
    {XINPUT_GAMEPAD_DPAD_UP, E_KEYS::lkPAD_UP},
    {XINPUT_GAMEPAD_DPAD_DOWN, E_KEYS::lkPAD_DOWN},
    {XINPUT_GAMEPAD_DPAD_LEFT, E_KEYS::lkPAD_LEFT},
    {XINPUT_GAMEPAD_DPAD_RIGHT, E_KEYS::lkPAD_RIGHT},
    {XINPUT_GAMEPAD_A, E_KEYS::lkPAD_A},
    {XINPUT_GAMEPAD_B, E_KEYS::lkPAD_B},
    {XINPUT_GAMEPAD_X, E_KEYS::lkPAD_X},
    {XINPUT_GAMEPAD_Y, E_KEYS::lkPAD_Y},
    {XINPUT_GAMEPAD_LEFT_THUMB, E_KEYS::lkPAD_LEFTANALOGBUTTON},
    {XINPUT_GAMEPAD_RIGHT_THUMB, E_KEYS::lkPAD_RIGHTANALOGBUTTON},
    {XINPUT_GAMEPAD_LEFT_SHOULDER, E_KEYS::lkPAD_L1},
    {XINPUT_GAMEPAD_RIGHT_SHOULDER, E_KEYS::lkPAD_R1},
    {XINPUT_GAMEPAD_START, E_KEYS::lkPAD_START},
    {XINPUT_GAMEPAD_BACK, E_KEYS::lkPAD_BACK},
};

// Both limits are exclusive: 7864 lies inside, 7865 outside.
bool InDeadZone(int16_t iValue)
{
    float fValue = static_cast<float>(iValue);
    return fValue > -k_DEAD_ZONE && fValue < k_DEAD_ZONE;
}

void ApplyDeadZone(int16_t& rX, int16_t& rY)
{
    // Both axes must be inside before either is cleared. A stick at (9000, 100) keeps its 100, so
    // a deflected stick loses no precision on its weaker axis.
    if (InDeadZone(rX) && InDeadZone(rY))
    {
        rX = 0;
        rY = 0;
    }
}

void Append(lcArray<sInputEvent>& rQueue, int32_t iType, int32_t iKey, int32_t iModifiers,
            int32_t iValue, int32_t iY)
{
    sInputEvent tEvent;
    tEvent.m_eType = iType;
    tEvent.m_eKey = iKey;
    tEvent.m_eModifiers = iModifiers;
    tEvent.m_iValue = iValue;
    tEvent.m_iY = iY;
    rQueue.Add(tEvent);
}
}

lwPadManager::lwPadManager()
{
    ResetRecords();
}

void lwPadManager::Release()
{
}

bool lwPadManager::IsReady()
{
    return true;
}

void lwPadManager::ResetRecords()
{
    // All-zero records mean no buttons down and a centred stick, so a button already held at the
    // first poll gives a down event.
    memset(m_aPads, 0, sizeof(m_aPads));
}

int32_t lwPadManager::ScaleStick(int32_t iValue)
{
    // Shifts the range to 0..65535, scales it to just under 100 and centres it again: -32768 gives
    // -50, 0 gives 0, and 32767 gives 49.998, cut to 49. The cast cuts towards zero, so -300
    // (-0.46) also becomes 0.
    float fScaled = static_cast<float>(iValue + 32768) * (1.0f / 65536.0f) * 100.0f - 50.0f;
    return static_cast<int32_t>(fScaled);
}

void lwPadManager::Poll(lcArray<sInputEvent>& rQueue)
{
    for (uint32_t uPad = 0; uPad < k_PAD_COUNT; ++uPad)
        PollPad(rQueue, uPad);
}

void lwPadManager::PushEvent(lcArray<sInputEvent>& rQueue, int32_t iType, int32_t iKey,
                             int32_t iModifiers)
{
    Append(rQueue, iType, iKey, iModifiers, 0, 0);
    // The application pointer may be null. A hidden cursor comes back with the next real mouse
    // move or click in lwinput.cpp.
    if (g_pWinApp != nullptr && g_pWinApp->IsFullScreen())
        lwSetCursorShown(false);
}

void lwPadManager::PollPad(lcArray<sInputEvent>& rQueue, uint32_t uPad)
{
    sPadRecord& rPad = m_aPads[uPad];
    XINPUT_STATE tState;
    // Nothing else in the record changes when the read fails. After a reconnect the first good
    // poll is compared with the state from before the loss, and releases missed meanwhile are
    // reported then.
    rPad.m_uConnected = XInputGetState(uPad, &tState) == ERROR_SUCCESS;
    if (!rPad.m_uConnected)
        return;
    memcpy(&rPad.m_sCurrent, &tState, sizeof(rPad.m_sCurrent));
    // Done before the comparisons, so the stored previous state is filtered too and jitter around
    // the centre gives no events.
    ApplyDeadZone(rPad.m_sCurrent.m_iLeftX, rPad.m_sCurrent.m_iLeftY);
    ApplyDeadZone(rPad.m_sCurrent.m_iRightX, rPad.m_sCurrent.m_iRightY);
    ButtonEvents(rQueue, uPad);
    AnalogEvents(rQueue, uPad);
    StickKeyEvents(rQueue, uPad);
    // Must come last: the three methods above find their changes by comparing with m_sPrevious.
    rPad.m_sPrevious = rPad.m_sCurrent;
}

void lwPadManager::ButtonEvents(lcArray<sInputEvent>& rQueue, uint32_t uPad)
{
    const sPadRecord& rPad = m_aPads[uPad];
    uint16_t uNow = rPad.m_sCurrent.m_uButtons;
    uint16_t uBefore = rPad.m_sPrevious.m_uButtons;
    if (uNow == uBefore)
        return;
    // The pad index is added to the base value, so pad 2 reports E_KEYMODIFER_PAD_START + 2.
    int32_t iModifiers = E_KEYMODIFER::E_KEYMODIFER_PAD_START + static_cast<int32_t>(uPad);
    for (const auto& rButton : k_aButtons)
    {
        bool bNow = (uNow & rButton.m_uMask) != 0;
        bool bBefore = (uBefore & rButton.m_uMask) != 0;
        // Only edges give events: with A held and B newly pressed, just B's down event is queued.
        if (bNow && !bBefore)
            PushEvent(rQueue, E_INPUTEVENT::E_INPUTEVENT_PAD_BUTTONDOWN, rButton.m_iKey, iModifiers);
        else if (!bNow && bBefore)
            PushEvent(rQueue, E_INPUTEVENT::E_INPUTEVENT_PAD_BUTTONUP, rButton.m_iKey, iModifiers);
    }
}

// Triggers and sticks go straight to the queue: they do not touch the cursor.
void lwPadManager::AnalogEvents(lcArray<sInputEvent>& rQueue, uint32_t uPad)
{
    const sPadState& rNow = m_aPads[uPad].m_sCurrent;
    const sPadState& rBefore = m_aPads[uPad].m_sPrevious;
    int32_t iModifiers = E_KEYMODIFER::E_KEYMODIFER_PAD_START + static_cast<int32_t>(uPad);
    // A trigger event carries the new value and, in the y field, the old one: a pull from 0 to 128
    // gives value 128 and y 0.
    if (rNow.m_uLeftTrigger != rBefore.m_uLeftTrigger)
        Append(rQueue, E_INPUTEVENT::E_INPUTEVENT_PAD_TRIGGERLEFT, E_KEYS::lkPAD_L2, iModifiers,
               rNow.m_uLeftTrigger, rBefore.m_uLeftTrigger);
    if (rNow.m_uRightTrigger != rBefore.m_uRightTrigger)
        Append(rQueue, E_INPUTEVENT::E_INPUTEVENT_PAD_TRIGGERRIGHT, E_KEYS::lkPAD_R2, iModifiers,
               rNow.m_uRightTrigger, rBefore.m_uRightTrigger);
    // Raw values are compared, not scaled ones, so a step from 8000 to 8001 gives an event
    // although both scale to 12.
    if (rNow.m_iLeftX != rBefore.m_iLeftX || rNow.m_iLeftY != rBefore.m_iLeftY)
        Append(rQueue, E_INPUTEVENT::E_INPUTEVENT_PAD_ANALOGLEFT, E_KEYS::lkPAD_LEFTANALOGBUTTON,
               iModifiers, ScaleStick(rNow.m_iLeftX), ScaleStick(rNow.m_iLeftY));
    if (rNow.m_iRightX != rBefore.m_iRightX || rNow.m_iRightY != rBefore.m_iRightY)
        Append(rQueue, E_INPUTEVENT::E_INPUTEVENT_PAD_ANALOGRIGHT, E_KEYS::lkPAD_RIGHTANALOGBUTTON,
               iModifiers, ScaleStick(rNow.m_iRightX), ScaleStick(rNow.m_iRightY));
}

// A direction is pressed beyond 25000 and released inside 15000; one direction at a time.
void lwPadManager::StickKeyEvents(lcArray<sInputEvent>& rQueue, uint32_t uPad)
{
    sPadRecord& rPad = m_aPads[uPad];
    int32_t iModifiers = E_KEYMODIFER::E_KEYMODIFER_PAD_START + static_cast<int32_t>(uPad);
    const struct
    {
        int32_t m_iNow;
        int32_t m_iBefore;
        // A reference into the record: a change to the vertical direction is stored at once and
        // seen when the horizontal axis is handled.
        int32_t& m_rDirection;
        int32_t m_iNegativeKey;
        int32_t m_iPositiveKey;
    } k_aAxes[] = {
        {rPad.m_sCurrent.m_iLeftY, rPad.m_sPrevious.m_iLeftY, rPad.m_iVertical,
         E_KEYS::lkPAD_LEFTANALOGDOWN, E_KEYS::lkPAD_LEFTANALOGUP},
        {rPad.m_sCurrent.m_iLeftX, rPad.m_sPrevious.m_iLeftX, rPad.m_iHorizontal,
         E_KEYS::lkPAD_LEFTANALOGLEFT, E_KEYS::lkPAD_LEFTANALOGRIGHT},
    };
    for (uint32_t uAxis = 0; uAxis < 2; ++uAxis)
    {
        const auto& rAxis = k_aAxes[uAxis];
        // Vertical first; horizontal only while the vertical direction (as just updated) is centred.
        int32_t iOther = uAxis == 0 ? rPad.m_iHorizontal : rPad.m_iVertical;
        // Since an axis is skipped while the other has a direction, at most one of the two
        // directions is non-zero.
        if (rAxis.m_iNow == rAxis.m_iBefore || iOther != 0)
            continue;
        int32_t& rDirection = rAxis.m_rDirection;
        int32_t iUp = E_INPUTEVENT::E_INPUTEVENT_PAD_BUTTONUP;
        int32_t iDown = E_INPUTEVENT::E_INPUTEVENT_PAD_BUTTONDOWN;
        // The branches exclude each other, so an axis makes one step per poll: a jump from -30000
        // to 30000 gives just the release of the negative key.
        if (rDirection == -1 && rAxis.m_iNow > -k_STICK_RELEASE)
        {
            rDirection = 0;
            PushEvent(rQueue, iUp, rAxis.m_iNegativeKey, iModifiers);
        }
        else if (rDirection == 0 && rAxis.m_iNow < -k_STICK_PRESS)
        {
            rDirection = -1;
            PushEvent(rQueue, iDown, rAxis.m_iNegativeKey, iModifiers);
        }
        else if (rDirection == 1 && rAxis.m_iNow < k_STICK_RELEASE)
        {
            rDirection = 0;
            PushEvent(rQueue, iUp, rAxis.m_iPositiveKey, iModifiers);
        }
        else if (rDirection == 0 && rAxis.m_iNow > k_STICK_PRESS)
        {
            rDirection = 1;
            PushEvent(rQueue, iDown, rAxis.m_iPositiveKey, iModifiers);
        }
    }
}
