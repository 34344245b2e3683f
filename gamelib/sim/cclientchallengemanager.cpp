/*
 * Owns the client's rules object and the level loader it works with. Init creates the loader,
 * which lives until Close, while challenges come and go within that span, each bound to the loader
 * on creation and unbound before deletion. The order to load a challenge goes to the loader; every
 * other order is passed to the current challenge, if there is one. Init must therefore precede
 * CreateChallenge, which uses the loader at once.
 */
#include "cclientchallengemanager.h"

#include "cclientchallenge.h"
#include "cclientchallengechase.h"
#include "cclientchallengedeathmatch.h"
#include "cclientchallengedownhill.h"
#include "cclientchallengefreeride.h"
#include "cclientchallengekeepaway.h"
#include "cclientchallengerace.h"
#include "cclientchallengeslalom.h"
#include "cclientchallengeslipperyslope.h"
#include "cclientchallengebowling.h"
#include "cclientchallengecarball.h"
#include "cclientchallengecleanarea.h"
#include "cclientchallengegetthecandies.h"
#include "cclientchallengegolf.h"
#include "cclientchallengesnooker.h"
#include "cclientchallengejump.h"
#include "cclientchallengetreasurehunt.h"
#include "cclientchallengewaterescape.h"
#include "cclientchallengeloader.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lcstring.h"
#include "lcstringfixed.h"
#include "sorder.h"

namespace
{
// NewChallenge picks the class by these numbers, and the list is not in numeric order: 12 stands
// before 11. Style 0 has no constant and gets the base class.
constexpr int32_t k_RACESTYLE_RACE = 1;
constexpr int32_t k_RACESTYLE_GETTHECANDIES = 2;
constexpr int32_t k_RACESTYLE_CARBALL = 3;
constexpr int32_t k_RACESTYLE_SNOOKER = 4;
constexpr int32_t k_RACESTYLE_GOLF = 5;
constexpr int32_t k_RACESTYLE_JUMP = 6;
constexpr int32_t k_RACESTYLE_CLEANAREA = 7;
constexpr int32_t k_RACESTYLE_BOWLING = 8;
constexpr int32_t k_RACESTYLE_DOWNHILL = 9;
constexpr int32_t k_RACESTYLE_KEEPAWAY = 10;
constexpr int32_t k_RACESTYLE_SLIPPERYSLOPE = 12;
constexpr int32_t k_RACESTYLE_DEATHMATCH = 11;
constexpr int32_t k_RACESTYLE_WEAKEST_LINK = 13;
constexpr int32_t k_RACESTYLE_WATERESCAPE = 14;
constexpr int32_t k_RACESTYLE_TREASUREHUNT = 15;
constexpr int32_t k_RACESTYLE_FREERIDE = 16;
constexpr int32_t k_RACESTYLE_CHASE = 17;
constexpr int32_t k_RACESTYLE_DUEL = 18;
constexpr int32_t k_RACESTYLE_SLALOM = 19;
// One past the highest style; CreateChallenge accepts 0 to 19 without a report.
constexpr int32_t k_RACESTYLE_MAX = 20;
} // namespace

cClientChallengeManager::~cClientChallengeManager()
{
    LC_ASSERT_AS(m_bInit == false, "m_bInit==false", "close before destroy");
    // The challenge goes before the loader, because DestroyChallenge unbinds it through m_pLoader.
    if (m_pChallenge != nullptr)
    {
        DestroyChallenge();
    }
    if (m_pLoader != nullptr)
    {
        m_pLoader->Close();
        LC_DELETE(m_pLoader);
    }
}

void cClientChallengeManager::Init(cWorldAccess* pWorldAccess, cClientSim* pClientSim,
                                   cEngines* pEngines)
{
    // Close frees the loader of the earlier Init, which would otherwise be lost when the new one
    // is assigned below.
    if (m_bInit)
    {
        Close();
    }
    m_pWorldAccess = pWorldAccess;
    m_pClientSim = pClientSim;
    m_pEngines = pEngines;
    m_pLoader = LC_NEW(cClientChallengeLoader)();
    m_pLoader->Init(pEngines, pClientSim, pWorldAccess);
    m_bInit = true;
}

// A challenge left by a world that was never destroyed goes with the manager's context.
void cClientChallengeManager::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    m_bInit = false;
    // Tested first because DestroyChallenge reports a missing challenge, which is a normal state
    // at this point.
    if (m_pChallenge != nullptr)
    {
        DestroyChallenge();
    }
    if (m_pLoader != nullptr)
    {
        m_pLoader->Close();
        LC_DELETE(m_pLoader);
    }
}

