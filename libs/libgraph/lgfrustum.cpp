/*
 * Tests spheres, point sets, boxes and triangles against a view volume held as outward plane
 * normals, each with a point on its plane. SetPerspective or Narrow writes the camera-space
 * planes, and Update must follow, since TestSphere, TestPoints and GetPlanes read the world-space
 * copies. GetPlanes gives the same planes in another space for IsBoxOutside and IsTriangleOutside,
 * which use no state of the object. The optional clip plane is already in world space, so Update
 * leaves it alone.
 */
#include "lgfrustum.h"

#include <algorithm>

#include "lcglobals.h"
#include "lcmaths.h"
#include "lgmatrix.h"

namespace
{
// What lies within this distance of a mirror's clip plane lies in the mirror: its image is
// itself, seen from its back or clipped at the plane, and never shows in the mirror.
constexpr float k_IN_CLIP_PLANE = 0.001f;

P3d Normalised(P3d v)
{
    v.Normalize();
    return v;
}
} // namespace

void lgFrustum::SetPerspective(float fNear, float fFar, float fWidth, float fHeight)
{
    m_aCameraNormals[k_NEAR] = P3d(0, 0, -1);
    m_aCameraNormals[k_FAR] = P3d(0, 0, 1);
    // Each side plane passes through the eye and one edge of the near window. With near 1 and
    // width 2 the right normal is (1, 0, -1) before scaling, so a point is outside once x exceeds
    // z.
    m_aCameraNormals[k_RIGHT] = Normalised(P3d(fNear, 0, -fWidth / 2));
    m_aCameraNormals[k_LEFT] = Normalised(P3d(-fNear, 0, -fWidth / 2));
    m_aCameraNormals[k_BOTTOM] = Normalised(P3d(0, -fNear, -fHeight / 2));
    m_aCameraNormals[k_TOP] = Normalised(P3d(0, fNear, -fHeight / 2));
    m_sCameraNear = P3d(0, 0, fNear);
    m_sCameraFar = P3d(0, 0, fFar);
    m_fHalfWidth = fNear > 0.0f ? fWidth / (2.0f * fNear) : 0.0f;
    m_fHalfHeight = fNear > 0.0f ? fHeight / (2.0f * fNear) : 0.0f;
    m_bInit = true;
    m_bAlwaysVisible = false;
    m_bClip = false;
}

void lgFrustum::SetAlwaysVisible()
{
    m_bInit = true;
    m_bAlwaysVisible = true;
    m_bClip = false;
}

void lgFrustum::SetWorldClipPlane(const float (&rPlane)[4])
{
    P3d vNormal(rPlane[0], rPlane[1], rPlane[2]);
    const float fLength = vNormal.Normalize();
    LC_ASSERT(fLength > 0.0f);
    if (fLength <= 0.0f)
        return;
    m_vClipNormal = vNormal;
    // The offset is divided by the same length as the normal, which keeps the plane in place: (0,
    // 2, 0, -6) becomes normal (0, 1, 0) with offset -3, still y = 3.
    m_fClipD = rPlane[3] / fLength;
    m_bClip = true;
}

void lgFrustum::Update(const lgMatrix& rCamera)
{
    LC_ASSERT(m_bInit);
    m_sEye = rCamera.GetPosition();
    m_sWorldNear = rCamera.TransformCoord(m_sCameraNear);
    m_sWorldFar = rCamera.TransformCoord(m_sCameraFar);
    for (int i = 0; i < k_PLANES; ++i)
        m_aWorldNormals[i] = rCamera.TransformNormal(m_aCameraNormals[i]);
}

void lgFrustum::Narrow(float fLeft, float fRight, float fBottom, float fTop)
{
    LC_ASSERT(m_bInit);
    if (m_bAlwaysVisible || !m_bInit)
        return;
    // The limits are the full window from SetPerspective, not the last narrowed one, so calls do
    // not add up and a later call can widen the view again.
    fLeft = std::max(fLeft, -m_fHalfWidth), fRight = std::min(fRight, m_fHalfWidth);
    fBottom = std::max(fBottom, -m_fHalfHeight), fTop = std::min(fTop, m_fHalfHeight);
    if (fLeft > fRight || fBottom > fTop)
    {
        // Nothing of the window is left: planes that no sphere is inside of.
        fLeft = fRight = (fLeft + fRight) / 2, fBottom = fTop = (fBottom + fTop) / 2;
    }
    m_aCameraNormals[k_RIGHT] = Normalised(P3d(1, 0, -fRight));
    m_aCameraNormals[k_LEFT] = Normalised(P3d(-1, 0, fLeft));
    m_aCameraNormals[k_BOTTOM] = Normalised(P3d(0, -1, fBottom));
    m_aCameraNormals[k_TOP] = Normalised(P3d(0, 1, -fTop));
}

