/*
 * Puts a new particle at the world transform's position, overwriting the start position passed in
 * and leaving the direction as the caller set it.
 */
#include "lgparticleemitterpointslist.h"

#include "lciniserialize.h"
#include "lgmatrix.h"

bool lgParticleEmitterPointsList::Transfer(lcIniSerialize& rIni)
{
    return rIni.FloatDefault("MaxDistance", m_fMaxDistance, 0.5f) &&
           rIni.FloatDefault("MinDistance", m_fMinDistance, 0.0f) &&
           lgParticleEmitter::Transfer(rIni);
}

void lgParticleEmitterPointsList::EmitPosition(P3d& rPosition, P3d&, const lgMatrix& rWorld) const
{
    rPosition = rWorld.GetPosition();
}
