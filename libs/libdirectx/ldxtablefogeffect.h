#pragma once
#include <cstdint>

#include "lgfog.h" // settings, held by value

struct IDirect3DDevice9;

// The level's fog through the device's fixed-function table fog: linear, exponential or squared
// exponential over the depth in the device's colour. Main thread only.
class ldxTableFogEffect
{
public:
    // Borrowed device; bSupported: the device reports table fog.
    void Init(IDirect3DDevice9* pDevice, bool bSupported);
    // New settings, enabled when their type is not 0 and the device shows at least their minimum
    // number of local views; then Apply.
    void Set(const lgFog& rFog, uint32_t uLocalViews);
    // Enabled again for a new number of local views (Apply is left to the caller).
    void SetViewCount(uint32_t uLocalViews);
    // The fog render states (fog off while not enabled).
    void Apply() const;
    bool IsEnabled() const { return m_bEnabled && m_bSupported; }
    bool IsSupported() const { return m_bSupported; }
    const lgFog& GetFog() const { return m_sFog; }

private:
    IDirect3DDevice9* m_pDevice = nullptr; // borrowed
    lgFog m_sFog;
    bool m_bSupported = false;
    bool m_bEnabled = false;
};
