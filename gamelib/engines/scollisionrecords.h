#pragma once
#include <cfloat>
#include <cstdint>

#include "globals.h"  // E_COLLISION_TYPES, held by value
#include "lcarray.h"  // lcArray, held by value in the report
#include "lgmatrix.h" // lgMatrix, held by value in the states
#include "p3d.h"

// Records that the collision engine, the physics engine and their callers (world objects, cars,
// challenges) exchange. Ids are the engines facade's object ids; 0 means none.

// Bits of sCollisionObjectSettings::m_uReportFlags: what the collision pass records for a pair.
enum : uint32_t
{
    k_REPORT_PAIR = 1,      // the pair, as soon as the boxes overlap, without contacts
    k_REPORT_CONTACTS = 2,  // compute the contacts and report the pair when there are some
    k_REPORT_TRIANGLES = 4, // the triangles the mesh side touched
    k_REPORT_POINTS = 8     // every contact's position and normal
};

// How an object takes part in collisions; given at creation, changed by SetObjectSettings.
struct sCollisionObjectSettings
{
    static constexpr uint32_t k_MAX_CONTACTS = 16;

    E_COLLISION_TYPES m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_NONE;
    uint32_t m_uReportFlags = 0;  // k_REPORT_ bits
    uint32_t m_uCategoryBits = 0; // low 24 bits also choose the contact setter
    uint32_t m_uCollideBits = 0;
    uint32_t m_uReportBits = 0; // categories of the other object that make a report
    float m_fFriction = 0.0f;
    float m_fSlipPercent = 0.0f;      // wheel grip loss, percent per unit of speed
    float m_fUnused = 0.0f;           // not read by the engines
    float m_fSlipFactor = 0.0f;       // wheel side slip per unit of speed
    float m_fBounce = 0.0f;           // 0 or less: no bounce
    float m_fSecondBounce = -FLT_MAX; // used while the vertical speed exceeds 0.5; < 0: none
    float m_fSoftERP = -FLT_MAX;      // < 0: not soft
    float m_fSoftCFM = -FLT_MAX;
    bool m_bStatic = false;      // geoms live in the static space
    uint32_t m_uMaxContacts = 8; // per geom pair, 1 to k_MAX_CONTACTS
};

enum E_COLLISION_SPACE_TYPES : uint32_t
{
    E_COLLISION_SPACE_TYPE_SIMPLE = 0,
    E_COLLISION_SPACE_TYPE_HASH,
    E_COLLISION_SPACE_TYPE_QUADTREE,
    E_COLLISION_SPACE_TYPE_OCTREE,
    E_COLLISION_SPACE_TYPE_MAX
};

// Callers zero-initialise it; all zero is a simple, non-static space without internal collision.
struct sCollisionSpaceSettings
{
    uint32_t m_eSpaceType = E_COLLISION_SPACE_TYPE_SIMPLE; // E_COLLISION_SPACE_TYPES
    bool m_bInternalCollide = false;
    bool m_bStatic = false;
    int32_t m_iMinHashLevel = 0; // hash spaces: cell sizes 2^min .. 2^max
    int32_t m_iMaxHashLevel = 0;
    P3d m_fTreeRootDownPoint; // tree spaces: opposite corners of the root cell
    P3d m_fTreeRootUpPoint;
    uint32_t m_uTreeDepth = 0;
};

// Velocities in world axes (units per second, radians per second) and the world matrix.
struct sPhysicObjectState
{
    P3d m_vLinearVelocity;
    P3d m_vAngularVelocity;
    lgMatrix m_mMatrix;
};

// Joint geometry (world anchor and axes) and per-axis limits: index 0 axis 1, index 1 axis 2.
struct sJointSettings
{
    P3d m_fAnchor;
    P3d m_fAxis1;
    P3d m_fAxis2;
    float m_afLowStop[2] = {-FLT_MAX, -FLT_MAX};
    float m_afHighStop[2] = {FLT_MAX, FLT_MAX};
    float m_afFudgeFactor[2] = {0.0f, 0.0f};
    float m_afBounce[2] = {1.0f, 1.0f};
    float m_afCFM[2] = {1e-5f, 1e-5f};
    float m_afStopERP[2] = {1.0f, 1.0f};
    float m_afStopCFM[2] = {1e-5f, 1e-5f};
    float m_afSuspensionERP[2] = {0.25f, 0.25f};
    float m_afSuspensionCFM[2] = {0.004f, 0.004f};
};

// One contact of a reported pair, world coordinates; the normal as the library gives it.
struct sContactPoint
{
    P3d m_vPosition;
    P3d m_vNormal;
};

// A touched mesh triangle in world coordinates and its normal turned by the mesh's matrix.
struct sContactTriangle
{
    P3d m_avVertices[3];
    P3d m_vNormal;
};

// One reported geom pair of the last collision pass. Readers skip a record whose first or
// second id is 0 (the object was destroyed or disabled during the step).
struct sCollisionReport
{
    uint32_t m_uFlags = 0; // union of both objects' report flags
    uint32_t m_uFirstObjectID = 0;
    uint32_t m_uSecondObjectID = 0;
    lcArray<sContactPoint> m_asContactPoints; // with k_REPORT_POINTS
    uint32_t m_uMeshObjectID = 0;             // object whose touched triangles follow; 0 none
    lcArray<sContactTriangle> m_asTriangles;  // with k_REPORT_TRIANGLES
};
