#pragma once
#include <cfloat>
#include <cstdint>

#include "lcarray.h"  // the stage lists
#include "lcstring.h" // path and texture name
#include "p3d.h"      // the particle block's vectors

class lcIniSerialize;
class lgParticleBatch;
class lgParticleEmitter;

// A bias that a definition may leave out.
constexpr float k_ABSENT_BIAS = FLT_MAX;

// Colours are 0..255 per channel; times are fractions of a particle's life (the first and the
// last stage of a list keep time 0).
struct sParticleColorStage
{
    float m_afColor[4];
    float m_afBias[4];
    float m_fTime;
};

struct sParticleTextureStage
{
    float m_afFirst[2]; // u, v of the first corner
    float m_afSecond[2];
    float m_fTime;
    float m_afFirstBias[2];
    float m_afSecondBias[2];
};

struct sParticleSizeStage
{
    float m_afSize[2]; // x, y
    float m_afBias[2];
    float m_fTime;
};

// A particle definition read from "GFX/models/particles/<name>.ldp": its emitter, how colour,
// texture corners and size change over a particle's life, and how particles move. Makes the
// running batches that simulate and draw it. Main thread only.
class lgParticleAtomic
{
public:
    static constexpr int32_t k_MAX_STAGES = 256;

    lgParticleAtomic();
    lgParticleAtomic(const lgParticleAtomic&) = delete;
    lgParticleAtomic& operator=(const lgParticleAtomic&) = delete;
    virtual ~lgParticleAtomic(); // deletes the emitter
    // A running instance of the definition, owned by the caller; none in the base.
    virtual lgParticleBatch* CreateBatch() { return nullptr; }

    // Reads the definition of the name's base name (folders and extension dropped). The bounding
    // sphere is written in every case. False, reported, for a missing file, section or required
    // key, an unknown emitter type, a stage count outside 1..256, a Life not above 0 or a value
    // that is not a number list; what was read before stays.
    bool Load(const lcStringAlloc& rName, P3d& rCentre, float& rRadius, bool bRead = true);
    // The sections in file order, following the reader's mode.
    bool Transfer(lcIniSerialize& rIni);

    lcStringAlloc m_sPath;
    lcStringAlloc m_sRefusal; // why the last Load or Transfer failed
    // Load reports its failures; a loader that names them in its own report clears it.
    bool m_bReportFailures = true;
    int32_t m_iMaterialID = 0;
    lgParticleEmitter* m_pEmitter = nullptr; // owned
    lcArray<sParticleColorStage> m_aColorStages;
    lcStringAlloc m_sTextureName;
    lcArray<sParticleTextureStage> m_aTextureStages;
    lcArray<sParticleSizeStage> m_aSizeStages;
    float m_fLife = 0.0f; // seconds
    float m_fLifeBias = 0.0f;
    P3d m_vStart;
    P3d m_vDirection;
    P3d m_vDirectionBias{k_ABSENT_BIAS, k_ABSENT_BIAS, k_ABSENT_BIAS};
    float m_fInitVelocity = 0.0f;
    float m_fInitVelocityBias = 0.0f;
    float m_fGlobalRotation = 0.0f; // read, not used
    int32_t m_iGlobalUpdate = 0;    // read, not used

private:
    bool TransferEmitter(lcIniSerialize& rIni);
    bool TransferColors(lcIniSerialize& rIni);
    bool TransferTexture(lcIniSerialize& rIni);
    bool TransferSize(lcIniSerialize& rIni);
    bool TransferParticles(lcIniSerialize& rIni);
    // "NbStages" of the current section within 1..256 (reported otherwise).
    bool TransferStageCount(lcIniSerialize& rIni, const char* pSection, int32_t& rCount);
};
