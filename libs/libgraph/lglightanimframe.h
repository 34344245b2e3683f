#pragma once

#include "lganimframe.h" // base class
#include "p3d.h"         // colours, held by value

// "LIGHT" frames: colours, radius and cone angle of a light.
class lgLightAnimFrame : public lgAnimFrame
{
public:
    lgLightAnimFrame() { Reset(); }
    static lgAnimFrame* Build();

    void Transfer(lcIniSerialize& rIni) override; // "Time", "Color", "SpecularColor", "Radius",
                                                  // "ConeAngle"
    void Interpolate(double tTime, float fRatio, const lgAnimFrame& rA,
                     const lgAnimFrame& rB) override;
    void Reset() override;
    void Copy(const lgAnimFrame& rOther) override;
    void GetTypeName(lcStringAlloc& rOut) const override;

    P3d m_vColor;
    P3d m_vSpecularColor;
    float m_fRadius = 0.0f;
    float m_fConeAngle = 0.0f;
};
