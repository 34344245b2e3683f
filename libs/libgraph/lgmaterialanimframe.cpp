/*
 * Holds one keyframe of a material animation: three vectors, the self-illumination and a texture
 * matrix computed from the vectors. The matrix is not part of the ini data, so it is computed
 * after a read and after a blend. Code that changes the vectors directly must compute it again.
 */
#include "lgmaterialanimframe.h"

#include "lciniserialize.h"
#include "lcmemorymanager.h"
#include "lcstring.h"
#include "lgobjectanimframe.h"

namespace
{
P3d Lerp(const P3d& a, const P3d& b, float f)
{
    return P3d(a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f);
}
} // namespace

lgAnimFrame* lgMaterialAnimFrame::Build()
{
    return LC_NEW(lgMaterialAnimFrame)();
}

void lgMaterialAnimFrame::Transfer(lcIniSerialize& rIni)
{
    rIni.Double("Time", m_tTime);
    rIni.Vector3("S", m_vS);
    rIni.Vector3("R", m_vR);
    rIni.Vector3("T", m_vT);
    rIni.Float("SelfIllum", m_fSelfIllum);
    // The arguments go S, T, R, unlike the keys above; all three are P3d, so a swap would still
    // compile.
    if (rIni.IsReading())
        lgObjectAnimFrame::ComputeMatrix(m_mTexture, m_vS, m_vT, m_vR, true);
}

void lgMaterialAnimFrame::Interpolate(double tTime, float fRatio, const lgAnimFrame& rA,
                                      const lgAnimFrame& rB)
{
    const lgMaterialAnimFrame& a = static_cast<const lgMaterialAnimFrame&>(rA);
    const lgMaterialAnimFrame& b = static_cast<const lgMaterialAnimFrame&>(rB);
    m_tTime = tTime;
    m_fSelfIllum = a.m_fSelfIllum + (b.m_fSelfIllum - a.m_fSelfIllum) * fRatio;
    m_vS = Lerp(a.m_vS, b.m_vS, fRatio);
    m_vR = Lerp(a.m_vR, b.m_vR, fRatio);
    m_vT = Lerp(a.m_vT, b.m_vT, fRatio);
    // Built from the blended vectors, since blending matrices distorts turns: halfway between 0
    // and 90 degrees, the averaged matrix would scale by about 0.71.
    lgObjectAnimFrame::ComputeMatrix(m_mTexture, m_vS, m_vT, m_vR, true);
}

void lgMaterialAnimFrame::Reset()
{
    m_tTime = -1.0;
    m_mTexture.SetIdentity();
    m_vS = P3d(1.0f, 1.0f, 1.0f);
    m_vT = P3d();
    m_vR = P3d();
    m_fSelfIllum = 1.0f;
}

void lgMaterialAnimFrame::Copy(const lgAnimFrame& rOther)
{
    const lgMaterialAnimFrame& r = static_cast<const lgMaterialAnimFrame&>(rOther);
    m_tTime = r.m_tTime;
    m_mTexture = r.m_mTexture;
    m_vS = r.m_vS;
    m_vT = r.m_vT;
    m_vR = r.m_vR;
    m_fSelfIllum = r.m_fSelfIllum;
}

void lgMaterialAnimFrame::GetTypeName(lcStringAlloc& rOut) const
{
    rOut.AssignText("MATERIAL");
}
