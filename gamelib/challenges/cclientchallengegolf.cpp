/*
 * Adds golf's sounds, contacts and level objects to the base challenge. RegisterCollisionCallbacks
 * enters static functions in the dispatcher's table; on a contact they cast the dispatcher back to
 * this class and call OnBallHit or OnCarInHole. LoadObjects sorts the level's descriptors: a ball
 * goes only into the server's rules, the hole becomes a box on host and network client alike, and
 * the rest goes to the base.
 */
#include "cclientchallengegolf.h"

#include "cchallengegolf.h"
#include "cclientchallengeloader.h"
#include "cclientchallengeoutput.h"
#include "cengines.h"
#include "coutputgameevent.h"
#include "cresidentcar.h"
#include "csoundeventmanager.h"
#include "cworldaccess.h"
#include "lcmaths.h"
#include "cgamelib.h"
#include "ciniloaderdescriptors.h"
#include "lcglobals.h"
#include "lcini.h"
#include "lcstring.h"
#include "screationorders.h"
#include "sdescriptordatas.h"

#include <cmath>

namespace
{
constexpr uint32_t k_TEAMS = 8;
constexpr uint32_t k_aGOLF_SOUNDS[] = {E_SOUND_EVENT_GOLF_CAR_BALL_LIGHT,
                                       E_SOUND_EVENT_GOLF_CAR_BALL_STRONG};
constexpr uint32_t k_GOLF_SOUNDS = sizeof(k_aGOLF_SOUNDS) / sizeof(k_aGOLF_SOUNDS[0]);
constexpr float k_PUSH_SCALE = 2.0f; // times the car speed to the fourth
constexpr float k_PUSH_MAX = 20000.0f;
// Compared strictly: with the car at 12, a ball at 5 gives 7 and the strong sound, a ball at 7
// gives exactly 5 and the light one.
constexpr float k_STRONG_HIT = 5.0f; // car speed over ball speed for the strong sound
constexpr float k_HOLE_THROW = 3000.0f;
constexpr double k_HOLE_THROW_TIME = 0.1; // seconds
constexpr float k_HIT_SPEED_SCALE = 30.0f;
constexpr float k_DEGREES = 0.017453292f;
} // namespace

// The table holds plain functions, so these static ones lead back to the members. The cast is
// unchecked and relies on the functions being registered only by this class, in its own table.
struct cClientChallengeGolfCallbacks
{
    static bool BallHit(uint32_t uCar, uint32_t uBall, const sCollisionReport* pReport,
                        cCollisionDispatcher* pSelf)
    {
        return static_cast<cClientChallengeGolf*>(pSelf)->OnBallHit(uCar, uBall, pReport);
    }
    static bool CarInHole(uint32_t uCar, uint32_t uHole, const sCollisionReport* pReport,
                          cCollisionDispatcher* pSelf)
    {
        return static_cast<cClientChallengeGolf*>(pSelf)->OnCarInHole(uCar, uHole, pReport);
    }
};

void cClientChallengeGolf::Init(cWorldAccess* pWorldAccess, cEngines* pEngines,
                                cClientSim* pClientSim)
{
    cClientChallenge::Init(pWorldAccess, pEngines, pClientSim);
    RegisterModeSounds(k_aGOLF_SOUNDS, k_GOLF_SOUNDS);
}

void cClientChallengeGolf::RegisterCollisionCallbacks()
{
    cClientChallenge::RegisterCollisionCallbacks();
    using C = cClientChallengeGolfCallbacks;
    // Each pair is entered in both orders with the same function, which expects the car first; the
    // flag is true on the entry whose types are the other way round.
    m_aCallbacks[E_RESIDENT_CAR][E_RESIDENT_PRIMITIVE] = {&C::BallHit, false};
    m_aCallbacks[E_RESIDENT_PRIMITIVE][E_RESIDENT_CAR] = {&C::BallHit, true};
    m_aCallbacks[E_RESIDENT_CAR][E_RESIDENT_CANDY] = {&C::CarInHole, false};
    m_aCallbacks[E_RESIDENT_CANDY][E_RESIDENT_CAR] = {&C::CarInHole, true};
}

