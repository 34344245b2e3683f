#pragma once
#include "opc_matrix3x3.h"
#include "opc_volumecache.h"
#include "opc_volumecollider.h"

namespace Opcode
{
class Matrix4x4;
class Model;

// Lists the triangles of a model that an oriented box touches. Node tests run in model
// space, where node boxes are axis-aligned; triangles are moved into box space.
class OBBCollider : public VolumeCollider
{
public:
    OBBCollider() = default;
    const char* ValidateSettings() override { return ValidateTemporalCoherence(mFlags); }

    // The box is in world space; pWorldB is not used. pWorldM carries model space into
    // world space (null: identity). False only for a missing model or mesh.
    bool Collide(OBBCache& cache, const OBB& box, const Model* pModel,
                 const Matrix4x4* pWorldB = nullptr, const Matrix4x4* pWorldM = nullptr);

protected:
    using VolumeCollider::InitQuery;
    // True when the query is already complete (one-triangle model).
    bool InitQuery(OBBCache& cache, const OBB& box, const Matrix4x4* pWorldM);

    // Node tests on a node's box (model space) and the triangle test; the walks of
    // VolumeCollider call them.
    bool NodeOverlap(const Point& c, const Point& e) { return BoxBoxOverlap(c, e); }
    bool NodeInside(const Point& c, const Point& e) const { return ContainsBox(c, e); }
    bool BoxBoxOverlap(const Point& c, const Point& e);
    bool ContainsBox(const Point& c, const Point& e) const;
    void TestPrimitive(udword uTriangle, udword uFlag);
    bool TriBoxOverlap();
    friend class VolumeCollider;

    Matrix3x3 mAR;
    Matrix3x3 mRModelToBox;
    Matrix3x3 mRBoxToModel;
    Point mTModelToBox;
    Point mTBoxToModel;
    Point mBoxExtents;
    Point mContainMax;
    Point mContainMin;
    float mBoxRadiusOnModelAxes[3] = {};
    float mBoxRadiusOnEdgeAxes[9] = {};
    Point mLeafVerts[3];
    bool mFullBoxBoxTest = true;

private:
    void PrecomputeAxes();
};
} // namespace Opcode
