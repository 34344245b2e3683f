#pragma once
#include <cstdint>

#include "globals.h"           // ReportInvalidEnumGlobals for E_JOINT_TYPES
#include "lcarray.h"           // lcArray, held by value
#include "lgmatrix.h"          // lgMatrix, held by value in sPhysicObjectSettings
#include "scollisionrecords.h" // sPhysicObjectState, sJointSettings

class cEngines;
class cEngineODECollision;
struct dxWorld;
struct dxBody;
struct dxJoint;
struct dxJointGroup;
struct dContact;

class E_JOINT_TYPES : public cEnumValue<6, ReportInvalidEnumGlobals>
{
public:
    using cEnumValue::cEnumValue;
    enum
    {
        E_JOINT_TYPE_BALL = 0,
        E_JOINT_TYPE_HINGE,
        E_JOINT_TYPE_SLIDER,
        E_JOINT_TYPE_UNIVERSAL,
        E_JOINT_TYPE_HINGE2,
        E_JOINT_TYPE_FIXED,
        E_JOINT_TYPE_MAX
    };
};

// A rigid body for a collision object.
struct sPhysicObjectSettings
{
    float m_fMass = 1.0f; // total mass, > 0
    P3d m_fCenterOffset;  // the body's centre in the collision object's own axes
    lgMatrix m_mInertia;  // inertia tensor in the upper-left 3x3 (GetBoxInertia and kin)
    uint32_t m_uUnused = 0;
    uint32_t m_eAutoDisableMode = 0; // 0 none, 1 idle-based, 2 idle counted only in contact
    bool m_bWakeOnForce = false;
    bool m_bStableGroup = false;
};

struct sPhysicWorldSettings
{
    P3d m_fGravity;
    float m_fERP = 0.2f;
    float m_fCFM = 1e-5f;
};

// Motors: index 0 axis 1, index 1 axis 2.
struct sJointDynamicSettings
{
    float m_afVelocity[2] = {0.0f, 0.0f};
    float m_afMaxForce[2] = {0.0f, 0.0f};
};

// The game's rigid-body engine over the physics library: the world, the bodies of collision
// objects (the physic object of id N is the body of collision object N), joints by their own
// ids, and the group of the contact joints that one collision pass makes for the next step.
// Owned by the engines facade for one run; main thread only. Ids must exist where an
// operation asks for one.
class cEngineODEPhysics
{
public:
    cEngineODEPhysics() = default;
    virtual ~cEngineODEPhysics(); // reports "close before destroy" while initialised
    cEngineODEPhysics(const cEngineODEPhysics&) = delete;
    cEngineODEPhysics& operator=(const cEngineODEPhysics&) = delete;

    // Diagonal inertia tensors about the centre (upper-left 3x3), zero translation.
    static lgMatrix GetBoxInertia(const P3d& fSideLengths, float fMass);
    static lgMatrix GetSphereInertia(float fMass, float fRadius);
    static lgMatrix GetCapsuleInertia(float fMass, float fRadius, float fLength); // axis z
    static E_JOINT_TYPES DJointToEJoint(int32_t iLibraryJointType);

    // Borrowed pointers that outlive this engine.
    void Init(cEngines* pEngines, cEngineODECollision* pCollisionEngine);
    // Reports bodies and joints still present, frees the world and the library's shared state.
    void Close();

    void SetWorldSettings(const sPhysicWorldSettings& sSettings);
    // One step of every body and joint (seconds); the facade's physics tick.
    void StepWorld(double dStep);

    void AddPhysicObject(uint32_t uObjectID, const sPhysicObjectSettings& sSettings);
    void RemovePhysicObject(uint32_t uObjectID);
    void GetPhysicObjectState(uint32_t uObjectID, sPhysicObjectState& rState) const;
    void StopObject(uint32_t uObjectID);
    // Force in world axes at a point in body axes.
    void AddForceAtRelPos(uint32_t uObjectID, const P3d& fForce, const P3d& fPoint);
    void SetAutoDisable(uint32_t uObjectID, int32_t iUnused, bool bWakeOnForce,
                        bool bWakeByContact);
    bool HasPhysicObject(uint32_t uObjectID) const;
    bool GetCenterOffset(uint32_t uObjectID, P3d& rOffset) const; // false without a body
    dxBody* GetBody(uint32_t uObjectID) const;                    // null without a body

    // Joints; the id comes from the facade's object ids (0 when no joint was made) and goes
    // back there from the caller after DestroyJoint. uObjectID2 0: joined to the world.
    void CreateJoint(uint32_t& rJointID, uint32_t uObjectID1, uint32_t uObjectID2,
                     E_JOINT_TYPES eJointType);
    void SetJointSettings(uint32_t uJointID, const sJointSettings& sSettings);
    void SetJointLimits(uint32_t uJointID, float fLow, float fHigh);
    void GetJointSettings(uint32_t uJointID, sJointSettings& rSettings) const;
    float GetJointRelativeInfo(uint32_t uJointID) const; // angle or position; 0 when none
    void SetJointDynamicSettings(uint32_t uJointID, const sJointDynamicSettings& sSettings);
    void ClearJointLambda(uint32_t uJointID);
    void DestroyJoint(uint32_t uJointID);
    E_JOINT_TYPES GetJointType(uint32_t uJointID) const;
    // The library joint of the id for the facade's joint services; reported when missing.
    dxJoint* GetJoint(uint32_t uJointID) const { return FindJoint(uJointID, "Joint not found"); }

    // For the collision pass: a contact joint of this step between two bodies (either may be
    // null: the static world).
    void AddContactJoint(dxBody* pBody1, dxBody* pBody2, const dContact& rContact);
    void EmptyContactJoints();

private:
    struct sPhysicObject
    {
        uint32_t m_iObjID; // 0: free
        dxBody* m_pBody;   // owned
        P3d m_fCenterOffset;
    };
    struct sJointObject
    {
        uint32_t m_iObjID; // 0: free
        dxJoint* m_pJoint; // owned
    };

    const sPhysicObject* FindPhysicObject(uint32_t uObjectID, const char* pMessage) const;
    dxJoint* FindJoint(uint32_t uJointID, const char* pMessage) const;
    void SetBodyFlags(dxBody* pBody, const sPhysicObjectSettings& sSettings);
    void PlaceBody(uint32_t uObjectID, dxBody* pBody, const P3d& fOffset);

    bool m_bInit = false;
    cEngines* m_pEngines = nullptr;                    // borrowed
    cEngineODECollision* m_pCollisionEngine = nullptr; // borrowed
    dxWorld* m_pWorld = nullptr;                       // owned
    dxJointGroup* m_pContactGroup = nullptr;           // owned
    lcArray<sJointObject> m_asJointObjects;
    lcArray<sPhysicObject> m_asPhysicObjects;
};
