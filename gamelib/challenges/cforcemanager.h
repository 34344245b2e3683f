#pragma once
#include <cstdint>

#include "lcarray.h" // lcArray, the timed forces held by value
#include "p3d.h"     // P3d, held by value

class cWorldAccess;

// Sums what pushes one player's car: the impulses of the step's contacts, the force emitter the
// car is in and the forces that last a number of steps, and sends the car one resulting force
// (order 88, deferred) whenever that total changed. One per player in the client challenge.
// Forces are in world axes. Main thread only.
class cForceManager
{
public:
    struct sTimedForce
    {
        uint32_t m_uObjectID;
        P3d m_vForce;
        uint32_t m_uStepsDone;
        uint32_t m_uStepsToLast;
    };

    ~cForceManager(); // reports "!m_bInit" (close before destroy) when still initialised
    void Init();      // zeroed, empty, initialised
    void Close();     // reports "init before close" when not initialised

    // uSteps of 2 or more ("_uNumSimLoop > 1" otherwise); one entry per object at a time.
    void AddTimedForce(const P3d& rForce, uint32_t uSteps, uint32_t uObjectID);
    void Reset(); // impulse 0, timed forces gone, to be sent again
    void AddImpulse(const P3d& rPush);
    void AddEmitterForce(const P3d& rForce); // the emitter tracker; negative to leave one
    // The force step: sends order 88 with the total to uCarID straight to the local world when
    // the previous step changed it; true when the total goes out (delivered when there is a
    // world and a car).
    bool Step(cWorldAccess* pWorldAccess, uint32_t uCarID);

    bool IsInit() const { return m_bInit; }
    const P3d& GetTotal() const { return m_vTotal; }
    const P3d& GetEmitterForce() const { return m_vEmitter; }
    uint32_t GetTimedForceCount() const { return m_asTimed.GetSize(); }

private:
    bool m_bInit = false;
    P3d m_vImpulse; // pushes of the current step; cleared once applied
    lcArray<sTimedForce> m_asTimed;
    P3d m_vEmitter;        // the force emitter the car is in
    P3d m_vTotal;          // the force last computed
    bool m_bDirty = false; // the total must be sent again
    bool m_bSend = false;  // copy of dirty at the start of the step
};
