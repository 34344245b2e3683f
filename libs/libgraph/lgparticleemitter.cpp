/*
 * Creates emitters by kind name and reads the settings they share. A derived Transfer reads its
 * own keys first and then calls the one here, which moves on to the "Emission" section; both pass
 * required keys through Required, so a failure leaves its reason in m_sRefusal.
 */
#include "lgparticleemitter.h"

#include <strings.h>

#include "lciniserialize.h"
#include "lcglobals.h"
#include "lcmaths.h"
#include "lcmemorymanager.h"
#include "lgparticleemitterbox.h"
#include "lgparticleemittercylinder.h"
#include "lgparticleemitterpointslist.h"
#include "lgparticleemittersphere.h"

namespace
{
template <typename T> lgParticleEmitter* Make()
{
    return LC_NEW(T)();
}

struct sKindRow
{
    E_PARTICLE_EMITTER m_eKind;
    lgParticleEmitter* (*m_pCreate)();
    const char* m_pName;
};

// The closing row has no creator, so Create must test the pointer before calling it, even when a
// name matches.
constexpr sKindRow k_aKINDS[] = {
    {E_PARTICLE_EMITTER_BOX, &Make<lgParticleEmitterBox>, "BOX"},
    {E_PARTICLE_EMITTER_SPHERE, &Make<lgParticleEmitterSphere>, "SPHERE"},
    {E_PARTICLE_EMITTER_CYLINDER, &Make<lgParticleEmitterCylinder>, "CYLINDER"},
    {E_PARTICLE_EMITTER_POINTSLIST, &Make<lgParticleEmitterPointsList>, "POINTSLIST"},
    {E_PARTICLE_EMITTER_MAX, nullptr, "The end"},
};
} // namespace

lgParticleEmitter::lgParticleEmitter(E_PARTICLE_EMITTER eKind)
    : m_eKind(eKind), m_iTrail(eKind == E_PARTICLE_EMITTER_POINTSLIST ? 1 : 0)
{
}

lgParticleEmitter* lgParticleEmitter::Create(const char* pName)
{
    for (const sKindRow& rRow : k_aKINDS)
        if (strcasecmp(rRow.m_pName, pName) == 0)
            return rRow.m_pCreate != nullptr ? rRow.m_pCreate() : nullptr;
    return nullptr;
}

// Hands bFound back so that calls chain with &&; the chain stops at the first missing key, which
// is the one noted.
bool lgParticleEmitter::Required(bool bFound, const char* pKey)
{
    if (!bFound)
        m_sRefusal.Format("no key %s", pKey);
    return bFound;
}

float lgParticleEmitter::DrawR()
{
    // A raw 0 gives 0 and 32767 gives exactly 1, so both ends can occur.
    return static_cast<float>(lcRand()) / 32767.0f;
}

bool lgParticleEmitter::Transfer(lcIniSerialize& rIni)
{
    // Members after the first failure keep their earlier values, but the count is still clamped
    // below: 0 becomes 1, 4000 becomes 1000.
    const bool bRead =
        Required(rIni.Section("Emission"), "Emission") && rIni.IntDefault("Seed", m_iSeed, 1) &&
        Required(rIni.Int("MaxParticles", m_iMaxParticles), "MaxParticles") &&
        Required(rIni.Int("Rate", m_iRate), "Rate") && rIni.IntDefault("Bias", m_iRateBias, 0) &&
        Required(rIni.Double("Gap", m_dGap), "Gap") &&
        rIni.FloatDefault("BiasGap", m_fGapBias, 0.0f);
    // More would overrun the six vertices a particle has in its Immediate 3D object.
    m_iMaxParticles = m_iMaxParticles < 1                 ? 1
                      : m_iMaxParticles > k_MAX_PARTICLES ? k_MAX_PARTICLES
                                                          : m_iMaxParticles;
    return bRead;
}
