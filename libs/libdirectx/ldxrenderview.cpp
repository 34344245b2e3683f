/*
 * Keeps one view's matrices and frustum in step with its viewport, lens and camera placement. The
 * viewport and lens feed the projection, the camera feeds the view matrix and its inverse, and
 * both paths end by multiplying view by projection again. SetLens and SetViewportSize store values
 * without deriving anything, so UpdateProjection has to follow them. A mirrored view starts from
 * one that is already placed: it is reflected first, then its frustum is clipped or narrowed.
 */
#include "ldxrenderview.h"

#include <algorithm>
#include <cmath>

#include "d3dx9math.h"
#include "lcmaths.h"

namespace
{
D3DXMATRIX* Dx(lgMatrix& rMatrix)
{
    return reinterpret_cast<D3DXMATRIX*>(rMatrix.GetData());
}
} // namespace

ldxRenderView::ldxRenderView() : m_sViewport{0, 0, 0, 0, 0.0f, 0.0f} {}

void ldxRenderView::SetViewport(int32_t iLeft, int32_t iTop, int32_t iRight, int32_t iBottom)
{
    m_sViewport = {(DWORD)iLeft, (DWORD)iTop, (DWORD)(iRight - iLeft), (DWORD)(iBottom - iTop),
                   0.0f,         1.0f};
    UpdateProjection();
}

void ldxRenderView::SetViewportSize(uint32_t uWidth, uint32_t uHeight)
{
    m_sViewport.Width = uWidth;
    m_sViewport.Height = uHeight;
}

void ldxRenderView::SetLens(bool bPerspective, float fNear, float fFar, float fFieldOfView)
{
    m_bPerspective = bPerspective;
    m_fNear = fNear;
    m_fFar = fFar;
    m_fFieldOfView = fFieldOfView;
}

void ldxRenderView::SetFar(float fFar)
{
    m_fFar = fFar;
    UpdateProjection();
}

void ldxRenderView::UpdateProjection()
{
    float fWidth = (float)m_sViewport.Width, fHeight = (float)m_sViewport.Height;
    if (m_bPerspective)
    {
        // Keep the horizontal field of view; the vertical one follows the view's shape.
        float w = std::tan(m_fFieldOfView * 0.5f) * (2.0f * m_fNear);
        // With a 90 degree lens and near at 1, w is 2; an 800 by 600 viewport then gives h = 1.5
        // and a vertical angle of about 73.7 degrees. A zero width falls back to a square, which
        // avoids the division.
        float h = fWidth > 0.0f ? w * fHeight / fWidth : w;
        float fFovY = 2.0f * std::atan(h / (2.0f * m_fNear));
        D3DXMatrixPerspectiveFovRH(Dx(m_mProjection), fFovY, h > 0.0f ? w / h : 1.0f, m_fNear,
                                   m_fFar);
        m_sFrustum.SetPerspective(m_fNear, m_fFar, w, h);
    }
    else
    {
        D3DXMatrixOrthoRH(Dx(m_mProjection), fWidth, fHeight, m_fNear, m_fFar);
        m_sFrustum.SetAlwaysVisible();
    }
    // D3DX wrote through the raw pointer from Dx, so the matrix has to be told by hand that it
    // changed.
    m_mProjection.SetChanged(true);
    m_mViewProjection = m_mView * m_mProjection;
}

void ldxRenderView::SetCamera(const lgMatrix& rCamera)
{
    if (m_sFrustum.IsInit())
        m_sFrustum.Update(rCamera);
    m_mCamera = rCamera;
    P3d vEye = rCamera.GetPosition(), vZ = rCamera.GetRow(2), vY = rCamera.GetRow(1);
    D3DXVECTOR3 vDxEye(vEye.x, vEye.y, vEye.z), vAt(vEye.x + vZ.x, vEye.y + vZ.y, vEye.z + vZ.z),
        vUp(vY.x, vY.y, vY.z);
    D3DXMatrixLookAtRH(Dx(m_mView), &vDxEye, &vAt, &vUp);
    m_mView.SetChanged(true);
    // The inverse of the right-handed view: minus x, y, minus z, position.
    P3d vX = rCamera.GetRow(0);
    // This shortcut needs unit, perpendicular camera axes with x = y cross z: LookAtRH builds its
    // x axis as up cross (eye - at), which is then -x.
    m_mCameraWorld.SetRow(0, P3d(-vX.x, -vX.y, -vX.z));
    m_mCameraWorld.SetRow(1, vY);
    m_mCameraWorld.SetRow(2, P3d(-vZ.x, -vZ.y, -vZ.z));
    m_mCameraWorld.SetRow(3, vEye);
    m_mViewProjection = m_mView * m_mProjection;
}

void ldxRenderView::SetMirror(const lgMatrix& rReflection)
{
    m_mView = rReflection * m_mView;
    m_mView.SetChanged(true);
    lgMatrix mCamera = m_mCamera * rReflection;
    // A reflection turns the axes' handedness round; negating one row turns it back.
    mCamera.SetRow(0, mCamera.GetRow(0) * -1.0f);
    m_mCamera = mCamera;
    if (m_sFrustum.IsInit())
        m_sFrustum.Update(mCamera);
    // The view now contains a reflection, so SetCamera's way of filling in the inverse from the
    // camera's rows no longer fits.
    D3DXMatrixInverse(Dx(m_mCameraWorld), nullptr, reinterpret_cast<const D3DXMATRIX*>(m_mView.GetData()));
    m_mViewProjection = m_mView * m_mProjection;
}

void ldxRenderView::ClipFrustum(const float (&rPlane)[4])
{
    if (m_sFrustum.IsInit())
        m_sFrustum.SetWorldClipPlane(rPlane);
}

void ldxRenderView::NarrowFrustum(const P3d* pPoints, uint32_t uCount)
{
    if (!m_sFrustum.IsInit() || m_sFrustum.IsAlwaysVisible() || uCount == 0)
        return;
    const P3d vEye = m_mCamera.GetPosition();
    const P3d vX = m_mCamera.GetRow(0), vY = m_mCamera.GetRow(1), vZ = m_mCamera.GetRow(2);
    float fLeft = 1e30f, fRight = -1e30f, fBottom = 1e30f, fTop = -1e30f;
    for (uint32_t i = 0; i < uCount; ++i)
    {
        const P3d d = pPoints[i] - vEye;
        const float x = lcMaths::fDotProduct(d, vX), y = lcMaths::fDotProduct(d, vY),
                    z = lcMaths::fDotProduct(d, vZ);
        if (z < m_fNear)
            return;
        // Sides are kept as slopes per unit of depth: a point 2 to the right and 4 ahead gives
        // 0.5.
        fLeft = std::min(fLeft, x / z), fRight = std::max(fRight, x / z);
        fBottom = std::min(fBottom, y / z), fTop = std::max(fTop, y / z);
    }
    m_sFrustum.Narrow(fLeft, fRight, fBottom, fTop);
    m_sFrustum.Update(m_mCamera);
}
