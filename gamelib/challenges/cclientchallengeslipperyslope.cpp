/*
 * Loads launchers and the finish area from level descriptors and keeps local collision and physics
 * in step with the orders that arrive. The load methods send creation orders and, when the server
 * challenge is a slippery slope, register the same ids with it. ProcessOrder is the other half: it
 * learns the finish area and the dropped primitives from creation orders, so it works without
 * server rules, and forgets them on destroy orders. In between, game start and matrix orders make
 * it apply enable orders locally.
 */
#include "cclientchallengeslipperyslope.h"

#include <cmath>
#include <cstring>

#include "cchallengeslipperyslope.h"
#include "cclientchallengeloader.h"
#include "ciniloaderdescriptors.h"
#include "ciniloaderlevel.h"
#include "lcglobals.h"
#include "lcini.h"
#include "lcinimanager.h"
#include "lcstring.h"
#include "screationorders.h"
#include "sdescriptordatas.h"
#include "sorder.h"

namespace
{
// Primitive creation orders carrying this value in m_iZero2 are the ones ProcessOrder records in
// m_auDropped.
constexpr int32_t k_ORIGIN_CHALLENGE = 5;

// True only for the unrotated orientation: row 2 must be (0, 0, 1) and row 1 (0, 1, 0), each
// component within 1e-4. A quarter turn about y fails too, although a box turned that way would
// still lie along the axes. Row 0 needs no test, as in a rotation matrix it follows from the other
// two.
bool IsAxisAligned(const lgMatrix& rMatrix)
{
    const P3d vAt = rMatrix.GetRow(2);
    const P3d vUp = rMatrix.GetRow(1);
    const float e = 1e-4f;
    return std::fabs(vAt.x) < e && std::fabs(vAt.y) < e && std::fabs(vAt.z - 1.0f) < e &&
           std::fabs(vUp.x) < e && std::fabs(vUp.y - 1.0f) < e && std::fabs(vUp.z) < e;
}
} // namespace

cClientChallengeSlipperySlope::~cClientChallengeSlipperySlope()
{
    m_auDropped.FreeStorage();
}

void cClientChallengeSlipperySlope::LoadObjects(lcIni& rDescriptor, sComDatas& rComDatas,
                                                uint32_t& rResidentID,
                                                cClientChallengeLoader& rLoader,
                                                uint32_t& ruLastTrackPart)
{
    lcStringAlloc sType;
    cIniLoader::ReadObjectType(rDescriptor, sType);
    cChallenge* pServer = rLoader.GetServerChallenge();
    cChallengeSlipperySlope* pSlope = dynamic_cast<cChallengeSlipperySlope*>(pServer);
    const bool bBoundElsewhere = pServer != nullptr && pSlope == nullptr;
    if (!bBoundElsewhere && sType.EqualsNoCase(lcStringAlloc::FromLiteral("launcher")))
    {
        rResidentID = LoadLauncher(rDescriptor, rComDatas, rLoader);
        return;
    }
    // Under slope rules a finish area is taken only while none is registered; with no server
    // challenge there is nothing to check against, so each one is loaded.
    if (!bBoundElsewhere && sType.EqualsNoCase(lcStringAlloc::FromLiteral("finisharea")) &&
        (pSlope == nullptr || pSlope->GetFinishArea() == 0))
    {
        rResidentID = LoadFinishArea(rDescriptor, rComDatas, rLoader);
        return;
    }
    cClientChallenge::LoadObjects(rDescriptor, rComDatas, rResidentID, rLoader, ruLastTrackPart);
}

uint32_t cClientChallengeSlipperySlope::LoadLauncher(lcIni& rDescriptor, sComDatas& rComDatas,
                                                     cClientChallengeLoader& rLoader)
{
    cChallengeSlipperySlope* pSlope =
        dynamic_cast<cChallengeSlipperySlope*>(rLoader.GetServerChallenge());
    const uint32_t uID = rLoader.NewResidentID();
    sLauncherDatas sLauncher;
    cIniLoader::ReadLauncher(&rDescriptor, sLauncher);
    LC_ASSERT(sLauncher.m_fLaunchPower == 0.0f,
              "Launch power is not implemented in slippery slope challenge. Set value to 0");
    // The dummy is sent with power 0 whatever the descriptor says; only the speed factor is taken
    // from it.
    SendLauncherDummy(uID, rComDatas, 0.0f, sLauncher.m_fLaunchedSpeedFactor, rLoader);
    const uint32_t uLauncher = pSlope != nullptr ? pSlope->AddLauncher(uID, sLauncher.m_dInterval,
                                                                       sLauncher.m_fLaunchingRange,
                                                                       sLauncher.m_uMaxLaunched)
                                                 : 0;
    for (uint32_t u = 0; u < sLauncher.m_aLaunchables.GetSize(); ++u)
    {
        const sLaunchableDatas& rEntry = sLauncher.m_aLaunchables[u];
        cChallengeSlipperySlope::sLaunchable sLaunchable;
        sLaunchable.m_vAngles = rEntry.m_vAngle;
        // LoadLaunchable stands first in the condition so that it runs on a client without rules
        // as well; only the registration depends on pSlope.
        if (LoadLaunchable(rEntry, sLaunchable.m_sPhysic, nullptr, rLoader) && pSlope != nullptr)
        {
            pSlope->AddLaunchable(uLauncher, sLaunchable);
        }
    }
    sLauncher.m_aLaunchables.FreeStorage();
    return uID;
}

