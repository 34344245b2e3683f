#pragma once
#include <cstdint>

#include "lcarray.h" // the two lists

class ldxImmediate3D;
class ldxRenderTexture;

// The device's render textures and Immediate 3D objects, whose resources live in the default
// pool: released before a device reset and made again after it. The objects are owned by their
// callers and leave the lists when destroyed. Published as g_pDevResourceManager while the
// device runs. Main thread only.
class ldxDeviceResourceManager
{
public:
    ldxDeviceResourceManager() = default;
    ~ldxDeviceResourceManager(); // the objects still listed lose the list, not their memory
    ldxDeviceResourceManager(const ldxDeviceResourceManager&) = delete;
    ldxDeviceResourceManager& operator=(const ldxDeviceResourceManager&) = delete;

    void Add(ldxRenderTexture* pTexture);
    void Add(ldxImmediate3D* pObject);
    void Forget(const ldxRenderTexture* pTexture);
    void Forget(const ldxImmediate3D* pObject);
    void ReleaseAll();
    // Every render texture again with its size and creation flags (the Immediate 3D buffers are
    // made again at their next upload); false at the first texture that cannot be made.
    bool RestoreAll();
    uint32_t GetRenderTextureCount() const { return m_apRenderTextures.GetSize(); }
    uint32_t GetImmediateCount() const { return m_apImmediates.GetSize(); }

private:
    lcArray<ldxRenderTexture*> m_apRenderTextures; // borrowed
    lcArray<ldxImmediate3D*> m_apImmediates;       // borrowed
};

extern ldxDeviceResourceManager* g_pDevResourceManager;
