/*
 * Drives residents by hand: an order is built for one resident ID, processed by the world at once
 * and freed by the helper that made it. Whole simulation steps are put together from such orders
 * and the engines' own collision and physics calls.
 */
#pragma once
// Steps of the physical residents as the client simulation runs them: orders 72 and 73 before
// the collision pass and the physics step, order 75 after.
#include <cstring>

#include "cengineodecollision.h"
#include "cengineodephysics.h"
#include "cengines.h"
#include "cworldaccess.h"
#include "lcmemorymanager.h"
#include "sorder.h"

// The payload is copied in from byte 8, so uSize must be at least 8 + uPayload.
inline void SendToResident(cWorldAccess* pWorld, uint32_t uType, uint32_t uSize, uint32_t uID,
                           const void* pPayload = nullptr, uint32_t uPayload = 0)
{
    sOrder* p = NewOrder(uType, uSize, uID);
    if (pPayload != nullptr)
    {
        std::memcpy(reinterpret_cast<uint8_t*>(p) + 8, pPayload, uPayload);
    }
    pWorld->ProcessOrder(p);
    LC_FREE(p);
}

inline void SetMatrixOrder(cWorldAccess* pWorld, uint32_t uID, const lgMatrix& rMatrix, bool bReset)
{
    // 77 bytes: 8 before the matrix, 64 for its sixteen floats, and the reset flag at byte 76.
    sOrder* p = NewOrder(113, 77, uID);
    std::memcpy(reinterpret_cast<uint8_t*>(p) + 8, rMatrix.GetData(), 64);
    reinterpret_cast<uint8_t*>(p)[76] = bReset ? 1 : 0;
    pWorld->ProcessOrder(p);
    LC_FREE(p);
}

inline void StepResidents(cEngines* pEngines, cWorldAccess* pWorld,
                          std::initializer_list<uint32_t> aIDs, uint32_t uSteps)
{
    for (uint32_t s = 0; s < uSteps; ++s)
    {
        for (uint32_t uID : aIDs)
        {
            SendToResident(pWorld, 72, 8, uID);
            SendToResident(pWorld, 73, 8, uID);
        }
        // Runs once all the residents have had their orders, since collisions and physics advance
        // them together.
        pEngines->GetCollision()->ComputeCollisions();
        pEngines->StepPhysicsWorld(0.01);
        for (uint32_t uID : aIDs)
        {
            SendToResident(pWorld, 75, 8, uID);
        }
    }
}

inline void SetGravity(cEngines* pEngines)
{
    sPhysicWorldSettings s;
    s.m_fGravity = P3d(0.0f, -9.81f, 0.0f);
    pEngines->GetPhysics()->SetWorldSettings(s);
}
