#pragma once

#include "lglightmapobject.h" // base class

// A lightmap object whose atomics are ldxLightmapAtomic.
class ldxLightmapObject : public lgLightmapObject
{
public:
    lgTransferable* CreateAtomic() override; // a new empty ldxLightmapAtomic
};
