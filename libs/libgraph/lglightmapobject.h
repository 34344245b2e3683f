#pragma once
#include <cstdint>

#include "lcarray.h"  // atomics, held by value
#include "lcstring.h" // name, held by value

class lcStream;
class lgTransferable;

// The lightmap coordinates of one lit object of a level: one atomic record per mesh batch, in the
// reverse order of the object's batches. Owns its atomics.
class lgLightmapObject
{
public:
    lgLightmapObject() = default;
    virtual ~lgLightmapObject();
    lgLightmapObject(const lgLightmapObject&) = delete;
    lgLightmapObject& operator=(const lgLightmapObject&) = delete;

    virtual lgTransferable* CreateAtomic() = 0;
    // The object record with the file's precision, both ways; a count beyond the file is
    // reported and fails before anything is allocated.
    bool Transfer(lcStream& rStream, uint32_t uPrecision);
    void AddAtomic(lgTransferable* pAtomic); // takes ownership (writers)

    uint32_t GetAtomicCount() const { return m_aAtomics.GetSize(); }
    lgTransferable* GetAtomic(uint32_t uIndex) const { return m_aAtomics[uIndex]; }
    const lcStringAlloc& GetName() const { return m_sName; }
    void SetName(const lcStringAlloc& rName) { m_sName.Assign(rName); }

protected:
    lcArray<lgTransferable*> m_aAtomics; // owned
    lcStringAlloc m_sName;
};
