#pragma once
#include <cstdint>

#include "p3d.h" // planes and centres are held by value

class lgMatrix;

// View volume of a render view: six planes in camera space (x side, y up, z along the view),
// moved to world space by Update, and tested against spheres. Normals point out of the volume.
class lgFrustum
{
public:
    static constexpr uint32_t k_MAX_PLANES = 7; // sides, near, far and a clip plane

    // Results of TestSphere.
    enum : int32_t
    {
        k_VISIBLE = 1,
        k_OUT_NEAR = 0,
        k_OUT_FAR = -1,
        k_OUT_RIGHT = -2,
        k_OUT_LEFT = -3,
        k_OUT_BOTTOM = -4,
        k_OUT_TOP = -5
    };

    // Near and far distances, near-plane width and height (units).
    void SetPerspective(float fNear, float fFar, float fWidth, float fHeight);
    // An orthographic view: every sphere is visible.
    void SetAlwaysVisible();
    // Moves the planes to the camera placement M (row-vector convention).
    void Update(const lgMatrix& rCamera);
    // Brings the side planes in to the camera-space slopes x/z from fLeft to fRight and y/z
    // from fBottom to fTop (kept within the view's own window); Update places them.
    void Narrow(float fLeft, float fRight, float fBottom, float fTop);
    // Also leaves out (as k_OUT_NEAR) the spheres wholly on the negative side of the world plane
    // a x + b y + c z + d = 0 (a mirror's clip plane) or within a thousandth of a unit of it;
    // kept until SetPerspective or SetAlwaysVisible, and through Update and Narrow.
    void SetWorldClipPlane(const float (&rPlane)[4]);
    // k_VISIBLE with the depth beyond the near plane in rDistance (plus the radius for spheres
    // above 20 units), or the first plane the sphere lies wholly outside of. rDistance is left
    // alone for an always-visible frustum.
    int32_t TestSphere(const P3d& rCentre, float fRadius, float& rDistance) const;
    // False when every point lies outside one plane (the sides, far, near, or the clip plane's
    // negative side and its thousandth of a unit): whatever they bound is out of view. True for
    // an always-visible frustum.
    bool TestPoints(const P3d* pPoints, uint32_t uCount) const;
    // The planes TestPoints tests, in the space that rPlace maps into the world (an atomic's):
    // a point (x, y, z) of that space lies outside plane (a, b, c, d) when a x + b y + c z + d
    // is above 0. The count; 0 for an always-visible frustum.
    uint32_t GetPlanes(const lgMatrix& rPlace, float (&rPlanes)[k_MAX_PLANES][4]) const;
    // Whether the box from rMin to rMax lies wholly outside one of the planes.
    static bool IsBoxOutside(const float (*pPlanes)[4], uint32_t uCount, const P3d& rMin,
                             const P3d& rMax);
    // Whether no point of the triangle lies inside every plane (a triangle can reach past
    // several planes' corners and still miss the volume between them).
    static bool IsTriangleOutside(const float (*pPlanes)[4], uint32_t uCount, const P3d& rA,
                                  const P3d& rB, const P3d& rC);

    bool IsInit() const { return m_bInit; }
    bool IsAlwaysVisible() const { return m_bAlwaysVisible; }

private:
    enum
    {
        k_NEAR,
        k_FAR,
        k_RIGHT,
        k_LEFT,
        k_BOTTOM,
        k_TOP,
        k_PLANES
    };
    P3d m_aCameraNormals[k_PLANES];
    P3d m_sCameraNear;
    P3d m_sCameraFar;
    P3d m_aWorldNormals[k_PLANES];
    P3d m_sWorldNear;
    P3d m_sWorldFar;
    P3d m_sEye;
    P3d m_vClipNormal;     // unit world normal of the clip plane
    float m_fClipD = 0.0f; // its offset over the normal's length
    bool m_bClip = false;
    float m_fHalfWidth = 0.0f;  // the near window's half sizes over the near distance
    float m_fHalfHeight = 0.0f;
    bool m_bInit = false;
    bool m_bAlwaysVisible = false;
};
