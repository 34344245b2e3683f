#pragma once
#include <cstdint>

#include "csoundeventmanager.h"
#include "cworldcontrollers.h"

// A 2D sound event of a car, heard only when a view follows that car.
inline void PlayViewedSound(cWorldControllers* pControllers, uint32_t uCarID, uint32_t eEvent)
{
    if (pControllers != nullptr && pControllers->IsViewTarget(uCarID))
    {
        pControllers->GetSoundEventManager()->Play(eEvent, false, nullptr, nullptr, nullptr);
    }
}
