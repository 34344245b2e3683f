/*
 * Places births in a cylinder or its outer shell around the local z axis, optionally sending them
 * outward.
 */
#include "lgparticleemittercylinder.h"

#include <cmath>

#include "lciniserialize.h"
#include "lgmatrix.h"

bool lgParticleEmitterCylinder::Transfer(lcIniSerialize& rIni)
{
    return Required(rIni.Float("Height", m_fHeight), "Height") &&
           Required(rIni.Float("Radius", m_fRadius), "Radius") &&
           rIni.FloatDefault("RadiusGap", m_fRadiusGap, 0.0f) &&
           rIni.IntDefault("UseShapeEmission", m_iUseShapeEmission, 0) &&
           rIni.FloatDefault("DirectionAngle", m_fDirectionAngle, 0.0f) &&
           lgParticleEmitter::Transfer(rIni);
}

void lgParticleEmitterCylinder::EmitPosition(P3d& rPosition, P3d& rDirection,
                                             const lgMatrix& rWorld) const
{
    // Radius 5 with gap 2 gives 3 to 5; a gap of 0 puts every birth on the surface, though the
    // draw is still made.
    const float fRho = m_fRadius - m_fRadiusGap * DrawR();
    const float a = 6.2831855f * DrawR();
    const float h = DrawR();
    const P3d vLocal(fRho * std::cos(a), fRho * std::sin(a), (h - 0.5f) * m_fHeight);
    rPosition = rWorld.TransformCoord(vLocal);
    if (m_iUseShapeEmission == 0)
        return;
    // Leaving z out makes the direction point straight away from the axis, whatever the height of
    // the birth.
    P3d vOut(vLocal.x, vLocal.y, 0.0f);
    vOut.Normalize();
    rDirection = rWorld.TransformNormal(vOut);
}

float lgParticleEmitterCylinder::BoundingRadius() const
{
    return 0.5f * std::sqrt(m_fHeight * m_fHeight + m_fRadius * m_fRadius);
}
