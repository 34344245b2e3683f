#pragma once
#include <cstdint>

#include "cresidentobject.h" // cResidentObject, the base

struct sComDatas;
struct sJointPrimitiveDatas;

struct sResidentJoint
{
    uint32_t m_uJointID; // 0: none
    P3d m_vAxis;         // first axis, in the resident's own axes
    P3d m_vAnchor;       // in the resident's own axes
};

// A rigid body tied to the static world by up to two joints, so that it swings, turns or slides
// about anchors given in the level; the joints are re-anchored whenever it is placed with the
// reset flag, and it can play the wooden-ramp sound when it starts moving from rest.
class cResidentJointPrimitive : public cResidentObject
{
public:
    static constexpr int32_t k_NO_JOINT = 6; // E_JOINT_TYPE_MAX
    static constexpr int32_t k_SOUND_WOODRAMP = 1;

    ~cResidentJointPrimitive() override; // "close before destroy"
    void Init(cWorldControllers* pWorldControllers, const sComDatas& rComDatas,
              const sJointPrimitiveDatas& rDatas);
    void Close() override;
    void ProcessOrder(const sOrder* pOrder) override;
    uint32_t GetMainObjectID() const override;
    void GetPhysicState(sPhysicObjectState* pStates) override;
    bool IsPhysicEnabled() const override;
    void SetPhysicState(const sStampedFrame& rFrame) override;

    // Places the resident; with bReset the joints are re-anchored and the body stopped.
    void SetMatrix(const lgMatrix& rMatrix, bool bReset);
    void UpdateFromBody(); // the frame update after the physics step
    uint32_t GetPhysicObjectID() const;
    uint32_t GetJointCount() const { return m_aJoints.GetSize(); }
    uint32_t GetJointID(uint32_t uIndex) const { return m_aJoints[uIndex].m_uJointID; }
    bool IsReceiveForce() const { return m_bReceiveForce; }

private:
    bool HasBody() const; // false without mesh or of an unsupported kind
    void CreateJoints(const sJointPrimitiveDatas& rDatas);

    bool m_bInit = false;
    lgMatrix m_mPhysicToResident;
    lgMatrix m_mSavedDisplayMatrix;
    cAtomicObject* m_pMeshAtomic = nullptr;   // owned through the atomic list
    cAtomicObject* m_pPhysicAtomic = nullptr; // the same atomic as the mesh for kind NONE
    P3d m_vGravityCenter = P3d(0, 0, 0);
    bool m_bPhysicEnabledAtStart = false;
    float m_fAirFriction = 0.0f;
    lcArray<sResidentJoint> m_aJoints; // joint 1 before joint 2
    int32_t m_iJointSoundEvent = 0;
    bool m_bJointSoundReady = false;
    bool m_bReceiveForce = false;
};
