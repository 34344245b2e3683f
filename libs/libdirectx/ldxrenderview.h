#pragma once
#include <cstdint>

#include "d3d9types.h" // the viewport record held by value
#include "lgfrustum.h"
#include "lgmatrix.h"

// One view of the device: viewport, camera placement and the matrices and frustum derived from
// them. Matrices are right-handed, row-vector.
class ldxRenderView
{
public:
    ldxRenderView();

    // Viewport from a screen rectangle (depth range 0..1); the projection follows.
    void SetViewport(int32_t iLeft, int32_t iTop, int32_t iRight, int32_t iBottom);
    void SetViewportSize(uint32_t uWidth, uint32_t uHeight);
    void SetLens(bool bPerspective, float fNear, float fFar, float fFieldOfView);
    void SetFar(float fFar);
    // Projection and frustum from the viewport and lens; the horizontal field of view is kept.
    void UpdateProjection();
    // Camera placement: the view looks along the camera's z axis.
    void SetCamera(const lgMatrix& rCamera);
    // The view seen in a plane mirror: view = reflection x view; the camera and the frustum
    // follow (the frustum from the mirrored camera, made right-handed again).
    void SetMirror(const lgMatrix& rReflection);
    // Narrows the frustum's sides to the cone from the camera round the given points (the
    // corners of a mirror's surface: only what is seen through it is drawn); left whole when a
    // point lies behind the near plane.
    void NarrowFrustum(const P3d* pPoints, uint32_t uCount);
    // The frustum also leaves out what lies wholly behind the world plane (a x + b y + c z + d;
    // a mirror's plane, where its pass clips).
    void ClipFrustum(const float (&rPlane)[4]);

    const D3DVIEWPORT9& GetViewport() const { return m_sViewport; }
    const lgMatrix& GetView() const { return m_mView; }
    const lgMatrix& GetCameraWorld() const { return m_mCameraWorld; }
    const lgMatrix& GetProjection() const { return m_mProjection; }
    const lgMatrix& GetViewProjection() const { return m_mViewProjection; }
    const lgMatrix& GetCamera() const { return m_mCamera; }
    const lgFrustum& GetFrustum() const { return m_sFrustum; }
    float GetNear() const { return m_fNear; }
    float GetFar() const { return m_fFar; }
    float GetFieldOfView() const { return m_fFieldOfView; }
    bool IsPerspective() const { return m_bPerspective; }

private:
    lgMatrix m_mView;
    lgMatrix m_mCameraWorld;
    lgMatrix m_mProjection;
    lgMatrix m_mViewProjection;
    lgMatrix m_mCamera;
    lgFrustum m_sFrustum;
    D3DVIEWPORT9 m_sViewport;
    float m_fNear = 1.0f;
    float m_fFar = 100.0f;
    float m_fFieldOfView = 1.5707964f; // horizontal, radians
    bool m_bPerspective = true;
};
