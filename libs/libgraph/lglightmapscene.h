#pragma once
#include <cstdint>

#include "lcarray.h" // objects, held by value

class lcStream;
class lgLightmapObject;

// A level's lightmap file: the precision of its coordinates (16: half floats, 32: floats) and one
// lightmap object per lit object of the level. Lives for one lightmap load. Owns its objects.
class lgLightmapScene
{
public:
    lgLightmapScene() = default;
    virtual ~lgLightmapScene();
    lgLightmapScene(const lgLightmapScene&) = delete;
    lgLightmapScene& operator=(const lgLightmapScene&) = delete;

    virtual lgLightmapObject* CreateObject() = 0;
    // The whole file, both ways. A precision other than 16 or 32, a count beyond the file or a
    // short read fails; objects read before a failure stay.
    bool Transfer(lcStream& rStream);
    // Reads the file pName from rStream; a refused file gets one report naming it and the fault.
    bool ReadFile(lcStream& rStream, const char* pName);
    void AddObject(lgLightmapObject* pObject); // takes ownership (writers)

    uint32_t GetPrecision() const { return m_uPrecision; }
    void SetPrecision(uint32_t uPrecision) { m_uPrecision = uPrecision; }
    uint32_t GetObjectCount() const { return m_aObjects.GetSize(); }
    lgLightmapObject* GetObject(uint32_t uIndex) const { return m_aObjects[uIndex]; }

protected:
    uint32_t m_uPrecision = 32;
    lcArray<lgLightmapObject*> m_aObjects; // owned
};
