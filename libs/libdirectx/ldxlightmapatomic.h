#pragma once
#include <cstdint>

#include "lcarray.h"        // coordinates, held by value
#include "ldxbatch.h"       // sLightmapUV
#include "lgtransferable.h" // base class

// The lightmap coordinates of one mesh batch: one (u, v) pair per vertex.
class ldxLightmapAtomic : public lgTransferable
{
public:
    ~ldxLightmapAtomic() override;
    // The atomic record with the file's precision (16: half floats, 32: floats), both ways; a
    // count beyond the file is reported and fails before anything is allocated.
    bool Transfer(lcStream& rStream, uint32_t uPrecision) override;

    lcArray<sLightmapUV> m_aUVs;
};
