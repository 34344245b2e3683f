#pragma once
#include <cstdint>

#include "lcarray.h" // the handle table

class lcStringAlloc;
class lgFontHandle;

// One font handle per logical name for the life of the render device; a font's identifier is
// its index in the table. Handles are owned and only added, never removed, until destruction.
// Published as g_pFontManager by the device that creates it. Main thread only.
class lgFontManager
{
public:
    lgFontManager() = default;
    lgFontManager(const lgFontManager&) = delete;
    lgFontManager& operator=(const lgFontManager&) = delete;
    virtual ~lgFontManager(); // destroys every handle
    // A new initialised handle, owned by the caller; none when the font cannot be made.
    virtual lgFontHandle* CreateFont(const lcStringAlloc& rName, float fSizeA, float fSizeB);

    // The index of the handle named rName (case ignored, the last added first), else a new
    // handle appended. False, rFontID untouched, when no handle could be made.
    bool FindOrCreateFont(const lcStringAlloc& rName, int32_t* pFontID, float fSizeA, float fSizeB);
    lgFontHandle* GetFont(int32_t iFontID) const; // none outside the table
    uint32_t GetFontCount() const { return m_aFonts.GetSize(); }
    // Every handle's OnLostDevice, before the device resets; OnResetDevice after it, false at
    // the first handle that fails.
    void OnLostDevice();
    bool OnResetDevice();

private:
    lcArray<lgFontHandle*> m_aFonts;
};

extern lgFontManager* g_pFontManager;
