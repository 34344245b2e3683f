#pragma once
#include "lgdisplay.h" // base class

// The display list filled from a Direct3D adapter's modes.
class ldxDisplay : public lgDisplay
{
public:
    // pParams: the IDirect3D9, adapter, format (X8R8G8B8) and the bits to record (32).
    void Init(const sDisplayInitParams* pParams) override;
    bool Refresh() override;
};
