#pragma once
// A test world for cars: the sample data's cars, core rules and camera settings, a physics
// world with gravity, and hand-made track parts shaped like the sample ones (a flat slab, a
// loop). Steps run as the simulation runs them: pre-step order, collision pass and the car's
// reports, control and step orders, physics step, post-step order.
#include <cmath>
#include <cstring>
#include <vector>

#include "cengineodephysics.h"
#include "cresidentcar.h"
#include "databanktestfiles.h"
#include "lcmaths.h"
#include "../world/worldtestfixture.h"

class cCarTestWorld : public cWorldTest
{
protected:
    static constexpr uint32_t k_GROUND_CATEGORY = 1;

    void SetUp() override
    {
        CopySampleData();
        cWorldTest::SetUp();
        m_pEngines->GetDataBank()->SetLoopDelays(0.01, 0.01);
        // The control amounts of these tests (up to 255) were chosen for input steps of 0.1 and
        // 0.15; the sample rules make a pressed control (50) a full demand.
        m_pEngines->GetDataBank()->m_sCoreRules.ThrottleStepInput = 0.1f;
        m_pEngines->GetDataBank()->m_sCoreRules.SteerStepInput = 0.15f;
        sPhysicWorldSettings w;
        w.m_fGravity = P3d(0.0f, -9.81f, 0.0f);
        m_pEngines->GetPhysics()->SetWorldSettings(w);
        m_tCore.ClearReports();
    }
    void TearDown() override
    {
        cResidentController* pTable = Table();
        for (uint32_t uID = 0; uID < pTable->GetSize(); ++uID)
        {
            pTable->DestroyResident(uID);
        }
        for (uint32_t uID : m_auGround)
        {
            m_pEngines->DestroyObject(uID);
        }
        cWorldTest::TearDown();
    }

    // A static track mesh of the ground category.
    uint32_t AddGround(const char* pFile, std::vector<sTestMeshPart> aParts, float fFriction = 1.0f)
    {
        m_tModels.AddModel(pFile, std::move(aParts));
        const uint32_t uID = m_pEngines->GetObjectIDs().GetID();
        sCollisionObjectSettings s;
        s.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_SOLID;
        s.m_uCategoryBits = k_GROUND_CATEGORY;
        s.m_uCollideBits = 0x18;
        s.m_fFriction = fFriction;
        s.m_bStatic = true;
        s.m_uMaxContacts = 8;
        m_pEngines->GetCollision()->CreateMesh(uID, s, pFile, "", false);
        m_pEngines->GetCollision()->SetObjectMatrix(uID, lgMatrix());
        m_auGround.push_back(uID);
        return uID;
    }
    // A straight slab: the top face at height 0 from z = -fBack to fLength, width 2 x fHalfWidth.
    static sTestMeshPart Slab(float fHalfWidth, float fBack, float fLength)
    {
        const float w = fHalfWidth;
        return {{P3d(-w, 0, -fBack), P3d(-w, 0, fLength), P3d(w, 0, fLength), P3d(w, 0, -fBack)},
                {0, 1, 3, 1, 2, 3}};
    }

    // The car from its creation order, placed at the position, heading +z.
    cResidentCar* MakeCar(uint32_t uID, E_CARS eCar, const P3d& rPosition)
    {
        sOrder* pOrder = NewOrder(51, 25, 0);
        const int32_t aValues[4] = {static_cast<int32_t>(uID), eCar.Get(), 0, 0};
        std::memcpy(reinterpret_cast<uint8_t*>(pOrder) + 8, aValues, sizeof(aValues));
        m_pWorldAccess->ProcessOrder(pOrder);
        FreeOrder(pOrder);
        cResidentCar* p = dynamic_cast<cResidentCar*>(Table()->GetResident(uID));
        if (p != nullptr)
        {
            lgMatrix m;
            m.SetPosition(rPosition);
            Place(p, m, true);
        }
        return p;
    }
    void Place(cResidentCar* p, const lgMatrix& m, bool bReset)
    {
        sOrder* pOrder = NewOrder(113, 77, p->GetResidentID());
        std::memcpy(reinterpret_cast<uint8_t*>(pOrder) + 8, m.GetData(), 64);
        reinterpret_cast<uint8_t*>(pOrder)[76] = bReset ? 1 : 0;
        p->ProcessOrder(pOrder);
        FreeOrder(pOrder);
    }
    void Send(cResidentCar* p, uint32_t uType, uint32_t uSize = 8)
    {
        sOrder* pOrder = NewOrder(uType, uSize, p->GetResidentID());
        p->ProcessOrder(pOrder);
        FreeOrder(pOrder);
    }
    void Control(cResidentCar* p, int32_t iControl, uint8_t uAmount)
    {
        sOrder* pOrder = NewOrder(70, 13, p->GetResidentID());
        std::memcpy(reinterpret_cast<uint8_t*>(pOrder) + 8, &iControl, 4);
        reinterpret_cast<uint8_t*>(pOrder)[12] = uAmount;
        p->ProcessOrder(pOrder);
        FreeOrder(pOrder);
    }
    // Throttle > 0 accelerates, < 0 brakes; steering < 0 left, > 0 right (amounts 0..255).
    void Step(const std::vector<cResidentCar*>& apCars, int32_t iThrottle, int32_t iSteering)
    {
        SetSimLoop(++m_uLoop);
        for (cResidentCar* p : apCars)
        {
            Send(p, 72);
        }
        m_pEngines->GetCollision()->ComputeCollisions();
        const lcArray<sCollisionReport>& r = m_pEngines->GetCollision()->GetCollisionReports();
        for (uint32_t i = 0; i < r.GetSize(); ++i)
        {
            for (cResidentCar* p : apCars)
            {
                if (p->OwnsObject(r[i].m_uFirstObjectID) || p->OwnsObject(r[i].m_uSecondObjectID))
                {
                    p->OnCollision(r[i]);
                }
            }
        }
        for (cResidentCar* p : apCars)
        {
            if (iThrottle != 0)
            {
                Control(p, iThrottle > 0 ? 1 : 2, static_cast<uint8_t>(std::abs(iThrottle)));
            }
            if (iSteering != 0)
            {
                Control(p, iSteering > 0 ? 8 : 7, static_cast<uint8_t>(std::abs(iSteering)));
            }
            Send(p, 73);
        }
        if (m_bWorldPhysicsStep)
        {
            // The world's own physics order: its time warp scales the step.
            sOrder* pPhysics = NewOrder(75, 9, 0);
            m_pWorldAccess->ProcessOrder(pPhysics);
            FreeOrder(pPhysics);
        }
        else
        {
            m_pEngines->StepPhysicsWorld(m_pEngines->GetDataBank()->GetLoopDelaySim());
        }
        for (cResidentCar* p : apCars)
        {
            Send(p, 75, 9);
        }
    }
    void Run(cResidentCar* p, uint32_t uSteps, int32_t iThrottle, int32_t iSteering)
    {
        for (uint32_t i = 0; i < uSteps; ++i)
        {
            Step({p}, iThrottle, iSteering);
        }
    }
    static P3d Position(const cResidentCar* p) { return p->GetMatrix().GetPosition(); }

    uint32_t m_uLoop = 0;
    bool m_bWorldPhysicsStep = false; // the physics step through the world's order 75
    std::vector<uint32_t> m_auGround;
};
