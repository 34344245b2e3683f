#pragma once
#include <cstdint>

#include "globals.h"  // E_COLLISION_TYPES, E_PRIMITIVES, P3d, held by value
#include "lcarray.h"  // lcArray, held by value
#include "lgmatrix.h" // lgMatrix, held by value

class cEngines;
struct sLensFlareDatas;

// The callers' settings of a collision object; the constructor gives the defaults.
struct sCollisionObjectSettings
{
    sCollisionObjectSettings();

    E_COLLISION_TYPES m_eCollisionType;
    uint32_t m_uReportFlags; // 1 pair, 2 contacts, 4 touched triangles, 8 contact points
    uint32_t m_uCategoryBits;
    uint32_t m_uCollideBits;
    uint32_t m_uReportBits;
    float m_fFriction;
    float m_fSlipPercent;
    float m_fUnused;
    float m_fSlipFactor;
    float m_fBounce;
    float m_fSecondBounce; // negative: none
    float m_fSoftERP;      // negative: not soft
    float m_fSoftCFM;
    bool m_bStatic;
    uint32_t m_uMaxContacts;
};

// The state of a rigid body: velocities and world matrix.
struct sPhysicObjectState
{
    P3d m_vLinearVelocity = P3d(0.0f, 0.0f, 0.0f);
    P3d m_vAngularVelocity = P3d(0.0f, 0.0f, 0.0f);
    lgMatrix m_mMatrix;
};

struct sContactPoint
{
    P3d m_vPosition; // world
    P3d m_vNormal;   // world
};

// One reported pair of the last collision pass; an id becomes 0 when its object is destroyed
// or disabled before the next pass.
struct sCollisionReport
{
    uint32_t m_uFlags;
    uint32_t m_uFirstObjectID;
    uint32_t m_uSecondObjectID;
    lcArray<sContactPoint> m_asContactPoints;
};

// The game's collision engine: collision objects by engine object id and the report list of
// the last pass. Owned by the engines facade. Main thread only.
class cEngineODECollision
{
public:
    virtual ~cEngineODECollision(); // "close before destroy"
    void Init(cEngines* pEngines);
    void Close();

    void CreateRay(uint32_t uID, const sCollisionObjectSettings& rSettings, bool bFirst,
                   bool bSecond, bool bThird, float fLength);
    void CreatePlane(uint32_t uID, const sCollisionObjectSettings& rSettings);
    void CreateBox(uint32_t uID, const sCollisionObjectSettings& rSettings, const P3d& rLengths);
    void CreateSphere(uint32_t uID, const sCollisionObjectSettings& rSettings, float fRadius);
    void CreateCapsule(uint32_t uID, const sCollisionObjectSettings& rSettings, float fRadius,
                       float fLength);
    void CreateCylinder(uint32_t uID, const sCollisionObjectSettings& rSettings, float fRadius,
                        float fLength);
    // Also loads the graph object (bShown: drawn).
    void CreateMesh(uint32_t uID, const sCollisionObjectSettings& rSettings, const char* pFile,
                    const char* pObject, bool bShown);
    void CreateDummy(uint32_t uID);
    void CreateDummyWithObject(uint32_t uID);
    void CreateDummyWithNamedObject(uint32_t uID, const sLensFlareDatas& rLensFlare);
    void DestroyObject(uint32_t uID);

    void SetObjectMatrix(uint32_t uID, const lgMatrix& rMatrix);
    void GetObjectMatrix(uint32_t uID, lgMatrix& rOut) const;
    E_PRIMITIVES GetObjectType(uint32_t uID) const; // NONE for an id without object
    bool HasObject(uint32_t uID) const;
    void GetBoundingSphere(uint32_t uID, P3d& rCentre, float& rRadius) const;
    const sCollisionObjectSettings& GetCollisionObjectSettings(uint32_t uID) const;
    void SetObjectSettings(uint32_t uID, const sCollisionObjectSettings& rSettings);
    void SetStatic(uint32_t uID, bool bStatic);
    // Disabling also drops the object's pending reports (their ids become 0).
    void EnableObject(uint32_t uID, bool bEnabled);
    bool IsObjectEnabled(uint32_t uID) const;
    void SetRayLength(uint32_t uID, float fLength);
    float GetRayLength(uint32_t uID) const;

    // One collision pass of the world: empties the report list first.
    void ComputeCollisions();
    // The reports of the last pass, read in place between two passes.
    lcArray<sCollisionReport>& GetCollisionReports() { return m_asReports; }
    const lcArray<sCollisionReport>& GetCollisionReports() const { return m_asReports; }

private:
    struct sCollisionObject
    {
        uint32_t m_uObjID;
        uint32_t m_ePrimitive;
        sCollisionObjectSettings m_sSettings;
        lgMatrix m_mMatrix;
        P3d m_vSphereCentre;
        float m_fSphereRadius;
        float m_fRayLength;
        bool m_bEnabled;
    };
    sCollisionObject* Create(uint32_t uID, const sCollisionObjectSettings& rSettings,
                             uint32_t ePrimitive, float fRadius);
    sCollisionObject* Find(uint32_t uID);
    const sCollisionObject* Find(uint32_t uID) const;
    void ClearReports();

    bool m_bInit = false;
    cEngines* m_pEngines = nullptr;                 // borrowed
    lcArray<sCollisionObject> m_asCollisionObjects; // by object id; id 0 marks a free record
    lcArray<sCollisionReport> m_asReports;          // owned, with their point lists
};
