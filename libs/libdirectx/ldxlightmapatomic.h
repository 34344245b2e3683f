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
    // The record slot: a write-mode stream goes to Write (the tools' path), any other to Read.
    bool Transfer(lcStream& rStream, uint32_t uPrecision) override;
    // The atomic record with the file's precision (16: half floats, 32: floats). Only a
    // read-mode stream is read; another mode is a caller's error, reported, and changes nothing.
    // A count beyond the file is refused before anything is allocated.
    bool Read(lcStream& rStream, uint32_t uPrecision);
    // The same record written from the coordinates held, for the tools that make ".ldl" files.
    bool Write(lcStream& rStream, uint32_t uPrecision);

    lcArray<sLightmapUV> m_aUVs;
};
