#pragma once

#include "ldxobjectmain.h" // base class

// The definition of a lens flare (built by ldxObjectMain::BuildLensFlare): its instances are
// objects in lens-flare mode, not entered in the definition's instance list.
class ldxLensFlareMain : public ldxObjectMain
{
public:
    // Owned by the caller.
    lgObject* Instantiate() override;
};
