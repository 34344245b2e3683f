#pragma once
#include <cstdint>

#include "lghud.h" // base class

class lcStringAlloc;
class lgTexture;

// A HUD picture of the Direct3D device: one texture of the resource cache drawn as one sprite.
class ldxHud : public lgHud
{
public:
    ~ldxHud() override; // releases the texture through the resource cache
    // Measures y downward from the view's top. Camera-coordinate placement is reported (it has
    // no known user) and still converted.
    int32_t ComputePosition(const sViewRect& rView, const sViewRect& rTotalView) override;
    // Queues the whole picture as one sprite at the last computed position, scaled, in the
    // element's colour and render layer. Nothing without a picture or a sprite renderer.
    void Render() override;

    // Loads "Graph/" + rName through the resource cache (the device's texture folder cut after
    // its third-last '/' meanwhile) and takes the picture's size. False without a device or cache.
    bool LoadPicture(const lcStringAlloc& rName);
    lgTexture* GetTexture() const { return m_pTexture; }
    // The render layer of the sprite batch: the main camera view's layers come after the others.
    int32_t GetRenderLayer() const;
    // The D3D colour of a colour record: alpha << 24 | red << 16 | green << 8 | blue.
    static uint32_t PackColor(const sColorRecord& rColor);

    // The offset of the main camera view adapted to the screen (the menus' 1024 x 768 layout).
    static void AdaptOffset(const sViewRect& rTotalView, int32_t iAlignX, int32_t iAlignY,
                            int32_t& rOffsetX, int32_t& rOffsetY);

protected:
    lgTexture* m_pTexture = nullptr; // a reference of the resource cache, or none
};

// A picture stretched over the whole view it is drawn in.
class ldxHudOverlay : public ldxHud
{
public:
    void FitToView() override; // scale = size / picture size
};
