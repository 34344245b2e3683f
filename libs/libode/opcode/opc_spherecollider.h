#pragma once
#include "opc_sphere.h"
#include "opc_volumecache.h"
#include "opc_volumecollider.h"

namespace Opcode
{
class Matrix4x4;
class Model;

// Lists the triangles of a model that a sphere touches; everything runs in model space,
// where the centre is moved once per query.
class SphereCollider : public VolumeCollider
{
public:
    SphereCollider() = default;
    const char* ValidateSettings() override { return nullptr; }

    // The sphere is in world space; pWorldS is not used. pWorldM carries model space into
    // world space (null: identity). False only for a missing model or mesh.
    bool Collide(SphereCache& cache, const Sphere& sphere, const Model* pModel,
                 const Matrix4x4* pWorldS = nullptr, const Matrix4x4* pWorldM = nullptr);

    // Squared distance from the centre to the triangle below the squared radius (strict);
    // a vertex within the radius (inclusive) settles it first.
    bool SphereTriOverlap(const Point& v0, const Point& v1, const Point& v2);

protected:
    using VolumeCollider::InitQuery;
    bool InitQuery(SphereCache& cache, const Sphere& sphere, const Matrix4x4* pWorldM);

    bool NodeOverlap(const Point& c, const Point& e) { return SphereBoxOverlap(c, e); }
    bool NodeInside(const Point& c, const Point& e) const { return ContainsBox(c, e); }
    bool SphereBoxOverlap(const Point& c, const Point& e);
    bool ContainsBox(const Point& c, const Point& e) const;
    void TestPrimitive(udword uTriangle, udword uFlag);
    friend class VolumeCollider;

    Point mCenter;        // model space, current query
    float mRadius2 = 0.0f;
};
} // namespace Opcode
