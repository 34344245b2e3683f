/*
 * Sets up car-ball on a client: it creates the ball and the goals from the level's descriptors,
 * tells the server's rules about them when those run here, and gives car hits and goals their
 * sounds. Contacts between cars and primitives come through the collision table to OnBallHit,
 * which leaves the judging to the shared CheckBallHit. Descriptors it does not take fall through
 * to the base loader.
 */
#include "cclientchallengecarball.h"

#include "cchallengecarball.h"
#include "cclientchallengeloader.h"
#include "cclientsim.h"
#include "ciniloaderdescriptors.h"
#include "csoundeventmanager.h"
#include "lcglobals.h"
#include "sorder.h"
#include "lcini.h"
#include "lcstring.h"
#include "screationorders.h"
#include "sdescriptordatas.h"

namespace
{
// Has static lifetime, which RegisterModeSounds needs because it keeps the address.
constexpr uint32_t k_aCARBALL_SOUNDS[] = {E_SOUND_EVENT_FOOT_CAR_BALL, E_SOUND_EVENT_FOOT_POINT};
constexpr uint32_t k_CARBALL_SOUNDS = sizeof(k_aCARBALL_SOUNDS) / sizeof(k_aCARBALL_SOUNDS[0]);
} // namespace

struct cClientChallengeCarBallCallbacks
{
    static bool BallHit(uint32_t uCar, uint32_t uBall, const sCollisionReport* pReport,
                        cCollisionDispatcher* pSelf)
    {
        return static_cast<cClientChallengeCarBall*>(pSelf)->OnBallHit(uCar, uBall, pReport);
    }
};

// The base comes first because registering the sounds applies orders straight away through what it
// has set up.
void cClientChallengeCarBall::Init(cWorldAccess* pWorldAccess, cEngines* pEngines,
                                   cClientSim* pClientSim)
{
    cClientChallenge::Init(pWorldAccess, pEngines, pClientSim);
    RegisterModeSounds(k_aCARBALL_SOUNDS, k_CARBALL_SOUNDS);
}

void cClientChallengeCarBall::RegisterCollisionCallbacks()
{
    cClientChallenge::RegisterCollisionCallbacks();
    m_aCallbacks[E_RESIDENT_CAR][E_RESIDENT_PRIMITIVE] = {
        &cClientChallengeCarBallCallbacks::BallHit, false};
    m_aCallbacks[E_RESIDENT_PRIMITIVE][E_RESIDENT_CAR] = {
        &cClientChallengeCarBallCallbacks::BallHit, true};
}

// A contact taken by the shield counts as handled but makes no ball sound, and a miss returns
// false. A real hit returns true even while the player's cool-down keeps it silent.
bool cClientChallengeCarBall::OnBallHit(uint32_t uCar, uint32_t uBall,
                                        const sCollisionReport* pReport)
{
    const int32_t iHit = CheckBallHit(uCar, uBall, pReport);
    if (iHit != k_BALL_HIT)
    {
        return iHit == k_BALL_HIT_TAKEN;
    }
    PlayBallHitSound(PlayerOfCar(uCar), E_SOUND_EVENT_FOOT_CAR_BALL, uCar, uBall);
    return true;
}

// Goals are heard by everybody; the other validations only by the players shown here.
void cClientChallengeCarBall::OnValidation(const sOrder* pValidation)
{
    VoiceValidation(pValidation, E_SOUND_EVENT_FOOT_POINT, E_SOUND_EVENT_FOOT_POINT, true);
}

void cClientChallengeCarBall::LoadObjects(lcIni& rDescriptor, sComDatas& rComDatas,
                                          uint32_t& rResidentID, cClientChallengeLoader& rLoader,
                                          uint32_t& ruLastTrackPart)
{
    lcStringAlloc sType;
    cIniLoader::ReadObjectType(rDescriptor, sType);
    cChallengeCarBall* pRules = dynamic_cast<cChallengeCarBall*>(rLoader.GetServerChallenge());
    // Tells a client without server rules, which creates whatever it reads, from one whose server
    // challenge is of another kind. pRules is null in both cases.
    const bool bBound = rLoader.GetServerChallenge() != nullptr;
    // With rules present only the first ball is taken: once they hold a ball id other than 0, a
    // further one goes to the base.
    const bool bBall = sType.EqualsNoCase(lcStringAlloc::FromLiteral("ball")) &&
                       (!bBound || (pRules != nullptr && pRules->GetBall().m_iObjID == 0));
    const bool bGoal = sType.EqualsNoCase(lcStringAlloc::FromLiteral("goal")) &&
                       (!bBound || pRules != nullptr);
    // Cleared up front so that the early returns below report that nothing was created.
    rResidentID = 0;
    if (bBall)
    {
        const uint32_t uID = rLoader.NewResidentID();
        sPhysicObjectDatas sDatas;
        cIniLoader::ReadPhysicObject(&rDescriptor, sDatas);
        sOrderPrimitiveCreate* pOrder = NewCreationOrder<sOrderPrimitiveCreate>();
        if (pOrder == nullptr)
        {
            return;
        }
        pOrder->Init(uID, rComDatas.m_sFileName, rComDatas.mPosition, sDatas);
        // Despite their names these two fields carry the contact reporting and the creation
        // origin. CheckBallHit turns away a ball whose creation tag is not the challenge's own.
        pOrder->m_iZero = k_REPORT_CONTACTS;
        pOrder->m_iZero2 = k_CREATION_ORIGIN;
        rLoader.SendOrder(pOrder);
        if (pRules != nullptr)
        {
            pRules->SetBall(uID, rComDatas.mPosition);
        }
        rResidentID = uID;
        return;
    }
    if (bGoal)
    {
        sGoalDatas sDatas;
        const uint32_t uID =
            LoadGoalBox(rDescriptor, rComDatas, k_CREATION_ORIGIN, rLoader, sDatas);
        // A goal that could not be made ends here with id 0; it is neither added to the rules nor
        // offered to the base.
        if (uID == 0)
        {
            return;
        }
        if (pRules != nullptr)
        {
            pRules->AddGoal(uID, sDatas.m_uOwner);
        }
        rResidentID = uID;
        return;
    }
    cClientChallenge::LoadObjects(rDescriptor, rComDatas, rResidentID, rLoader, ruLastTrackPart);
}
