/*
 * Finds the triangles of a model hit by a ray or a bounded segment. Collide has InitQuery bring
 * the query into model space, which either settles a one-triangle model at once or prepares the
 * values the box tests read. StabTree then starts the walk that fits the model's tree layout, with
 * ray or segment fixed as a template argument. A node whose box is missed drops its whole subtree.
 * Triangles go through RayTriOverlap, which leaves its result in mStabbedFace, and RecordHit
 * passes that on to the destination.
 */
#include "opc_raycollider.h"

#include <cmath>
#include <cstring>
#include <type_traits>

#ifdef __SSE2__
#include <immintrin.h>
// Enables the four-lane segment test; without SSE2 the scalar SegmentAABBOverlap does the same
// job.
#define OPC_RAY_LANES 1
#endif

#include "lcmaths.h"
#include "opc_aabbcollisiontree.h"
#include "opc_aabbnoleaftree.h"
#include "opc_aabbquantizednoleaftree.h"
#include "opc_aabbquantizedtree.h"
#include "opc_matrix4x4.h"
#include "opc_meshinterface.h"
#include "opc_model.h"

namespace Opcode
{
namespace
{
// Smallest determinant accepted by RayTriOverlap. It is an absolute bound, while the determinant
// grows with both the direction's length and the triangle's area.
constexpr float k_LOCAL_EPSILON = 0.000001f;
// Slack on the barycentric bounds, as a fraction of the triangle: a ray through a shared
// edge or vertex must not round its way outside every triangle meeting there.
constexpr float k_EDGE_EPSILON = 0.00001f;

// Reads the raw sign bit, so -0.0 counts as negative, which a comparison with 0.0f would not do.
bool SignBit(float f)
{
    udword u;
    std::memcpy(&u, &f, sizeof(u));
    return u & 0x80000000u;
}

// Compares bit patterns, so only exactly MAX_FLOAT selects the unbounded ray; the next smaller
// float already means a segment.
bool IsRayMode(float fMaxDist)
{
    udword uA, uB;
    const float fMax = MAX_FLOAT;
    std::memcpy(&uA, &fMaxDist, sizeof(uA));
    std::memcpy(&uB, &fMax, sizeof(uB));
    return uA == uB;
}

// The same value as lcMaths::fAbs, but inlined: the box tests run it a dozen times per node.
inline float Abs(float f)
{
    return std::fabs(f);
}

// Leaves the fourth float alone; in mSegmentLanes it keeps the zero from the member's initializer.
void SetLanes(float* pLanes, float x, float y, float z)
{
    pLanes[0] = x;
    pLanes[1] = y;
    pLanes[2] = z;
}

Point AbsPoint(const Point& p)
{
    return Point(Abs(p.x), Abs(p.y), Abs(p.z));
}
} // namespace

// Returns the first conflict found as a message, or null when the settings fit together. A
// distance bound of 0 passes.
const char* RayCollider::ValidateSettings()
{
    if (mMaxDist < 0.0f)
        return "Higher distance bound must be positive!";
    if (const char* pMsg = ValidateTemporalCoherence(mFlags))
        return pMsg;
    if (mClosestHit && FirstContactEnabled())
        return "Closest hit doesn't work with First contact mode!";
    if (TemporalCoherenceEnabled() && mClosestHit)
        return "Temporal coherence can't guarantee to report closest hit!";
    if (SkipPrimitiveTests())
        return "SkipPrimitiveTests not possible for RayCollider ! (not implemented)";
    return nullptr;
}

// A failed Setup returns before InitQuery clears anything, which is how the earlier results
// survive. A true result from InitQuery means the query is already answered and no walk is needed.
bool RayCollider::Collide(const Ray& worldRay, const Model* pModel, const Matrix4x4* pWorld)
{
    if (!Setup(pModel))
        return false;
    if (InitQuery(worldRay, pWorld))
        return true;
    if (IsRayMode(mMaxDist))
        StabTree<false>();
    else
        StabTree<true>();
    return true;
}

// Resets the results, moves the ray into model space and precomputes the box test values. Returns
// true when the model's only triangle has been tested here, false when the tree must still be
// walked.
bool RayCollider::InitQuery(const Ray& worldRay, const Matrix4x4* pWorld)
{
    Collider::InitQuery();
    if (mStabbedFaces && mStabbedFaces->GetNbEntries())
        mStabbedFaces->Reset();

    if (pWorld)
    {
        const float(*W)[4] = pWorld->m;
        const Point& d = worldRay.mDir;
        // Dotting the direction with the rows of the matrix applies the transposed rotation, which
        // is the inverse only while the matrix has no scale. Lengths then stay the same, so
        // distances mean the same in both spaces.
        for (int i = 0; i < 3; ++i)
            mDir[i] = W[i][0] * d.x + W[i][1] * d.y + W[i][2] * d.z;
        Matrix4x4 worldToModel;
        InvertPRMatrix(worldToModel, *pWorld);
        mOrigin = worldRay.mOrig * worldToModel;
    }
    else
    {
        mDir = worldRay.mDir;
        mOrigin = worldRay.mOrig;
    }

    // A one-triangle model has no tree: its triangle is tested directly. With
    // NoPrimitiveTests (never set here) such a query finds nothing.
    if (mCurrentModel->HasSingleNode())
    {
        // The segment version serves rays as well: with mMaxDist at MAX_FLOAT its distance check
        // lets every smaller distance through.
        if (!SkipPrimitiveTests())
            TestSegmentPrimitive(0);
        return true;
    }

    if (!IsRayMode(mMaxDist))
    {
        // The box test wants the segment as a middle and a half vector. Direction (0,0,1) with a
        // bound of 10 gives the half (0,0,5) and a middle 5 units along z from the origin.
        mSegmentHalf = (mDir * 0.5f) * mMaxDist;
        mSegmentMid = mOrigin + mSegmentHalf;
        // mFDir holds the absolute half vector for a segment but the absolute direction for a ray,
        // so each box test is valid only in its own mode.
        mFDir = AbsPoint(mSegmentHalf);
        const Point& h = mSegmentHalf;
        const Point& f = mFDir;
        // SegmentNodeOverlap reads these rows instead of the Point members, so both must be filled
        // together. Each row is turned so that lane 0 serves the x axis, lane 1 the y axis and
        // lane 2 the z axis.
        SetLanes(mSegmentLanes[0], mSegmentMid.x, mSegmentMid.y, mSegmentMid.z);
        SetLanes(mSegmentLanes[1], f.x, f.y, f.z);
        SetLanes(mSegmentLanes[2], h.y, h.z, h.x);
        SetLanes(mSegmentLanes[3], h.z, h.x, h.y);
        SetLanes(mSegmentLanes[4], f.y, f.z, f.x);
        SetLanes(mSegmentLanes[5], f.z, f.x, f.y);
    }
    else
        mFDir = AbsPoint(mDir);
    return false;
}

// The node tests and box reads are inline: the tree walks run them once per node visited.
inline bool RayCollider::SegmentAABBOverlap(const Point& c, const Point& e) const
{
    // Separating axis test: first the three box axes, then the cross products of the segment with
    // each of them. One axis with a gap proves a miss. The comparisons are strict, so a segment
    // that just touches the box counts as overlapping.
    const Point D = mSegmentMid - c;
    for (int a = 0; a < 3; ++a)
        if (Abs(D[a]) > e[a] + mFDir[a])
            return false;
    const Point& h = mSegmentHalf;
    const Point& f = mFDir;
    if (Abs(h.y * D.z - h.z * D.y) > e.y * f.z + e.z * f.y)
        return false;
    if (Abs(h.z * D.x - h.x * D.z) > e.x * f.z + e.z * f.x)
        return false;
    return !(Abs(h.x * D.y - h.y * D.x) > e.x * f.y + e.y * f.x);
}

// Same cross product axes as the segment test, but the box axes need another rule because a ray
// has no far end.
inline bool RayCollider::RayAABBOverlap(const Point& c, const Point& e) const
{
    const Point D = mOrigin - c;
    // Misses if the origin lies outside the slab and the ray does not head back to it. With the
    // origin at x = 5 and a box from -1 to 1, a direction x of 1 gives 5 >= 0 and is rejected, as
    // is 0, while -1 goes on to the next axis.
    for (int a = 0; a < 3; ++a)
        if (Abs(D[a]) > e[a] && D[a] * mDir[a] >= 0.0f)
            return false;
    const Point& d = mDir;
    const Point& f = mFDir;
    if (Abs(d.y * D.z - d.z * D.y) > e.y * f.z + e.z * f.y)
        return false;
    if (Abs(d.z * D.x - d.x * D.z) > e.x * f.z + e.z * f.x)
        return false;
    return !(Abs(d.x * D.y - d.y * D.x) > e.x * f.y + e.y * f.x);
}

// Solves for the hit point as vert0 + u * edge1 + v * edge2. The determinant shrinks to 0 as the
// ray becomes parallel to the triangle, and its sign tells which side the ray comes from.
// mStabbedFace is written only when every check has passed.
bool RayCollider::RayTriOverlap(const Point& vert0, const Point& vert1, const Point& vert2)
{
    const Point edge1 = vert1 - vert0;
    const Point edge2 = vert2 - vert0;
    const Point p = mDir ^ edge2;
    const float det = edge1 | p;
    const Point t = mOrigin - vert0;

    if (mCulling)
    {
        // One comparison drops both the triangles facing away, whose determinant is negative, and
        // the nearly parallel ones.
        if (det < k_LOCAL_EPSILON)
            return false;
        // Here u and v are still multiplied by det, so the slack must be too: with det = 2, u may
        // run from -0.00002 to 2.00002. The division is put off until a hit is certain.
        const float slack = det * k_EDGE_EPSILON;
        float u = t | p;
        if (u < -slack || u > det + slack)
            return false;
        const Point q = t ^ edge1;
        float v = mDir | q;
        if (v < -slack || u + v > det + slack)
            return false;
        float dist = edge2 | q;
        if (SignBit(dist))
            return false;
        const float inv = 1.0f / det;
        mStabbedFace.mDistance = dist * inv;
        mStabbedFace.mU = u * inv;
        mStabbedFace.mV = v * inv;
        return true;
    }

    // Without culling both signs of det are accepted. Dividing by det first removes its sign, so
    // the bounds below hold for either side.
    if (det > -k_LOCAL_EPSILON && det < k_LOCAL_EPSILON)
        return false;
    const float inv = 1.0f / det;
    const float u = (t | p) * inv;
    if (u < -k_EDGE_EPSILON || u > 1.0f + k_EDGE_EPSILON)
        return false;
    const Point q = t ^ edge1;
    const float v = (mDir | q) * inv;
    if (v < -k_EDGE_EPSILON || u + v > 1.0f + k_EDGE_EPSILON)
        return false;
    const float dist = (edge2 | q) * inv;
    // A set sign bit means that the plane is met behind the origin.
    if (SignBit(dist))
        return false;
    mStabbedFace.mDistance = dist;
    mStabbedFace.mU = u;
    mStabbedFace.mV = v;
    return true;
}

// Distances count in direction lengths, like mMaxDist. A triangle beyond the bound has already
// overwritten mStabbedFace, so that member alone does not prove a hit; only RecordHit makes it
// one.
void RayCollider::TestSegmentPrimitive(udword uTriangle)
{
    VertexPointers vp;
    mIMesh->GetTriangle(vp, uTriangle);
    if (RayTriOverlap(*vp.mVertex[0], *vp.mVertex[1], *vp.mVertex[2]) &&
        mStabbedFace.mDistance < mMaxDist)
        RecordHit(uTriangle);
}

void RayCollider::TestRayPrimitive(udword uTriangle)
{
    VertexPointers vp;
    mIMesh->GetTriangle(vp, uTriangle);
    if (RayTriOverlap(*vp.mVertex[0], *vp.mVertex[1], *vp.mVertex[2]))
        RecordHit(uTriangle);
}

// Expects mStabbedFace to hold the distance and barycentrics of this triangle. The Contact flag is
// raised even when there is no destination.
void RayCollider::RecordHit(udword uTriangle)
{
    mFlags |= Contact;
    mStabbedFace.mFaceID = uTriangle;
    if (!mStabbedFaces)
        return;
    // Closest-hit mode keeps one entry and replaces it only for a strictly smaller distance. Hits
    // at 7, 3 and 5 store 7, then 3, and ignore 5; on a tie the first one found stays.
    if (mClosestHit && mStabbedFaces->GetNbFaces())
    {
        CollisionFace* pFirst = mStabbedFaces->GetFaces();
        if (mStabbedFace.mDistance < pFirst->mDistance)
            *pFirst = mStabbedFace;
        return;
    }
    mStabbedFaces->AddFace(mStabbedFace);
}

inline void RayCollider::GetNodeBox(const AABBCollisionNode* p, Point& c, Point& e) const
{
    c = p->mCenter;
    e = p->mExtents;
}

inline void RayCollider::GetNodeBox(const AABBNoLeafNode* p, Point& c, Point& e) const
{
    c = p->mCenter;
    e = p->mExtents;
}

// The quantized overloads decode with coefficients that StabTree copies from the tree, so they
// must not run before that copy.
inline void RayCollider::GetNodeBox(const AABBQuantizedNode* p, Point& c, Point& e) const
{
    Dequantize(p->mAABB, mCenterCoeff, mExtentsCoeff, c, e);
}

inline void RayCollider::GetNodeBox(const AABBQuantizedNoLeafNode* p, Point& c, Point& e) const
{
    Dequantize(p->mAABB, mCenterCoeff, mExtentsCoeff, c, e);
}

template <bool bSegment> bool RayCollider::NodeOverlap(const Point& c, const Point& e) const
{
    return bSegment ? SegmentAABBOverlap(c, e) : RayAABBOverlap(c, e);
}

// SegmentAABBOverlap on four lanes: every lane does the scalar test's operations on the same
// values (a sum's two terms swapped at most), all six axes at once, so a walk guesses one branch
// per node instead of one per axis tested.
inline bool RayCollider::SegmentNodeOverlap(const AABBNoLeafNode* p) const
{
#ifdef OPC_RAY_LANES
    // Clears lane 3, where the 16-byte loads pick up the field behind the three floats: the first
    // extent after the centre, a link after the extents.
    const __m128 keep = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
    const __m128 abs = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    // The record holds the centre, then the extents, then the links: 16 bytes from either box
    // stay inside it.
    const __m128 c = _mm_and_ps(_mm_loadu_ps(&p->mCenter.x), keep);
    // Masking matters here because link bits read as a float could be any value, NaN included.
    const __m128 e = _mm_and_ps(_mm_loadu_ps(&p->mExtents.x), keep);
    const float(*L)[4] = mSegmentLanes;
    const __m128 D = _mm_sub_ps(_mm_load_ps(L[0]), c);
    // Box axes: a lane is set where the distance between the centres exceeds the two half sizes
    // together.
    const __m128 axes = _mm_cmpgt_ps(_mm_and_ps(D, abs), _mm_add_ps(e, _mm_load_ps(L[1])));
    // Turns D to y z x, and the next line to z x y, so that one multiply and subtract yields all
    // three cross products. Lane 0 becomes h.y * D.z - h.z * D.y, as in the scalar test.
    const __m128 Dyzx = _mm_shuffle_ps(D, D, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 Dzxy = _mm_shuffle_ps(D, D, _MM_SHUFFLE(3, 1, 0, 2));
    const __m128 cross =
        _mm_sub_ps(_mm_mul_ps(_mm_load_ps(L[2]), Dzxy), _mm_mul_ps(_mm_load_ps(L[3]), Dyzx));
    const __m128 eyzx = _mm_shuffle_ps(e, e, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 ezxy = _mm_shuffle_ps(e, e, _MM_SHUFFLE(3, 1, 0, 2));
    // Lane 0 is e.y * f.z + e.z * f.y, using the rows of mFDir turned to z x y and y z x.
    const __m128 bound =
        _mm_add_ps(_mm_mul_ps(eyzx, _mm_load_ps(L[5])), _mm_mul_ps(ezxy, _mm_load_ps(L[4])));
    const __m128 apart = _mm_or_ps(axes, _mm_cmpgt_ps(_mm_and_ps(cross, abs), bound));
    // Mask 7 looks at lanes 0 to 2 only; a single bit set there is a separating axis.
    return (_mm_movemask_ps(apart) & 7) == 0;
#else
    return SegmentAABBOverlap(p->mCenter, p->mExtents);
#endif
}

// Only a segment against an unquantized no-leaf node takes the lane test. The if constexpr drops
// that call for other node types, whose pointers it could not accept.
template <bool bSegment, class Node> bool RayCollider::NodeOverlap(const Node* p) const
{
    if constexpr (bSegment && std::is_same_v<Node, AABBNoLeafNode>)
        return SegmentNodeOverlap(p);
    Point c, e;
    GetNodeBox(p, c, e);
    return NodeOverlap<bSegment>(c, e);
}

template <bool bSegment> void RayCollider::TestPrimitive(udword uTriangle)
{
    if constexpr (bSegment)
        TestSegmentPrimitive(uTriangle);
    else
        TestRayPrimitive(uTriangle);
}

// Recurses into the positive child and loops on the negative one, so the stack grows only with
// positive links. A leaf has its own box tested before its triangle.
template <bool bSegment, class Node> void RayCollider::StabLeafForm(const Node* pNode)
{
    for (;;)
    {
        Point c, e;
        GetNodeBox(pNode, c, e);
        if (!NodeOverlap<bSegment>(c, e))
            return;
        if (pNode->IsLeaf())
        {
            TestPrimitive<bSegment>(pNode->GetPrimitive());
            return;
        }
        StabLeafForm<bSegment>(pNode->GetPos());
        // Each caller repeats this check once its recursive call returns, so a finished query
        // unwinds without visiting the remaining negative sides.
        if (IsContactFound())
            return;
        pNode = pNode->GetNeg();
    }
}

// Each side of a node is either a child record or a triangle number, so the leaf flag must be read
// before the link is used. Triangles have no box here and are tested as soon as their parent's box
// is hit.
template <bool bSegment, class Node> void RayCollider::StabNoLeafForm(const Node* pNode)
{
    for (;;)
    {
        if (!NodeOverlap<bSegment>(pNode))
            return;
        // The negative side is read after the whole positive one: ask for it now (a triangle's
        // corner indices, or the child record).
        if (!pNode->HasNegLeaf())
            __builtin_prefetch(pNode->GetNeg());
        else
            __builtin_prefetch(reinterpret_cast<const ubyte*>(mIMesh->mTris) +
                               size_t(pNode->GetNegPrimitive()) * mIMesh->mTriStride);
        if (pNode->HasPosLeaf())
            TestPrimitive<bSegment>(pNode->GetPosPrimitive());
        else
            StabNoLeafForm<bSegment>(pNode->GetPos());
        if (IsContactFound())
            return;
        if (pNode->HasNegLeaf())
        {
            TestPrimitive<bSegment>(pNode->GetNegPrimitive());
            return;
        }
        pNode = pNode->GetNeg();
    }
}

// Picks one of four walks from the model's two layout flags. The static casts are valid only if
// those flags match the tree's real type. A missing or empty tree simply yields no hits.
template <bool bSegment> void RayCollider::StabTree()
{
    const AABBOptimizedTree* pTree = mCurrentModel->GetTree();
    if (!pTree || !pTree->GetNbNodes())
        return;
    const bool bQuantized = mCurrentModel->IsQuantized();
    if (mCurrentModel->HasLeafNodes() && !bQuantized)
        StabLeafForm<bSegment>(static_cast<const AABBCollisionTree*>(pTree)->GetNodes());
    else if (mCurrentModel->HasLeafNodes())
    {
        const auto* pQ = static_cast<const AABBQuantizedTree*>(pTree);
        // Copied before the walk because GetNodeBox decodes every box with them.
        mCenterCoeff = pQ->GetCenterCoeff();
        mExtentsCoeff = pQ->GetExtentsCoeff();
        StabLeafForm<bSegment>(pQ->GetNodes());
    }
    else if (!bQuantized)
        StabNoLeafForm<bSegment>(static_cast<const AABBNoLeafTree*>(pTree)->GetNodes());
    else
    {
        const auto* pQ = static_cast<const AABBQuantizedNoLeafTree*>(pTree);
        mCenterCoeff = pQ->GetCenterCoeff();
        mExtentsCoeff = pQ->GetExtentsCoeff();
        StabNoLeafForm<bSegment>(pQ->GetNodes());
    }
}
} // namespace Opcode
