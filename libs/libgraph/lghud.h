#pragma once
#include <cstdint>

#include "lgfonthandle.h" // sColorRecord

class lcStringAlloc;

// A rectangle handed to ComputePosition, in pixels of the render target.
struct sViewRect
{
    uint32_t bottom;
    uint32_t top;
    uint32_t left;
    uint32_t right;
};

constexpr int32_t k_Max_Layers = 50;

// A flat picture or text drawn over the scene in screen pixels. Created by the render device,
// owned by the engines facade, placed and drawn each frame by the graph engine. Main thread only.
class lgHud
{
public:
    static constexpr uint32_t k_MAIN_CAMERA_INDEX = 4; // the whole screen, used by the menus

    lgHud() = default;
    lgHud(const lgHud&) = delete;
    lgHud& operator=(const lgHud&) = delete;
    virtual ~lgHud() = default;
    virtual void SetColor(const sColorRecord& rColor);
    // Placement, size, scale, alignments, flags, layer and camera index back to their defaults;
    // colour, camera coordinates, frame mode, identifier, picture and text are kept.
    virtual void Reset();
    // Inside the last computed rectangle, both ends included; the scale counts with use-scale.
    virtual bool HitTest(int32_t iX, int32_t iY) const;
    // Stores the top-left corner (this class measures y upward, giving the lower edge) and
    // returns x. An unknown alignment is reported and leaves that coordinate at 0.
    virtual int32_t ComputePosition(const sViewRect& rView, const sViewRect& rTotalView);
    virtual void FitToView() {}
    virtual void Render() {}
    // What a text draws behind its letters (its outline); nothing for a picture.
    virtual void RenderBehind() {}
    virtual int32_t SetText(const lcStringAlloc&) { return 0; }
    // The text a text element draws; null for a picture.
    virtual const lcStringAlloc* GetShownText() const { return nullptr; }

    // The pixel offsets at which the menus centre their 1024 x 768 layout on the screen; the
    // menus set them whenever they lay themselves out. Elements of the main camera view add them.
    static void SetMenuCentring(int32_t iX, int32_t iY);
    static int32_t GetMenuCentringX();
    static int32_t GetMenuCentringY();

    void SetOffset(int32_t iX, int32_t iY); // also leaves the camera-coordinate mode
    // Alignments -1 left/top, 0 centre, 1 right/bottom; resets the frame mode to 0.
    void SetAlignment(int32_t iAlignX, int32_t iAlignY, int32_t iLayer, bool bUseScale);

    int32_t m_iOffsetX = 0;
    int32_t m_iOffsetY = 0;
    float m_fCameraX = 0.0f; // camera-coordinate mode only, in halves of the view's width
    float m_fCameraY = 0.0f;
    int32_t m_iWidth = 0; // pixels before scaling
    int32_t m_iHeight = 0;
    float m_fScaleX = 1.0f;
    float m_fScaleY = 1.0f;
    int32_t m_iScreenX = 0; // top-left of the last ComputePosition
    int32_t m_iScreenY = 0;
    sColorRecord m_sColor = {255, 255, 255, 255};
    int32_t m_iFrameMode = 0; // 0 the camera view, 1 or 2 the graph engine's inset frame
    int32_t m_iAlignX = -1;
    int32_t m_iAlignY = -1;
    bool m_bCameraCoordinates = false;
    bool m_bUseScale = false; // when false, placement and hit tests ignore the scale
    bool m_bFillView = false;
    bool m_bOutline = false; // a text drawn over a scene: a dark outline rings its letters
    int32_t m_Layer = 0;         // 0 <= layer < k_Max_Layers
    uint32_t m_uCameraIndex = 0; // 0..3 the players' views, 4 the main camera view
    uint32_t m_uID = 0;          // the owner's table index; 0 is never drawn

protected:
    float GetPlacementScaleX() const { return m_bUseScale ? m_fScaleX : 1.0f; }
    float GetPlacementScaleY() const { return m_bUseScale ? m_fScaleY : 1.0f; }
    // x for the alignment with offset iOffsetX; an unknown alignment is reported, 0.
    int32_t ComputeX(const sViewRect& rView, int32_t iOffsetX) const;
    // Converts the camera coordinates into the stored pixel offset (halves of the view's width).
    void ApplyCameraCoordinates(const sViewRect& rView);
};
