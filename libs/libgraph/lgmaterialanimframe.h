#pragma once

#include "lganimframe.h" // base class
#include "lgmatrix.h"    // texture matrix, held by value
#include "p3d.h"         // S, T, R, held by value

// "MATERIAL" frames: a texture matrix (turning about the texture's centre) and the
// self-illumination.
class lgMaterialAnimFrame : public lgAnimFrame
{
public:
    lgMaterialAnimFrame() { Reset(); }
    static lgAnimFrame* Build();

    void Transfer(lcIniSerialize& rIni) override; // "Time", "S", "R", "T", "SelfIllum"
    // Every value linear between a and b; the matrix computed again.
    void Interpolate(double tTime, float fRatio, const lgAnimFrame& rA,
                     const lgAnimFrame& rB) override;
    void Reset() override;
    void Copy(const lgAnimFrame& rOther) override;
    void GetTypeName(lcStringAlloc& rOut) const override;

    lgMatrix m_mTexture;
    P3d m_vS;
    P3d m_vT;
    P3d m_vR;
    float m_fSelfIllum = 1.0f;
};
