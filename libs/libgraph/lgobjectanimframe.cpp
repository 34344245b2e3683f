/*
 * Holds the transform of an animation frame, made from scale, translation and rotation, and blends
 * it between frames. The ini data carries only S, R and T, so Transfer works out the matrix after
 * reading them. Interpolate and Copy cast their arguments without a check, so these must be
 * lgObjectAnimFrame objects.
 */
#include "lgobjectanimframe.h"

#include "d3dx9math.h"
#include "lciniserialize.h"
#include "lcmemorymanager.h"
#include "lcstring.h"

namespace
{
constexpr float k_DEGREES_TO_RADIANS = 0.017453292f;

lgMatrix FromD3dx(const D3DXMATRIX& r)
{
    lgMatrix m;
    for (uint32_t i = 0; i < 4; ++i)
        for (uint32_t j = 0; j < 4; ++j)
            m(i, j) = r.m[i][j];
    return m;
}
} // namespace

lgAnimFrame* lgObjectAnimFrame::Build()
{
    return LC_NEW(lgObjectAnimFrame)();
}

// The scaling comes last and so scales the translation too: T = (2, 0, 0) with S = (3, 1, 1) puts
// the position at x = 6.
void lgObjectAnimFrame::ComputeMatrix(lgMatrix& rOut, const P3d& rS, const P3d& rT, const P3d& rR,
                                      bool bAboutCentre)
{
    D3DXMATRIX m;
    rOut.SetIdentity();
    if (rR.x != 0.0f || rR.y != 0.0f || rR.z != 0.0f)
    {
        // Moves the point (0.5, 0.5) to the origin for the turn; the opposite shift below puts it
        // back, so that point stays fixed under a turn about z.
        if (bAboutCentre)
            rOut = rOut * FromD3dx(*D3DXMatrixTranslation(&m, -0.5f, -0.5f, 0.0f));
        if (rR.x != 0.0f)
            rOut = rOut * FromD3dx(*D3DXMatrixRotationX(&m, rR.x * k_DEGREES_TO_RADIANS));
        if (rR.y != 0.0f)
            rOut = rOut * FromD3dx(*D3DXMatrixRotationY(&m, rR.y * k_DEGREES_TO_RADIANS));
        if (rR.z != 0.0f)
            rOut = rOut * FromD3dx(*D3DXMatrixRotationZ(&m, rR.z * k_DEGREES_TO_RADIANS));
        if (bAboutCentre)
            rOut = rOut * FromD3dx(*D3DXMatrixTranslation(&m, 0.5f, 0.5f, 0.0f));
    }
    if (rT.x != 0.0f || rT.y != 0.0f || rT.z != 0.0f)
        rOut = rOut * FromD3dx(*D3DXMatrixTranslation(&m, rT.x, rT.y, rT.z));
    if (rS.x != 1.0f || rS.y != 1.0f || rS.z != 1.0f)
        rOut = rOut * FromD3dx(*D3DXMatrixScaling(&m, rS.x, rS.y, rS.z));
}

void lgObjectAnimFrame::Transfer(lcIniSerialize& rIni)
{
    rIni.Double("Time", m_tTime);
    rIni.Vector3("S", m_vS);
    rIni.Vector3("R", m_vR);
    rIni.Vector3("T", m_vT);
    if (rIni.IsReading())
        ComputeMatrix(m_mTransform, m_vS, m_vT, m_vR, false);
}

void lgObjectAnimFrame::Interpolate(double tTime, float fRatio, const lgAnimFrame& rA,
                                    const lgAnimFrame& rB)
{
    m_tTime = tTime;
    // This overwrites the frame's own matrix before rB is read, so rB must be a different object
    // from this frame; rA may be the same.
    m_mTransform = static_cast<const lgObjectAnimFrame&>(rA).m_mTransform;
    m_mTransform.BlendSlerp(static_cast<const lgObjectAnimFrame&>(rB).m_mTransform, fRatio);
}

void lgObjectAnimFrame::Reset()
{
    m_tTime = -1.0;
    m_mTransform.SetIdentity();
    m_vS = P3d(1.0f, 1.0f, 1.0f);
    m_vT = P3d();
    m_vR = P3d();
}

void lgObjectAnimFrame::Copy(const lgAnimFrame& rOther)
{
    const lgObjectAnimFrame& r = static_cast<const lgObjectAnimFrame&>(rOther);
    m_tTime = r.m_tTime;
    m_mTransform = r.m_mTransform;
    m_vS = r.m_vS;
    m_vT = r.m_vT;
    m_vR = r.m_vR;
}

void lgObjectAnimFrame::GetTypeName(lcStringAlloc& rOut) const
{
    rOut.AssignText("OBJECT");
}
