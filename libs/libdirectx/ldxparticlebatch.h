#pragma once
#include "lgparticlebatch.h" // base class

// A particle batch of the Direct3D device: one camera-facing quad per particle, or a ribbon
// through the trail of a points-list emitter, written into its Immediate 3D object and drawn with
// one call inside the effect pass the owner has set up.
class ldxParticleBatch : public lgParticleBatch
{
public:
    using lgParticleBatch::lgParticleBatch;
    void Render(const lgMatrix& rCamera) override;
    // Writes the vertices for the camera (world transform); their number (0: nothing to draw).
    uint32_t BuildVertices(const lgMatrix& rCamera);

private:
    uint32_t BuildQuads(const lgMatrix& rCamera);
    uint32_t BuildRibbon(const lgMatrix& rCamera);
};
