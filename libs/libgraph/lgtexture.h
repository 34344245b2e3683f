#pragma once
#include <cstdint>

#include "lcstring.h" // name, held by value

// An image loaded for drawing: a plain 2D texture (dimension 2) or a cube texture (dimension 3).
// Always obtained through the resource cache, which files it under the name it was asked for.
class lgTexture
{
public:
    lgTexture() = default;
    virtual ~lgTexture() = default;
    lgTexture(const lgTexture&) = delete;
    lgTexture& operator=(const lgTexture&) = delete;

    // Loads the named image below the device's texture folder; false when nothing could be loaded.
    virtual bool Load(const lcStringAlloc& rName, uint32_t uDimension, bool bMipMap) = 0;

    const lcStringAlloc& GetName() const { return m_sName; }
    uint32_t GetWidth() const { return m_uWidth; }
    uint32_t GetHeight() const { return m_uHeight; }

protected:
    uint32_t m_uWidth = 0;  // of the source image
    uint32_t m_uHeight = 0;
    lcStringAlloc m_sName;  // the name asked for: the cache's key
};
