#pragma once
#include "cclientchallenge.h" // cClientChallenge, the base

// The client side of the clean-up: creates the level's loose objects (primitives and
// breakables of the challenge's creation origin, handed to the server's rules on the host),
// pushes an object a car drives into with its nose, and keeps per object and per broken piece
// the last team to touch it (its owner), which the rules credit when it leaves the area. An
// owner is passed on between touching objects and lost when the object comes to rest. Main
// thread only.
class cClientChallengeCleanArea : public cClientChallenge
{
public:
    static constexpr int32_t k_CREATION_ORIGIN = 5;
    static constexpr uint32_t k_REPORT_CONTACTS = 2;
    static constexpr float k_PUSH_MAX_SPEED = 8.0f;  // a faster object is not pushed
    static constexpr float k_REST_SPEED = 0.01f;     // an object this slow loses its owner
    static constexpr float k_PUSH_FACTOR = 200.0f;   // per squared car speed; pieces half
    static constexpr float k_PUSH_MAX = 200000.0f;

    ~cClientChallengeCleanArea() override;
    void Close() override;
    void ProcessOrder(const sOrder* pOrder) override;
    void PostUpdate(bool bHold) override;
    void LoadObjects(lcIni& rDescriptor, sComDatas& rComDatas, uint32_t& rResidentID,
                     cClientChallengeLoader& rLoader, uint32_t& ruLastTrackPart) override;
    void RegisterCollisionCallbacks() override;

    const lcArray<uint32_t>& GetPrimitives() const { return m_auPrimitives; }
    const lcArray<uint32_t>& GetBreakables() const { return m_auBreakables; }

private:
    friend struct cClientChallengeCleanAreaCallbacks;

    bool OnCarPrimitive(uint32_t uCar, uint32_t uPrimitive, const sCollisionReport* pReport);
    bool OnCarBreakable(uint32_t uCar, uint32_t uBreakable, const sCollisionReport* pReport);
    // A car against a whole object (uBody its body): the nose pushes it when slow and in front,
    // a local driver's push marks it locally driven, a roof or shield contact gives it the team.
    void OnCarWholeObject(uint32_t uCar, const cResidentCar* pCar, uint32_t uObject,
                          uint32_t uBody, const sCollisionReport* pReport);
    bool OnRocketPrimitive(uint32_t uRocket, uint32_t uPrimitive, const sCollisionReport* pReport);
    bool OnRocketBreakable(uint32_t uRocket, uint32_t uBreakable, const sCollisionReport* pReport);
    int32_t LauncherTeam(uint32_t uRocket) const; // the team of the rocket's player; 8 none
    // Owner spreading between two of the challenge's objects (primitive or breakable).
    bool OnObjectObject(uint32_t uA, uint32_t uB, const sCollisionReport* pReport);
    bool IsOwn(uint32_t uID) const;
    float SpeedOf(uint32_t uBodyID) const;
    // The car's nose push: its horizontal forward axis times min(factor x speed², max).
    P3d NosePush(const cResidentCar* pCar, float fFactor) const;

    lcArray<uint32_t> m_auPrimitives;
    lcArray<uint32_t> m_auBreakables;
};
