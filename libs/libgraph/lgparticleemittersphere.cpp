/*
 * Places a particle in a shell by drawing two angles and a depth, then moves it to world space;
 * with shape emission on, the direction is turned outward as well.
 */
#include "lgparticleemittersphere.h"

#include <cmath>

#include "lciniserialize.h"
#include "lgmatrix.h"

bool lgParticleEmitterSphere::Transfer(lcIniSerialize& rIni)
{
    return Required(rIni.Float("Radius", m_fRadius), "Radius") &&
           rIni.FloatDefault("RadiusGap", m_fRadiusGap, 0.0f) &&
           rIni.IntDefault("UseShapeEmission", m_iUseShapeEmission, 0) &&
           lgParticleEmitter::Transfer(rIni);
}

void lgParticleEmitterSphere::EmitPosition(P3d& rPosition, P3d& rDirection,
                                           const lgMatrix& rWorld) const
{
    const float a = 6.2831855f * DrawR();
    const float b = 6.2831855f * DrawR();
    // With radius 10 and gap 2, a draw of 0.5 gives 10 - 2 * 0.5 = 9.
    const float fRho = m_fRadius - m_fRadiusGap * DrawR();
    const P3d vOffset(fRho * std::sin(a) * std::cos(b), fRho * std::cos(a),
                      fRho * std::sin(a) * std::sin(b));
    const P3d vLocal = rPosition + vOffset;
    rPosition = rWorld.TransformCoord(vLocal);
    if (m_iUseShapeEmission == 0)
        return;
    P3d vOut = vLocal;
    vOut.Normalize();
    rDirection = rWorld.TransformNormal(vOut);
}
