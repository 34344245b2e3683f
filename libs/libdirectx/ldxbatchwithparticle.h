#pragma once
#include <cstdint>

#include "ldxbatch.h" // base class

class lgParticleBatch;

// The batch of a particle atomic: no mesh, one cell of the particle material, and a running
// particle system simulated in world space (its cell draws with the identity as world matrix).
class ldxBatchWithParticle : public ldxBatch
{
public:
    // Takes ownership of the running system; uMaterialId is the description's material.
    ldxBatchWithParticle(const lgObjectAtomic* pAtomic, lgParticleBatch* pParticle,
                         uint32_t uMaterialId);
    ~ldxBatchWithParticle() override; // deletes the particle system first

    bool Create(const lgVerticeComponents& rComponents, uint32_t uTriangles,
                uint32_t uVertices) override;
    bool SetVertices(const uint8_t* pData) override;
    bool SetTriangles(const lcArray<lgMaterialSubset*>& rSubsets) override;
    bool Optimize() override { return true; }
    bool SetLightmapUV(const lcArray<sLightmapUV>& rUVs) override;
    // The live particles as camera-facing quads for the scene manager's camera, inside the pass
    // the caller set up; nothing before the first update.
    bool DrawAllSubsets() override;
    bool DrawSubset(uint32_t uMaterialId) override;
    void SetLightingMode(bool bLightmaps, bool bLitBesides) override;
    // Advances the system by fTime seconds at the emitter's world matrix, only while shown.
    bool UpdateParticles(float fTime, const lgMatrix& rWorld) override;
    void Restart() override;

    lgParticleBatch* GetParticle() const { return m_pParticle; }

private:
    lgParticleBatch* m_pParticle; // owned
};
