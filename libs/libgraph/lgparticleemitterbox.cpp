/*
 * Scatters births through a box around the start position, offsetting in local space before the
 * world transform so that the box turns with the emitter.
 */
#include "lgparticleemitterbox.h"

#include <algorithm>
#include <cmath>

#include "lciniserialize.h"
#include "lgmatrix.h"

bool lgParticleEmitterBox::Transfer(lcIniSerialize& rIni)
{
    return Required(rIni.Vector3("Size", m_vSize), "Size") && lgParticleEmitter::Transfer(rIni);
}

void lgParticleEmitterBox::EmitPosition(P3d& rPosition, P3d&, const lgMatrix& rWorld) const
{
    // Size 4 and a draw of 0.75 shift x by 1.
    rPosition.x += (DrawR() - 0.5f) * m_vSize.x;
    rPosition.y += (DrawR() - 0.5f) * m_vSize.y;
    rPosition.z += (DrawR() - 0.5f) * m_vSize.z;
    rPosition = rWorld.TransformCoord(rPosition);
}

float lgParticleEmitterBox::BoundingRadius() const
{
    return 0.5f * std::sqrt(3.0f) * std::max({m_vSize.x, m_vSize.y, m_vSize.z});
}