int32_t lgFrustum::TestSphere(const P3d& rCentre, float fRadius, float& rDistance) const
{
    LC_ASSERT(m_bInit);
    if (m_bAlwaysVisible)
        return k_VISIBLE;
    static const int32_t k_aSideResults[4] = {k_OUT_RIGHT, k_OUT_LEFT, k_OUT_BOTTOM, k_OUT_TOP};
    for (int i = 0; i < 4; ++i)
    {
        // All four side planes contain the eye, so it serves as their common point. The value is
        // positive inside: with radius 2, -1.5 still straddles the plane and -2.5 is wholly
        // outside. The loop relies on k_RIGHT to k_TOP having the same order as k_aSideResults.
        float d = lcMaths::fDotProduct(m_aWorldNormals[k_RIGHT + i], m_sEye - rCentre);
        if (d < -fRadius)
        {
            rDistance = d;
            return k_aSideResults[i];
        }
    }
    float d = lcMaths::fDotProduct(m_aWorldNormals[k_FAR], m_sWorldFar - rCentre);
    if (d < -fRadius)
    {
        rDistance = d;
        return k_OUT_FAR;
    }
    // The near plane comes last so that rDistance ends as the depth beyond it for a visible
    // sphere: near 1 and a centre 5 along the view give 4.
    d = lcMaths::fDotProduct(m_aWorldNormals[k_NEAR], m_sWorldNear - rCentre);
    rDistance = d;
    if (d < -fRadius)
        return k_OUT_NEAR;
    // Adding the radius gives the height of the sphere's highest point above the clip plane. For
    // the plane y = 3, a centre at y = 1 with radius 2 gives 0, so it is left out.
    if (m_bClip &&
        lcMaths::fDotProduct(m_vClipNormal, rCentre) + m_fClipD + fRadius <= k_IN_CLIP_PLANE)
        return k_OUT_NEAR;
    if (fRadius > 20.0f)
        rDistance = d + fRadius;
    return k_VISIBLE;
}

bool lgFrustum::TestPoints(const P3d* pPoints, uint32_t uCount) const
{
    LC_ASSERT(m_bInit);
    if (m_bAlwaysVisible)
        return true;
    // Points outside different planes prove nothing, so one plane must have them all outside; a
    // point exactly on a plane counts as inside. With no points the first plane already passes
    // this test and TestPoints returns false.
    const auto AllOutside = [&](const P3d& rNormal, const P3d& rOn)
    {
        for (uint32_t i = 0; i < uCount; ++i)
            if (lcMaths::fDotProduct(rNormal, rOn - pPoints[i]) >= 0.0f)
                return false;
        return true;
    };
    for (int i = k_RIGHT; i <= k_TOP; ++i)
        if (AllOutside(m_aWorldNormals[i], m_sEye))
            return false;
    if (AllOutside(m_aWorldNormals[k_FAR], m_sWorldFar) ||
        AllOutside(m_aWorldNormals[k_NEAR], m_sWorldNear))
        return false;
    if (!m_bClip)
        return true;
    for (uint32_t i = 0; i < uCount; ++i)
        if (lcMaths::fDotProduct(m_vClipNormal, pPoints[i]) + m_fClipD > k_IN_CLIP_PLANE)
            return true;
    return false;
}

