#pragma once
#include <cstdint>

#include "lcarray.h" // lines and buckets, held by value

class lcStringAlloc;
class lgDevice;
class lgObject;
class lgObjectMain;
class lgTexture;
struct lgLensFlare;
struct lgBillboard;

// Shares object definitions and textures. A definition is loaded with the other definitions of
// its file at the first request for any of them and lives while instances of it exist; a texture
// lives while its reference count is above 0. Created and owned by the graph engine, published as
// g_pCache (g_pResourceCache) until destroyed. Main thread only.
class lgResourceCache
{
public:
    static constexpr uint32_t k_BUCKETS = 256; // texture map buckets (a power of two)

    explicit lgResourceCache(lgDevice* pDevice); // publishes the globals; the device is borrowed
    ~lgResourceCache();                          // frees every object and texture, clears the globals
    lgResourceCache(const lgResourceCache&) = delete;
    lgResourceCache& operator=(const lgResourceCache&) = delete;

    // A new instance of the object (empty name: the file's first definition), loading the file
    // on the first request; null with a report when the file or the object is missing. A file
    // that failed to load is reported once (by the device when it was refused, else "not found")
    // and not read again until FreeObjects.
    lgObject* GetObject(const lcStringAlloc& rFile, const lcStringAlloc& rObject);
    // Index of the first line of the file holding the object; -2 when the file is loaded but holds
    // no such object, -1 when the file is not loaded.
    int32_t FindLine(const lcStringAlloc& rFile, const lcStringAlloc& rObject) const;
    bool LoadObjectFile(const lcStringAlloc& rFile);
    // A new instance of the lens flare's definition, filed under the description's key (flares
    // of one key share it), built by the device on the first request; null with a report.
    lgObject* GetLensFlareObject(const lgLensFlare& rFlare);
    bool LoadLensFlare(const lgLensFlare& rFlare);
    // A new instance of the billboard's definition, filed under its key, built by the device on
    // the first request; null with a report.
    lgObject* GetBillboardObject(const lgBillboard& rBillboard);
    // Deletes the instance; the last instance of a definition takes the definition with it.
    void ReleaseObject(lgObject* pObject);
    // Deletes every instance and definition (level unload).
    void FreeObjects();

    // The named texture (dimension 2 plain, 3 cube) with its count raised; null with a report.
    lgTexture* GetTexture(const lcStringAlloc& rName, uint32_t uDimension, bool bMipMap);
    void ReleaseTexture(lgTexture* pTexture); // a texture not filed here is ignored

    uint32_t GetLineCount() const { return m_aLines.GetSize(); }
    const lgObjectMain* GetLineDefinition(uint32_t uLine) const; // null for a hole
    uint32_t GetLineInstanceCount(uint32_t uLine) const;
    uint32_t GetTextureCount(const lcStringAlloc& rName) const; // 0 when not filed

private:
    struct sCacheLine;
    struct sTextureLine;

    int32_t MakeInstance(uint32_t uLine, lgObject*& rpObject);
    // Files the definitions a device built (deleting them when it failed); the device's answer.
    bool FileBuilt(bool bBuilt, lcArray<lgObjectMain*>& rDefinitions);
    // A new instance of the definition filed under the key; null with a report.
    lgObject* InstanceOfKey(const lcStringAlloc& rKey);
    void FileDefinition(lgObjectMain* pDefinition);
    void FreeLine(uint32_t uLine);
    static uint32_t Hash(const lcStringAlloc& rName);
    bool HasFailed(const lcStringAlloc& rFile) const; // refused since the last FreeObjects
    sTextureLine* FindTexture(const lcStringAlloc& rName, uint32_t* pBucket, uint32_t* pSlot) const;

    lgDevice* m_pDevice;                      // borrowed: outlives the cache
    lcArray<sCacheLine*> m_aLines;            // owned; released lines leave null holes
    int32_t m_iFreeLine = -1;                 // a hole to fill, -1 when none is known
    lcArray<sTextureLine*> m_aBuckets[k_BUCKETS]; // owned lines
    lcArray<lcStringAlloc*> m_aFailedFiles;       // owned; files refused, till FreeObjects
    // Owned "folder|name" of the textures that failed, till FreeObjects: a font drawn every
    // frame would otherwise look its missing picture up, and report it, at every frame.
    lcArray<lcStringAlloc*> m_aFailedTextures;
};

extern lgResourceCache* g_pCache;
extern lgResourceCache* g_pResourceCache;