uint32_t cClientChallengeSlipperySlope::LoadFinishArea(lcIni& rDescriptor, sComDatas& rComDatas,
                                                       cClientChallengeLoader& rLoader)
{
    LC_ASSERT(IsAxisAligned(rComDatas.mPosition),
              "Finish area is axis aligned and thus should not be oriented");
    const uint32_t uID = rLoader.NewResidentID();
    sZonePrimDatas sZone;
    cIniLoader::ReadPrimitive(rDescriptor, sZone);
    sOrderAIDetectCreate* pOrder = NewCreationOrder<sOrderAIDetectCreate>();
    if (pOrder != nullptr)
    {
        pOrder->Init(uID, rComDatas, sZone, k_FINISH_AREA_KIND);
        rLoader.SendOrder(pOrder);
    }
    if (auto* pSlope = dynamic_cast<cChallengeSlipperySlope*>(rLoader.GetServerChallenge()))
    {
        pSlope->SetFinishArea(uID);
    }
    return uID;
}

void cClientChallengeSlipperySlope::ProcessOrder(const sOrder* pOrder)
{
    cClientChallenge::ProcessOrder(pOrder);
    if (pOrder == nullptr)
    {
        return;
    }
    switch (pOrder->GetType())
    {
    case sOrderAIDetectCreate::k_TYPE:
        if (const auto* pZone = OrderAs<sOrderAIDetectCreate>(pOrder);
            pZone != nullptr && pZone->m_iZoneKind == k_FINISH_AREA_KIND)
        {
            // Taken from the order rather than in LoadFinishArea, so a client that only receives
            // orders knows the id too.
            m_uFinishArea = pZone->m_uID;
        }
        break;
    case sOrderPrimitiveCreate::k_TYPE:
        if (const auto* pCreate = OrderAs<sOrderPrimitiveCreate>(pOrder);
            pCreate != nullptr && pCreate->m_iZero2 == k_ORIGIN_CHALLENGE)
        {
            m_auDropped.Add(pCreate->m_uID);
        }
        break;
    case sOrderGameStart::k_TYPE:
        if (const auto* pStart = OrderAs<sOrderGameStart>(pOrder);
            pStart != nullptr && m_uFinishArea != 0)
        {
            // A nonzero m_uStart disables the area and zero enables it again.
            ApplyLocal(BuildEnableOrder(m_uFinishArea, pStart->m_uStart == 0), true);
        }
        break;
    case sOrderSetMatrix::k_TYPE:
        // A matrix order for a recorded primitive is answered with a local physics enable for it;
        // other residents match nothing here.
        for (uint32_t u = 0; u < m_auDropped.GetSize(); ++u)
        {
            if (m_auDropped[u] == pOrder->GetResidentID())
            {
                sOrderPhysicsEnable* pOn = NewOrderOf<sOrderPhysicsEnable>(m_auDropped[u]);
                if (pOn != nullptr)
                {
                    pOn->m_uEnabled = 1;
                }
                ApplyLocal(pOn, true);
            }
        }
        break;
    case sOrderDestroy::k_TYPE:
        if (const auto* pDestroy = OrderAs<sOrderDestroy>(pOrder))
        {
            m_uFinishArea = pDestroy->m_uResidentID == m_uFinishArea ? 0 : m_uFinishArea;
            // Runs backwards because RemoveRange closes the gap at the removed index, and goes on
            // after a match so that duplicates go too. Destroying 7 in {7, 9, 7} removes index 2,
            // keeps 9, then removes index 0, leaving {9}.
            for (uint32_t u = m_auDropped.GetSize(); u > 0; --u)
            {
                if (m_auDropped[u - 1] == pDestroy->m_uResidentID)
                {
                    m_auDropped.RemoveRange(u - 1, u);
                }
            }
        }
        break;
    default:
        break;
    }
}
