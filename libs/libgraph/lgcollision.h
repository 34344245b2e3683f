#pragma once
#include <cstdint>

struct P3d;

// What a receiver of projected triangles offers the collision services: its caster (whose own
// triangles it never receives) and room for the triangles' vertices.
class lgShadowReceiver
{
public:
    virtual ~lgShadowReceiver() = default;
    virtual uint32_t GetCasterID() const = 0; // world-object id of the caster
    // Room for uCount more vertices; false when the vertex set cannot grow (nothing is added).
    virtual bool ReserveVertices(uint32_t uCount) = 0;
    // One triangle in world coordinates with its normal.
    virtual void AddReceiverTriangle(const P3d* pVertices, const P3d& rNormal) = 0;
};

// Collision queries in ids for the graphics side: box colliders placed in the collision world,
// bounding spheres, and the mesh triangles a box touched in the last collision pass. The game
// implements it; the graphics side never sees the collision engine. Main thread only.
class lgCollision
{
public:
    virtual ~lgCollision() = default;
    // A unit box collider; rID receives its object id (kept by the caller).
    virtual void CreateBoxCollider(uint32_t& rID, bool bShowDebug) = 0;
    // The box starts at the position and extends along the direction by lengths.z.
    virtual void UpdateBoxCollider(const P3d& rPosition, const P3d& rDirection, const P3d& rLengths,
                                   uint32_t uID, bool bShowDebug) = 0;
    virtual void DestroyCollider(uint32_t& rID, bool bShowDebug) = 0; // rID becomes 0
    // A switched-off box takes no part in the collision passes and collects no triangles.
    virtual void EnableCollider(uint32_t uID, bool bOn) = 0;
    virtual void GetBoundingSphere(uint32_t uID, P3d& rCenter, float& rRadius) = 0;
    // The triangles of the meshes the box touched in the last pass, the caster's excepted.
    virtual void CollectReceiverTriangles(uint32_t uID, lgShadowReceiver& rShadow) = 0;
};
