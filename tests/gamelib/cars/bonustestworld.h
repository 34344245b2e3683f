#pragma once
// A car test world for bonuses: an injected game clock that advances one simulation step per
// step, the bonus orders the server sends to a car (pick-up amount 100, action 97, hit 98), the
// bonus creation orders of the world, and steps that run the cars and every bonus resident.
#include <cstring>
#include <vector>

#include "catomiccarbonus.h"
#include "cartestworld.h"
#include "cresidentcarbonus.h"

class cBonusTestWorld : public cCarTestWorld
{
protected:
    static constexpr double k_STEP = 0.01;

    void SetUp() override
    {
        cCarTestWorld::SetUp();
        m_pEngines->SetClock(&cBonusTestWorld::ReadTime, &m_dNow);
        m_pEngines->ReadClock();
    }
    static double ReadTime(void* pContext) { return *static_cast<double*>(pContext); }
    void AdvanceClock(double dSeconds)
    {
        m_dNow += dSeconds;
        m_pEngines->ReadClock();
    }

    template <typename... tWords> void SendWords(cResident* p, uint32_t uType, uint32_t uSize,
                                                 tWords... aWords)
    {
        sOrder* pOrder = NewOrder(uType, uSize, p->GetResidentID());
        uint8_t* pBytes = reinterpret_cast<uint8_t*>(pOrder) + 8;
        ((std::memcpy(pBytes, &aWords, sizeof(aWords)), pBytes += sizeof(aWords)), ...);
        p->ProcessOrder(pOrder);
        FreeOrder(pOrder);
    }
    void Give(cResidentCar* p, int32_t eType, int32_t iAmount)
    {
        SendWords(p, 100, 16, eType, iAmount);
    }
    void Action(cResidentCar* p, int32_t iAction, int32_t iValue)
    {
        SendWords(p, 97, 16, iAction, iValue);
    }
    void Hit(cResidentCar* p, int32_t eKind, bool bFlag = false)
    {
        SendWords(p, 98, 13, eKind, static_cast<uint8_t>(bFlag ? 1 : 0));
    }
    // A world creation order of bytes after the resident id.
    template <typename... tWords> cResidentCarBonus* CreateBonus(uint32_t uType, uint32_t uSize,
                                                                 uint32_t uID, tWords... aWords)
    {
        sOrder* pOrder = NewOrder(uType, uSize, 0);
        uint8_t* pBytes = reinterpret_cast<uint8_t*>(pOrder) + 8;
        std::memcpy(pBytes, &uID, 4);
        pBytes += 4;
        ((std::memcpy(pBytes, &aWords, sizeof(aWords)), pBytes += sizeof(aWords)), ...);
        m_pWorldAccess->ProcessOrder(pOrder);
        FreeOrder(pOrder);
        return dynamic_cast<cResidentCarBonus*>(Table()->GetResident(uID));
    }
    // A car of a team from its creation order, placed at the position, heading +z.
    cResidentCar* MakeTeamCar(uint32_t uID, int32_t iTeam, const P3d& rPosition)
    {
        sOrder* pOrder = NewOrder(51, 25, 0);
        const int32_t aValues[4] = {static_cast<int32_t>(uID), E_CARS::E_CAR_BUG, 0, iTeam};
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
    // The last collision pass reported uObjectID against an object of the resident.
    bool Touches(uint32_t uObjectID, const cResident* p) const
    {
        const lcArray<sCollisionReport>& r = m_pEngines->GetCollision()->GetCollisionReports();
        for (uint32_t i = 0; uObjectID != 0 && p != nullptr && i < r.GetSize(); ++i)
        {
            const uint32_t uFirst = r[i].m_uFirstObjectID, uSecond = r[i].m_uSecondObjectID;
            const uint32_t uOther = uFirst == uObjectID ? uSecond : uSecond == uObjectID ? uFirst : 0;
            if (uOther != 0 && m_pEngines->GetObject(uOther) == p->GetResidentID())
            {
                return true;
            }
        }
        return false;
    }
    static cAtomicCarBonus& Inventory(const cResidentCar* p) { return *p->GetBonusAtom(); }

    // One simulation step of the cars, then of the listed bonus residents; the clock follows.
    void StepAll(const std::vector<cResidentCar*>& apCars, int32_t iThrottle,
                 const std::vector<cResidentCarBonus*>& apBonuses = {})
    {
        Step(apCars, iThrottle, 0);
        for (cResidentCarBonus* p : apBonuses)
        {
            Send(p, 72);
            Send(p, 73);
            Send(p, 75, 9);
        }
        AdvanceClock(k_STEP);
    }
    void Send(cResident* p, uint32_t uType, uint32_t uSize = 8)
    {
        sOrder* pOrder = NewOrder(uType, uSize, p->GetResidentID());
        p->ProcessOrder(pOrder);
        FreeOrder(pOrder);
    }
    using cCarTestWorld::Send;
    bool Visible(uint32_t uObjectID) const
    {
        return uObjectID != 0 && m_pEngines->GetGraph()->IsObjectVisible(uObjectID);
    }

    double m_dNow = 100.0;
};
