#pragma once
#include "lgparticleatomic.h" // base class

// A particle definition of the Direct3D device: its batches draw through Immediate 3D objects.
class ldxParticleAtomic : public lgParticleAtomic
{
public:
    // A batch with an Immediate 3D object of six vertices per particle; owned by the caller.
    // None without a device or when the definition has no emitter (it was not loaded).
    lgParticleBatch* CreateBatch() override;
};
