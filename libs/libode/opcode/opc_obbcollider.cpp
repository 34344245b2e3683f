/*
 * Finds the model triangles that an oriented box touches. Collide binds the model, InitQuery
 * derives the transforms between box and model space in both directions, and PrecomputeAxes
 * prepares the terms that stay constant over the query. The inherited walk then runs the node and
 * triangle tests, and touched triangles go into the caller's cache. A one-triangle model is
 * finished inside InitQuery, without a walk.
 */
#include "opc_obbcollider.h"

#include <cstring>

#include "lcmaths.h"
#include "opc_matrix4x4.h"
#include "opc_meshinterface.h"
#include "opc_model.h"
#include "opc_triboxoverlap.h"

namespace Opcode
{
namespace
{
// |t| > r on the bit patterns: for r >= 0 the float comparison; a negative r never separates.
bool SeparatedBits(float t, float r)
{
    udword uT, uR;
    std::memcpy(&uT, &t, sizeof(uT));
    std::memcpy(&uR, &r, sizeof(uR));
    // Masking the sign gives |t|, and non-negative floats sort like their bit patterns. For t = -3
    // and r = 2 this compares 0x40400000 with 0x40000000: separated. A negative r keeps its top
    // bit and so exceeds every masked t.
    return (uT & 0x7FFFFFFF) > uR;
}
} // namespace

bool OBBCollider::Collide(OBBCache& cache, const OBB& box, const Model* pModel, const Matrix4x4*,
                          const Matrix4x4* pWorldM)
{
    if (!Setup(pModel))
        return false;
    if (InitQuery(cache, box, pWorldM))
        return true;
    WalkModelTree(*this);
    return true;
}

bool OBBCollider::InitQuery(OBBCache& cache, const OBB& box, const Matrix4x4* pWorldM)
{
    VolumeCollider::InitQuery();
    mBoxExtents = box.mExtents;

    Matrix4x4 worldB;
    box.ToMatrix(worldB);
    worldB.SetTrans(box.mCenter);
    Matrix4x4 worldToBox;
    InvertPRMatrix(worldToBox, worldB);

    Matrix4x4 modelToBox = worldToBox;
    Matrix4x4 boxToModel = worldB;
    if (pWorldM)
    {
        Matrix4x4 worldToModel;
        InvertPRMatrix(worldToModel, *pWorldM);
        // The left factor applies first: model to world, then world to box.
        modelToBox = *pWorldM * worldToBox;
        boxToModel = worldB * worldToModel;
    }
    modelToBox.GetRotation(mRModelToBox);
    mTModelToBox = modelToBox.GetTrans();
    boxToModel.GetRotation(mRBoxToModel);
    mTBoxToModel = boxToModel.GetTrans();

    mTouchedPrimitives = &cache.TouchedPrimitives;
    if (mCurrentModel->HasSingleNode())
    {
        if (!SkipPrimitiveTests())
        {
            mTouchedPrimitives->Reset();
            TestPrimitive(0, Contact);
        }
        return true;
    }
    mTouchedPrimitives->Reset();
    // Must come last, as it reads the extents and both transforms set above.
    PrecomputeAxes();
    return false;
}

void OBBCollider::PrecomputeAxes()
{
    const Point& E = mBoxExtents;
    const Point& T = mTModelToBox;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            mAR.m[i][j] = lcMaths::fAbs(mRBoxToModel.m[i][j]) + 1e-6f;
    const float(*A)[3] = mAR.m;

    // The translation is folded into the limits, so ContainsBox need only rotate a node's centre.
    // With E.x = 5 and T.x = 2 the limits are 3 and -7.
    mContainMax = Point(E.x - T.x, E.y - T.y, E.z - T.z);
    mContainMin = Point(-E.x - T.x, -E.y - T.y, -E.z - T.z);
    for (int j = 0; j < 3; ++j)
        mBoxRadiusOnModelAxes[j] = E.x * A[0][j] + E.y * A[1][j] + E.z * A[2][j];
    for (int j = 0; j < 3; ++j)
    {
        // Slot 3 * j + i belongs to the cross product of model axis j and box axis i, the order in
        // which BoxBoxOverlap reads them.
        mBoxRadiusOnEdgeAxes[3 * j + 0] = E.y * A[2][j] + E.z * A[1][j];
        mBoxRadiusOnEdgeAxes[3 * j + 1] = E.x * A[2][j] + E.z * A[0][j];
        mBoxRadiusOnEdgeAxes[3 * j + 2] = E.x * A[1][j] + E.y * A[0][j];
    }
}

bool OBBCollider::BoxBoxOverlap(const Point& c, const Point& e)
{
    ++mNbVolumeBVTests;
    // From the node's centre to the box's centre, in model space.
    const Point T = mTBoxToModel - c;
    const float(*R)[3] = mRBoxToModel.m;
    const float(*A)[3] = mAR.m;
    const Point& E = mBoxExtents;
    const float* Rm = mBoxRadiusOnModelAxes;
    const float* Re = mBoxRadiusOnEdgeAxes;

    for (int i = 0; i < 3; ++i)
        if (SeparatedBits(T[i], e[i] + Rm[i]))
            return false;
    // The box's own axes: T is projected on each, and the node's radius there is added to the
    // box's half size.
    for (int i = 0; i < 3; ++i)
    {
        const float t = T.x * R[i][0] + T.y * R[i][1] + T.z * R[i][2];
        if (SeparatedBits(t, e.x * A[i][0] + e.y * A[i][1] + e.z * A[i][2] + E[i]))
            return false;
    }
    // Without the full test, the nine edge axes are tried only while the counter reads 1. Skipping
    // them can keep a node that does not touch, but never loses one that does.
    if (!mFullBoxBoxTest && mNbVolumeBVTests != 1)
        return true;

    for (int i = 0; i < 3; ++i)
        if (SeparatedBits(T.z * R[i][1] - T.y * R[i][2], e.y * A[i][2] + e.z * A[i][1] + Re[i]))
            return false;
    for (int i = 0; i < 3; ++i)
        if (SeparatedBits(T.x * R[i][2] - T.z * R[i][0],
                          e.x * A[i][2] + e.z * A[i][0] + Re[3 + i]))
            return false;
    for (int i = 0; i < 3; ++i)
        if (SeparatedBits(T.y * R[i][0] - T.x * R[i][1],
                          e.x * A[i][1] + e.y * A[i][0] + Re[6 + i]))
            return false;
    return true;
}

bool OBBCollider::ContainsBox(const Point& c, const Point& e) const
{
    const float(*M)[3] = mRModelToBox.m;
    for (int j = 0; j < 3; ++j)
    {
        const float nc = c.x * M[0][j] + c.y * M[1][j] + c.z * M[2][j];
        const float ne = lcMaths::fAbs(M[0][j] * e.x) + lcMaths::fAbs(M[1][j] * e.y) +
                         lcMaths::fAbs(M[2][j] * e.z);
        // Inside when the node's whole interval fits the shifted limits: for 3 and -7, a centre of
        // 0 with radius 2 fits, with radius 4 it does not.
        if (mContainMax[j] < nc + ne || mContainMin[j] > nc - ne)
            return false;
    }
    return true;
}

void OBBCollider::TestPrimitive(udword uTriangle, udword uFlag)
{
    VertexPointers vp;
    mIMesh->GetTriangle(vp, uTriangle);
    // In box space the box is axis-aligned around the origin, so the overlap test needs only its
    // extents.
    for (int k = 0; k < 3; ++k)
        mLeafVerts[k] = *vp.mVertex[k] * mRModelToBox + mTModelToBox;
    if (TriBoxOverlap())
    {
        mFlags |= uFlag;
        mTouchedPrimitives->Add(uTriangle);
    }
}

bool OBBCollider::TriBoxOverlap()
{
    ++mNbVolumePrimTests;
    return TriBoxOverlapAtOrigin(mLeafVerts[0], mLeafVerts[1], mLeafVerts[2], mBoxExtents, true);
}
} // namespace Opcode
