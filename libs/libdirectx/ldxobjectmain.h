#pragma once

#include "lgobjectmain.h" // base class

// The Direct3D object definition: its instances are ldxObject.
class ldxObjectMain : public lgObjectMain
{
public:
    // A new initialised instance, listed in this definition; owned by the caller (the cache).
    lgObject* Instantiate() override;
};
