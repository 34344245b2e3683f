#pragma once
#include <cstdint>

#include "cresidentcarbonus.h" // cResidentCarBonus, the base

// One loose object of an obstacle: its mesh and collision atoms (owned by the atom list).
struct sObstacleObject
{
    cAtomicObject* m_pMesh = nullptr;
    cAtomicObject* m_pCollision = nullptr;
    lgMatrix m_mCollisionLocal; // the collision atom's local matrix after creation
    lgMatrix m_mMeshOffset;     // applied before the collision atom's local matrix
};

// The obstacle: a row of "NumObjects" solid bodies dropped behind the launcher and pushed
// backwards, then left to the physics simulation. The only bonus whose parts move by physics:
// it answers the physic-state hooks and takes its network state in order 115. When it dies its
// objects stop colliding and sink out of sight for one second.
class cResidentCarBonusObstacle : public cResidentCarBonus
{
public:
    static constexpr uint32_t k_MAX_OBJECTS = 5; // the states of one stamped frame

    ~cResidentCarBonusObstacle() override; // "close before destroy"
    void Init(cWorldControllers* pWorldControllers, cResidentController* pResidents,
              uint32_t uLauncherID, int32_t ePlayer);
    void Close() override;
    int32_t GetBonusType() const override { return 6; }
    void GetPhysicState(sPhysicObjectState* pStates) override;
    void SetPhysicState(const sStampedFrame& rFrame) override;
    bool IsPhysicEnabled() const override;

    uint32_t GetObjectCount() const { return m_asObjects.GetSize(); }
    uint32_t GetCollisionID(uint32_t uIndex) const;

private:
    void PreStep() override;     // the display matrix kept, the step's placement shown
    void PostPhysics() override; // air friction
    void DyingStep() override;
    void EndStep() override;     // the objects' placements, then the network history
    bool ProcessOwnOrder(const sOrder* pOrder) override; // 115: the network state
    // False, reported, for a primitive the obstacle cannot build.
    bool AddObject(uint32_t uIndex, const cResident& rLauncher);
    void UpdateObjects();

    bool m_bObstacleInit = false;
    lgMatrix m_mPreviousDisplay;
    double m_tDyingStart = k_LOWEST_TIME; // engine seconds
    lcArray<sObstacleObject> m_asObjects;
};
