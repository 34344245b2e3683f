#pragma once
// Up to four XInput pads, polled once per idle pass of the message loop into input events:
// buttons, triggers, sticks and the left stick as four direction keys. Main thread only.
#include <cstdint>

#include "lckeys.h"         // sInputEvent, E_KEYS
#include "lcarray.h"        // lcArray, the event queue
#include "lcpadmanager.h"   // base class

// One pad's state in XInput's layout (16 bytes).
struct sPadState
{
    uint32_t m_uPacket;
    uint16_t m_uButtons;
    uint8_t m_uLeftTrigger;
    uint8_t m_uRightTrigger;
    int16_t m_iLeftX;
    int16_t m_iLeftY;       // up is positive
    int16_t m_iRightX;
    int16_t m_iRightY;
};
static_assert(sizeof(sPadState) == 16, "sPadState has XInput's layout");

struct sPadRecord
{
    sPadState m_sCurrent;
    sPadState m_sPrevious;      // as after the last poll
    int32_t m_iHorizontal;      // left stick as keys: -1 left, 0 centre, 1 right
    int32_t m_iVertical;        // -1 down, 0 centre, 1 up
    uint8_t m_uConnected;
};

class lwPadManager : public lcPadManager
{
public:
    static constexpr uint32_t k_PAD_COUNT = 4;

    lwPadManager();                 // records zeroed
    void Release() override;        // nothing to release
    bool IsReady() override;        // always true

    // Appends this pass's pad events to rQueue. A pad that cannot be read produces nothing
    // and keeps its state, so its held buttons are not released.
    void Poll(lcArray<sInputEvent>& rQueue);
    // An event with value 0 and y 0; in full screen it hides a shown cursor.
    void PushEvent(lcArray<sInputEvent>& rQueue, int32_t iType, int32_t iKey, int32_t iModifiers);
    void ResetRecords();            // zeroes all records
    const sPadRecord& GetRecord(uint32_t uPad) const { return m_aPads[uPad]; }

    // Stick value -32768..32767 to -50..49, as the events carry it.
    static int32_t ScaleStick(int32_t iValue);

private:
    void PollPad(lcArray<sInputEvent>& rQueue, uint32_t uPad);
    void ButtonEvents(lcArray<sInputEvent>& rQueue, uint32_t uPad);
    void AnalogEvents(lcArray<sInputEvent>& rQueue, uint32_t uPad);
    void StickKeyEvents(lcArray<sInputEvent>& rQueue, uint32_t uPad);

    sPadRecord m_aPads[k_PAD_COUNT];
};
