#pragma once

#include "ldxbatch.h" // base class

// The batch of a lens-flare atomic: its cells carry the flare's intensity for the current view,
// which the lens-flare pass reads to skip hidden flares and draws as the flare's alpha.
class ldxBatchLensFlare : public ldxBatch
{
public:
    using ldxBatch::ldxBatch;

    // Every cell's immediate-effect parameters take the intensity (0 to 1).
    bool SetIntensity(float fIntensity) override;
};
