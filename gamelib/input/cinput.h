#pragma once
#include <cstdint>

#include "lcarray.h" // lcArray, the queue held by value
#include "lckeys.h"  // sInputEvent

// The game's input queue: the application appends each input event once the game library is
// started; the input interpreter takes the whole queue at each input step. Main thread only.
class cInput
{
public:
    virtual ~cInput(); // reports "close before destroy" when still started
    void Init();       // closes first when started
    void Close();      // reports "init before close" when not started
    void Add(const sInputEvent& rEvent); // the capacity doubles from 2
    lcArray<sInputEvent>& GetEvents() { return m_aEvents; }
    bool IsInit() const { return m_bInit; }

private:
    lcArray<sInputEvent> m_aEvents;
    bool m_bInit = false;
};