uint32_t lgFrustum::GetPlanes(const lgMatrix& rPlace, float (&rPlanes)[k_MAX_PLANES][4]) const
{
    LC_ASSERT(m_bInit);
    if (m_bAlwaysVisible || !m_bInit)
        return 0;
    // World planes, positive outside: n.p - n.o for a plane of outward normal n through o.
    float aafWorld[k_MAX_PLANES][4];
    uint32_t uCount = 0;
    const auto Add = [&](const P3d& rNormal, float fD)
    {
        aafWorld[uCount][0] = rNormal.x, aafWorld[uCount][1] = rNormal.y;
        aafWorld[uCount][2] = rNormal.z, aafWorld[uCount][3] = fD;
        ++uCount;
    };
    for (int i = k_RIGHT; i <= k_TOP; ++i)
        Add(m_aWorldNormals[i], -lcMaths::fDotProduct(m_aWorldNormals[i], m_sEye));
    Add(m_aWorldNormals[k_FAR], -lcMaths::fDotProduct(m_aWorldNormals[k_FAR], m_sWorldFar));
    Add(m_aWorldNormals[k_NEAR], -lcMaths::fDotProduct(m_aWorldNormals[k_NEAR], m_sWorldNear));
    // The clip normal points to the visible side, so it is negated to make positive mean outside
    // like the other planes. For y = 3 a point at y = 2 gets -2 + 0.001 + 3 = 1.001.
    if (m_bClip)
        Add(m_vClipNormal * -1.0f, k_IN_CLIP_PLANE - m_fClipD);
    // A point l of the placed space lies at l M in the world (row vectors): the plane's value
    // there is l . (M P), the plane carried back by the matrix.
    for (uint32_t i = 0; i < uCount; ++i)
        for (uint32_t j = 0; j < 4; ++j)
            rPlanes[i][j] = rPlace(j, 0) * aafWorld[i][0] + rPlace(j, 1) * aafWorld[i][1] +
                            rPlace(j, 2) * aafWorld[i][2] + rPlace(j, 3) * aafWorld[i][3];
    return uCount;
}

bool lgFrustum::IsBoxOutside(const float (*pPlanes)[4], uint32_t uCount, const P3d& rMin,
                             const P3d& rMax)
{
    // The box's corner deepest inside each plane decides.
    for (uint32_t i = 0; i < uCount; ++i)
    {
        // A positive coefficient takes the minimum and any other the maximum, giving the smallest
        // value in the box. For plane (1, 0, 0, -5) and x from 6 to 8 that is 1, so the whole box
        // is outside.
        const float* p = pPlanes[i];
        if (p[0] * (p[0] > 0.0f ? rMin.x : rMax.x) + p[1] * (p[1] > 0.0f ? rMin.y : rMax.y) +
                p[2] * (p[2] > 0.0f ? rMin.z : rMax.z) + p[3] >
            0.0f)
            return true;
    }
    return false;
}

bool lgFrustum::IsTriangleOutside(const float (*pPlanes)[4], uint32_t uCount, const P3d& rA,
                                  const P3d& rB, const P3d& rC)
{
    // The triangle cut down by each plane in turn: a plane gives a convex polygon at most one
    // corner more.
    P3d aaPolygons[2][3 + k_MAX_PLANES] = {{rA, rB, rC}};
    // The two buffers swap roles after each plane, uIn naming the one to read. Their ten corners
    // suffice because the loop stops at k_MAX_PLANES.
    uint32_t uSize = 3, uIn = 0;
    for (uint32_t i = 0; i < uCount && i < k_MAX_PLANES; ++i)
    {
        const float* p = pPlanes[i];
        const auto Value = [p](const P3d& v)
        { return p[0] * v.x + p[1] * v.y + p[2] * v.z + p[3]; };
        const P3d* pIn = aaPolygons[uIn];
        P3d* pOut = aaPolygons[1 - uIn];
        uint32_t uOut = 0;
        for (uint32_t v = 0; v < uSize; ++v)
        {
            const P3d& rStart = pIn[v];
            const P3d& rEnd = pIn[v + 1 < uSize ? v + 1 : 0];
            const float fStart = Value(rStart), fEnd = Value(rEnd);
            if (fStart <= 0.0f)
                pOut[uOut++] = rStart;
            // The edge crosses the plane, so one value is above 0 and the other is not, and the
            // divisor cannot be 0. Values -1 and 3 give -1 / -4, a quarter of the way along.
            if ((fStart <= 0.0f) != (fEnd <= 0.0f))
                pOut[uOut++] = rStart + (rEnd - rStart) * (fStart / (fStart - fEnd));
        }
        if (uOut == 0)
            return true;
        uSize = uOut;
        uIn = 1 - uIn;
    }
    return false;
}
