#pragma once

#include "lganimframe.h" // base class
#include "lgmatrix.h"    // transform, held by value
#include "p3d.h"         // S, T, R, held by value

// "OBJECT" frames: the transform of an atomic, from scale, translation and rotation (degrees
// about X, then Y, then Z).
class lgObjectAnimFrame : public lgAnimFrame
{
public:
    lgObjectAnimFrame() { Reset(); }
    static lgAnimFrame* Build();

    void Transfer(lcIniSerialize& rIni) override; // "Time", "S", "R", "T"; then the matrix
    // The transform blends toward b's (position linear, rotation slerp); S, T, R unchanged.
    void Interpolate(double tTime, float fRatio, const lgAnimFrame& rA,
                     const lgAnimFrame& rB) override;
    void Reset() override;
    void Copy(const lgAnimFrame& rOther) override;
    void GetTypeName(lcStringAlloc& rOut) const override;
    // Rotations about X, Y, Z (the non-zero ones), then the translation, then the scaling; a
    // texture turns about its centre (0.5, 0.5) when bAboutCentre.
    static void ComputeMatrix(lgMatrix& rOut, const P3d& rS, const P3d& rT, const P3d& rR,
                              bool bAboutCentre);

    lgMatrix m_mTransform;
    P3d m_vS;
    P3d m_vT;
    P3d m_vR;
};
