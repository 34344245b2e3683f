/*
 * Holds one keyframe of a light animation and blends two of them into a third. Transfer fills or
 * writes a frame, and Interpolate overwrites the frame it is called on with the blend. Interpolate
 * and Copy cast their arguments without a check, so callers must pass light frames.
 */
#include "lglightanimframe.h"

#include "lciniserialize.h"
#include "lcmemorymanager.h"
#include "lcstring.h"

lgAnimFrame* lgLightAnimFrame::Build()
{
    return LC_NEW(lgLightAnimFrame)();
}

void lgLightAnimFrame::Transfer(lcIniSerialize& rIni)
{
    rIni.Double("Time", m_tTime);
    rIni.Vector3("Color", m_vColor);
    rIni.Vector3("SpecularColor", m_vSpecularColor);
    rIni.Float("Radius", m_fRadius);
    rIni.Float("ConeAngle", m_fConeAngle);
}

void lgLightAnimFrame::Interpolate(double tTime, float fRatio, const lgAnimFrame& rA,
                                   const lgAnimFrame& rB)
{
    const lgLightAnimFrame& a = static_cast<const lgLightAnimFrame&>(rA);
    const lgLightAnimFrame& b = static_cast<const lgLightAnimFrame&>(rB);
    // The time is taken as given, not derived from the two frames.
    m_tTime = tTime;
    // Radii 2 and 6 at ratio 0.25 give 3. The ratio is not clamped, so one above 1 runs past b.
    m_fRadius = a.m_fRadius + (b.m_fRadius - a.m_fRadius) * fRatio;
    m_fConeAngle = a.m_fConeAngle + (b.m_fConeAngle - a.m_fConeAngle) * fRatio;
    m_vColor = a.m_vColor + (b.m_vColor - a.m_vColor) * fRatio;
    m_vSpecularColor = a.m_vSpecularColor + (b.m_vSpecularColor - a.m_vSpecularColor) * fRatio;
}

void lgLightAnimFrame::Reset()
{
    m_tTime = -1.0;
    m_vColor = P3d();
    m_vSpecularColor = P3d();
    m_fRadius = 0.0f;
    m_fConeAngle = 0.0f;
}

void lgLightAnimFrame::Copy(const lgAnimFrame& rOther)
{
    const lgLightAnimFrame& r = static_cast<const lgLightAnimFrame&>(rOther);
    m_tTime = r.m_tTime;
    m_vColor = r.m_vColor;
    m_vSpecularColor = r.m_vSpecularColor;
    m_fRadius = r.m_fRadius;
    m_fConeAngle = r.m_fConeAngle;
}

void lgLightAnimFrame::GetTypeName(lcStringAlloc& rOut) const
{
    rOut.AssignText("LIGHT");
}