bool cClientChallengeGolf::OnBallHit(uint32_t uCar, uint32_t uBall,
                                     const sCollisionReport* pReport)
{
    // Anything but k_BALL_HIT ends here without push or sound, and only k_BALL_HIT_TAKEN still
    // returns true.
    const int32_t iHit = CheckBallHit(uCar, uBall, pReport);
    if (iHit != k_BALL_HIT)
    {
        return iHit == k_BALL_HIT_TAKEN;
    }
    const cResidentCar* pCar = dynamic_cast<const cResidentCar*>(m_pWorldAccess->GetResident(uCar));
    const cResident* pBall = m_pWorldAccess->GetResident(uBall);
    // Both speeds are read before the push, so that it cannot alter the choice of sound. A car or
    // ball that is not found counts as standing still.
    const float v = pCar != nullptr ? BodySpeed(pCar->GetChassisID()) : 0.0f;
    const float w = pBall != nullptr ? BodySpeed(pBall->GetMainObjectID()) : 0.0f;
    PushBallFromCar(uCar, uBall, k_PUSH_SCALE, k_PUSH_MAX);
    const uint32_t ePlayer = PlayerOfCar(uCar);
    const uint32_t eEvent = v - w > k_STRONG_HIT ? E_SOUND_EVENT_GOLF_CAR_BALL_STRONG
                                                 : E_SOUND_EVENT_GOLF_CAR_BALL_LIGHT;
    if (PlayBallHitSound(ePlayer, eEvent, uCar, uBall))
    {
        // The pad shakes only when the sound call returned true. A car speed of 15 gives an
        // intensity of 0.5.
        m_pOutput->AddEvent(v / k_HIT_SPEED_SCALE, ePlayer,
                            E_OUTPUT_GAME_EVENTS::E_OUTPUT_GAME_EVENT_CAR_OBJECT);
    }
    return true;
}

// Out of the hole, up and away in a direction drawn at random.
bool cClientChallengeGolf::OnCarInHole(uint32_t uCar, uint32_t uHole,
                                       const sCollisionReport* pReport)
{
    if (!IsCarInHole(uCar, uHole, pReport))
    {
        return false;
    }
    const float a = static_cast<float>(lcRand() % 360) * k_DEGREES;
    // 0.7 is about the sine and cosine of 45 degrees, so the throw rises as much as it goes
    // sideways. An angle of 90 degrees gives about (2100, 2100, 0), and the length stays near 2970
    // for every angle.
    const P3d vThrow(0.7f * std::sin(a) * k_HOLE_THROW, 0.7f * k_HOLE_THROW,
                     0.7f * std::cos(a) * k_HOLE_THROW);
    ThrowOutOfHole(PlayerOfCar(uCar), vThrow, k_HOLE_THROW_TIME, uHole);
    return true;
}

void cClientChallengeGolf::LoadObjects(lcIni& rDescriptor, sComDatas& rComDatas,
                                       uint32_t& rResidentID, cClientChallengeLoader& rLoader,
                                       uint32_t& ruLastTrackPart)
{
    lcStringAlloc sType;
    cIniLoader::ReadObjectType(rDescriptor, sType);
    cChallengeGolf* pRules = dynamic_cast<cChallengeGolf*>(rLoader.GetServerChallenge());
    // Tells apart the two reasons for null rules: no server challenge at all, or one of another
    // mode.
    const bool bBound = rLoader.GetServerChallenge() != nullptr;
    // The returns below that create nothing leave this 0.
    rResidentID = 0;
    if (sType.EqualsNoCase(lcStringAlloc::FromLiteral("ball")))
    {
        if (pRules == nullptr)
        {
            return; // the host's rules make the balls; a network client gets their orders
        }
        sGolfBall sBall;
        sBall.m_mStart = rComDatas.mPosition;
        sBall.m_sName.AssignText(rComDatas.m_sFileName.GetText());
        cIniLoader::ReadPhysicObject(&rDescriptor, sBall.m_sDatas);
        LC_ASSERT(sBall.m_sDatas.uOwner < k_TEAMS,
                  "Golf challenge : Invalid owner in ball descriptor");
        // Tested again after the assertion, so that a bad owner is dropped even if the assertion
        // lets execution go on. Owners 0 to 7 pass.
        if (sBall.m_sDatas.uOwner >= k_TEAMS)
        {
            return; // a ball nobody may push
        }
        pRules->AddBall(sBall);
        // The editor gets its ball at once, as it needs a resident ID for the object. The ball
        // must have been added first, because it is addressed as the last one: the third ball has
        // index 2.
        if (m_pEngines->m_eLauncher == E_LAUNCHER_EDITOR)
        {
            pRules->CreateBall(pRules->GetBalls().GetSize() - 1, 0);
            rResidentID = pRules->GetBalls()[pRules->GetBalls().GetSize() - 1].m_iObjID;
        }
        return;
    }
    // With a server challenge, only golf rules that have no hole yet accept one; a second hole
    // falls through to the base. Without a server challenge every hole is taken.
    const bool bHole = sType.EqualsNoCase(lcStringAlloc::FromLiteral("hole")) &&
                       (!bBound || (pRules != nullptr && pRules->GetHoleID() == 0));
    if (!bHole)
    {
        cClientChallenge::LoadObjects(rDescriptor, rComDatas, rResidentID, rLoader,
                                      ruLastTrackPart);
        return;
    }
    sGoalDatas sDatas;
    const uint32_t uID =
        LoadGoalBox(rDescriptor, rComDatas, cChallengeGolf::k_CREATION_ORIGIN, rLoader, sDatas);
    if (uID == 0)
    {
        return;
    }
    if (pRules != nullptr)
    {
        pRules->SetHole(uID);
    }
    rResidentID = uID;
}
