#pragma once
#include "opc_collider.h"
#include "opc_collisionfaces.h"
#include "opc_optimizednodes.h"
#include "opc_ray.h"

namespace Opcode
{
class Matrix4x4;
class Model;

// Lists the triangles of a model that a ray (or, with a finite maximum distance, a segment)
// stabs, with distance and barycentric position. Faces come in traversal order.
class RayCollider : public Collider
{
public:
    RayCollider() = default;
    const char* ValidateSettings() override;

    // pWorld carries model space into world space (null: identity). False, with the previous
    // results kept, for a missing model or mesh.
    bool Collide(const Ray& worldRay, const Model* pModel, const Matrix4x4* pWorld = nullptr);

    // MAX_FLOAT selects the unbounded ray; anything else a segment of that many direction
    // lengths. A hit exactly at the bound is not taken.
    void SetMaxDist(float f) { mMaxDist = f; }
    void SetClosestHit(bool b) { mClosestHit = b; }
    void SetCulling(bool b) { mCulling = b; }
    // Borrowed; null leaves only the Contact flag.
    void SetDestination(CollisionFaces* pFaces) { mStabbedFaces = pFaces; }

    // Moller-Trumbore; on a hit the distance and barycentrics are left in the stabbed face.
    bool RayTriOverlap(const Point& vert0, const Point& vert1, const Point& vert2);

protected:
    using Collider::InitQuery;
    bool InitQuery(const Ray& worldRay, const Matrix4x4* pWorld);

    bool SegmentAABBOverlap(const Point& c, const Point& e) const;
    bool RayAABBOverlap(const Point& c, const Point& e) const;
    void TestSegmentPrimitive(udword uTriangle);
    void TestRayPrimitive(udword uTriangle);
    void RecordHit(udword uTriangle);

    // The eight stabbing walks: a segment or a ray, in each node form.
    template <bool bSegment, class Node> void StabLeafForm(const Node* pNode);
    template <bool bSegment, class Node> void StabNoLeafForm(const Node* pNode);
    template <bool bSegment> void StabTree();

    Point mOrigin;
    Point mDir;
    Point mFDir;
    Point mSegmentHalf;
    Point mSegmentMid;
    // The segment's values as the four-lane node test reads them (lane 3 zero): the middle,
    // mFDir, mSegmentHalf turned to y z x and to z x y, mFDir turned the same ways.
    alignas(16) float mSegmentLanes[6][4] = {};
    CollisionFace mStabbedFace = {};
    CollisionFaces* mStabbedFaces = nullptr; // borrowed destination
    Point mCenterCoeff;
    Point mExtentsCoeff;
    float mMaxDist = MAX_FLOAT;
    bool mClosestHit = false;
    bool mCulling = true;

private:
    void GetNodeBox(const AABBCollisionNode* p, Point& c, Point& e) const;
    void GetNodeBox(const AABBNoLeafNode* p, Point& c, Point& e) const;
    void GetNodeBox(const AABBQuantizedNode* p, Point& c, Point& e) const;
    void GetNodeBox(const AABBQuantizedNoLeafNode* p, Point& c, Point& e) const;
    template <bool bSegment> bool NodeOverlap(const Point& c, const Point& e) const;
    template <bool bSegment, class Node> bool NodeOverlap(const Node* p) const;
    bool SegmentNodeOverlap(const AABBNoLeafNode* p) const;
    template <bool bSegment> void TestPrimitive(udword uTriangle);
};
} // namespace Opcode
