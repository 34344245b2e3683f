#pragma once
// What the contact tests of the modes share: a car's shield raised as the bonus orders raise it,
// a rocket that explodes where it was launched, a contact handed to a client challenge's table
// as the dispatcher hands it, and the force gathered on a body for its next physics step.
#include <cstring>

#include "cclientchallenge.h"
#include "cengineodephysics.h"
#include "cengines.h"
#include "cresidentcar.h"
#include "cresidentcarbonusrocket.h"
#include "cserversim.h"
#include "cworldaccess.h"
#include "objects.h"
#include "sorder.h"

namespace
{
// The pick-up, selection, loading and launch orders of the shield bonus.
inline void RaiseShield(cServerSim* pServer, const cResidentCar* pCar)
{
    constexpr int32_t k_SHIELD = 7;
    const auto Send = [&](uint32_t uType, int32_t a, int32_t b)
    {
        sOrder* pOrder = NewOrder(uType, 16, pCar->GetResidentID());
        std::memcpy(reinterpret_cast<uint8_t*>(pOrder) + 8, &a, 4);
        std::memcpy(reinterpret_cast<uint8_t*>(pOrder) + 12, &b, 4);
        pServer->SendOrder(pOrder, 0);
    };
    Send(100, k_SHIELD, 1);
    Send(97, 5, k_SHIELD);
    Send(97, 1, k_SHIELD);
    Send(97, 2, k_SHIELD);
}

// A rocket of the player, launched from his car, already exploding: its sphere is lit.
inline cResidentCarBonusRocket* ExplodingRocket(cServerSim* pServer, cWorldAccess* pWorld,
                                                uint32_t uID, const cResidentCar* pCar,
                                                int32_t iPlayer)
{
    sOrderRocketCreate* pOrder = NewOrderOf<sOrderRocketCreate>();
    pOrder->m_uID = uID;
    pOrder->m_uCarID = pCar->GetResidentID();
    pOrder->m_iLauncher = iPlayer;
    pServer->SendOrder(pOrder, 0);
    auto* pRocket = dynamic_cast<cResidentCarBonusRocket*>(pWorld->GetResident(uID));
    if (pRocket == nullptr)
    {
        return nullptr;
    }
    sOrder105* pDie = NewOrderOf<sOrder105>(uID);
    pDie->m_iValue = 1;
    pWorld->ProcessOrder(pDie);
    FreeOrder(pDie);
    sOrderPhysicsStep sStep;
    sStep.m_uNoPhysics = 0;
    sStep.SetTypeAndSize(sOrderPhysicsStep::k_TYPE, GetOrderCatalogueEntry(75).m_uMinSize);
    sStep.SetResidentID(uID);
    pWorld->ProcessOrder(&sStep);
    return pRocket;
}

// The contact of two collision objects of the residents, handed to the callback of the
// client's table for the pair (eA, eB) in the order of its name; its result.
inline bool Contact(cClientChallenge& rClient, uint32_t eA, uint32_t eB, uint32_t uA, uint32_t uB,
                    uint32_t uObjectA, uint32_t uObjectB)
{
    sCollisionReport sReport;
    sReport.m_uFirstObjectID = uObjectA;
    sReport.m_uSecondObjectID = uObjectB;
    const sCollisionCallbackEntry& rEntry = rClient.m_aCallbacks[eA][eB];
    if (rEntry.m_pfnCallback == nullptr)
    {
        return false;
    }
    return rEntry.m_bSwap ? rEntry.m_pfnCallback(uB, uA, &sReport, &rClient)
                          : rEntry.m_pfnCallback(uA, uB, &sReport, &rClient);
}

// The force gathered on the body for its next step, which is cleared with bClear.
inline P3d BodyForce(cEngines* pEngines, uint32_t uBody, bool bClear = false)
{
    dxBody* pBody = pEngines->GetPhysics()->GetBody(uBody);
    if (pBody == nullptr)
    {
        return P3d(-1e30f, -1e30f, -1e30f);
    }
    const P3d v(pBody->facc[0], pBody->facc[1], pBody->facc[2]);
    if (bClear)
    {
        pBody->facc[0] = pBody->facc[1] = pBody->facc[2] = 0.0f;
    }
    return v;
}
} // namespace