// The class of each race style; promenade, and a style outside the table, play the base.
cClientChallenge* cClientChallengeManager::NewChallenge(int32_t eRaceStyle)
{
    switch (eRaceStyle)
    {
    // The split differs from the server's: there, weakest link and duel have classes of their own
    // and downhill shares the race rules, while here those two share the race class and downhill
    // has its own.
    case k_RACESTYLE_RACE:
    case k_RACESTYLE_WEAKEST_LINK:
    case k_RACESTYLE_DUEL:
        return LC_NEW(cClientChallengeRace)();
    case k_RACESTYLE_DOWNHILL:
        return LC_NEW(cClientChallengeDownHill)();
    case k_RACESTYLE_FREERIDE:
        return LC_NEW(cClientChallengeFreeRide)();
    case k_RACESTYLE_SLALOM:
        return LC_NEW(cClientChallengeSlalom)();
    case k_RACESTYLE_CHASE:
        return LC_NEW(cClientChallengeChase)();
    case k_RACESTYLE_DEATHMATCH:
        return LC_NEW(cClientChallengeDeathMatch)();
    case k_RACESTYLE_KEEPAWAY:
        return LC_NEW(cClientChallengeKeepAway)();
    case k_RACESTYLE_SLIPPERYSLOPE:
        return LC_NEW(cClientChallengeSlipperySlope)();
    case k_RACESTYLE_GETTHECANDIES:
        return LC_NEW(cClientChallengeGetTheCandies)();
    case k_RACESTYLE_TREASUREHUNT:
        return LC_NEW(cClientChallengeTreasureHunt)();
    case k_RACESTYLE_JUMP:
        return LC_NEW(cClientChallengeJump)();
    case k_RACESTYLE_WATERESCAPE:
        return LC_NEW(cClientChallengeWaterEscape)();
    case k_RACESTYLE_CARBALL:
        return LC_NEW(cClientChallengeCarBall)();
    case k_RACESTYLE_GOLF:
        return LC_NEW(cClientChallengeGolf)();
    case k_RACESTYLE_SNOOKER:
        return LC_NEW(cClientChallengeSnooker)();
    case k_RACESTYLE_BOWLING:
        return LC_NEW(cClientChallengeBowling)();
    case k_RACESTYLE_CLEANAREA:
        return LC_NEW(cClientChallengeCleanArea)();
    default:
        return LC_NEW(cClientChallenge)();
    }
}

void cClientChallengeManager::CreateChallenge(int32_t eRaceStyle)
{
    if (m_pChallenge != nullptr)
    {
        // A challenge still present is reported and then destroyed, so its binding and memory are
        // gone before the pointer is overwritten.
        LC_ASSERT(false, "Destroy before creating");
        DestroyChallenge();
    }
    // Only reports. If execution goes on, a style such as -1 or 20 falls to the default case of
    // NewChallenge and plays the base class, whereas the server's manager creates no challenge for
    // it.
    if (eRaceStyle < 0 || eRaceStyle >= k_RACESTYLE_MAX)
    {
        LC_ASSERT(false, "eRaceStyle != E_RACESTYLE_MAX");
    }
    m_pChallenge = NewChallenge(eRaceStyle);
    // Init comes before the binding, so the loader receives a challenge that already has its
    // world, engines and client.
    m_pChallenge->Init(m_pWorldAccess, m_pEngines, m_pClientSim);
    m_pLoader->BindClientChallenge(m_pChallenge); // the level's objects of its mode
}

void cClientChallengeManager::DestroyChallenge()
{
    if (m_pChallenge == nullptr)
    {
        LC_ASSERT(false, "Create before destroying");
        return;
    }
    // The loader must drop its pointer before the challenge is closed and deleted.
    m_pLoader->BindClientChallenge(nullptr);
    m_pChallenge->Close();
    LC_DELETE(m_pChallenge);
}

void cClientChallengeManager::ProcessOrder(const sOrder* pOrder)
{
    // Handled before the challenge is looked at, so a level can be loaded with no challenge
    // present. The challenge itself does not receive this order.
    if (pOrder->GetType() == sOrderChallengeLoad::k_TYPE)
    {
        const sOrderChallengeLoad* pLoad = OrderAs<sOrderChallengeLoad>(pOrder);
        if (pLoad != nullptr && m_pLoader != nullptr)
        {
            lcStringFixed<126> sName;
            // The name is unpacked into a fixed string of the same capacity, 126, that the server
            // packs it with, and then converted to the string type given to the loader.
            GetPackedString(pLoad->m_aChallengeName, 126, pOrder->GetSize() - 8, sName);
            m_pLoader->Load(lcStringAlloc(sName.GetText()));
        }
        return;
    }
    // Without a challenge the order is dropped without a report, since orders may arrive when none
    // exists.
    if (m_pChallenge != nullptr)
    {
        m_pChallenge->ProcessOrder(pOrder);
    }
}

cClientChallenge* cClientChallengeManager::GetChallenge() const
{
    // Reports a missing challenge but still returns the null pointer, so a caller that may run
    // without one has to test the result.
    LC_ASSERT(m_pChallenge != nullptr, "m_pChallenge");
    return m_pChallenge;
}
