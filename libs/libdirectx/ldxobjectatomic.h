#pragma once

#include "lgobjectatomic.h" // base class

class ldxBatch;

// The Direct3D atomic: makes the batch through which an instance draws it.
class ldxObjectAtomic : public lgObjectAtomic
{
public:
    // The filled batch of this atomic (an empty batch for an atomic without vertices; with
    // tangents and binormals when asked); null when the mesh cannot be made. Owned by the caller.
    ldxBatch* CreateBatch(bool bTangents) const;
};
