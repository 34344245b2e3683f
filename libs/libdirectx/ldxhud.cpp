/*
 * Places HUD pictures in a camera's view and draws them through the device's sprite renderer.
 * LoadPicture fetches the texture and takes the element's size from it, ComputePosition turns
 * alignment and offset into a stored screen position, and Render draws at that stored position, so
 * a changed view or offset shows only after ComputePosition has run again. Elements of the main
 * camera also have their offsets adapted to the size of the whole view and use a higher range of
 * layers.
 */
#include "ldxhud.h"

#include "d3d9.h"
#include "lcglobals.h"
#include "ldxdevice.h"
#include "ldxsprite2d.h"
#include "ldxtexture.h"
#include "lcstring.h"
#include "lgdevice.h"
#include "lgresourcecache.h"
#include "lgtexture.h"

namespace
{
int32_t Trunc(float f)
{
    return static_cast<int32_t>(f);
}

float Unsigned(uint32_t u)
{
    return static_cast<float>(u);
}

} // namespace

ldxHud::~ldxHud()
{
    // The texture goes back to the cache it was counted in; once the cache is gone there is
    // nothing to return it to.
    if (m_pTexture != nullptr && g_pResourceCache != nullptr)
        g_pResourceCache->ReleaseTexture(m_pTexture);
}

bool ldxHud::LoadPicture(const lcStringAlloc& rName)
{
    if (g_pDevice == nullptr || g_pDevice->GetResourceCache() == nullptr)
        return false;
    m_pTexture = g_pDevice->GetPictureTexture(rName);
    if (m_pTexture != nullptr)
    {
        m_iWidth = static_cast<int32_t>(m_pTexture->GetWidth());
        m_iHeight = static_cast<int32_t>(m_pTexture->GetHeight());
    }
    return m_pTexture != nullptr;
}

int32_t ldxHud::GetRenderLayer() const
{
    // Main-camera elements are lifted by a whole range of layers, so even their layer 0 comes
    // after the highest layer of another camera's elements.
    return m_uCameraIndex == k_MAIN_CAMERA_INDEX ? m_Layer + k_Max_Layers : m_Layer;
}

void ldxHud::AdaptOffset(const sViewRect& rTotalView, int32_t iAlignX, int32_t iAlignY,
                         int32_t& rOffsetX, int32_t& rOffsetY)
{
    const float fW = Unsigned(rTotalView.right - rTotalView.left);
    const float fH = Unsigned(rTotalView.bottom - rTotalView.top);
    // Centring applies only to elements aligned to an edge; a centred one is already in the
    // middle.
    const float fCx = iAlignX != 0 ? static_cast<float>(GetMenuCentringX()) : 0.0f;
    const float fCy = iAlignY != 0 ? static_cast<float>(GetMenuCentringY()) : 0.0f;
    const float fOx = static_cast<float>(rOffsetX);
    const float fOy = static_cast<float>(rOffsetY);
    // Both sides must exceed the limit. At 3840 x 2160 an offset of 100 becomes 200 on each axis
    // before centring, while 2560 x 1080 falls to the next branch and keeps its offsets unscaled.
    if (fW > 1920.0f && fH > 1200.0f)
    {
        rOffsetX = Trunc(fOx * (fW / 1920.0f) + fCx);
        rOffsetY = Trunc((fH / 1080.0f) * fOy + fCy);
    }
    else if (fW >= 1024.0f && fH >= 768.0f)
    {
        rOffsetX = fW > 1024.0f ? Trunc(fOx + fCx) : rOffsetX;
        rOffsetY = fH > 768.0f ? Trunc(fOy + fCy) : rOffsetY;
    }
    else if (fW / fH > 1.3333334f)
    {
        const float fScale = fH / 768.0f;
        rOffsetX = Trunc(fOx * fScale + fCx);
        rOffsetY = Trunc(fOy * fScale);
    }
    else
    {
        // At 4:3 or narrower the width sets the scale and y has the spare room: at 800 x 600 an
        // offset of 100 becomes 78.
        const float fScale = fW / 1024.0f;
        rOffsetX = Trunc(fOx * fScale);
        rOffsetY = Trunc(fOy * fScale + fCy);
    }
}

int32_t ldxHud::ComputePosition(const sViewRect& rView, const sViewRect& rTotalView)
{
    LC_ASSERT(rTotalView.bottom > rTotalView.top, "_TotalView.bottom > _TotalView.top");
    if (m_bCameraCoordinates)
    {
        LC_ASSERT(false, "camera-coordinate HUD elements do not work");
        ApplyCameraCoordinates(rView);
    }
    // Copies, so that the members keep the unadapted offsets and repeated calls do not scale them
    // twice.
    int32_t iOffsetX = m_iOffsetX;
    int32_t iOffsetY = m_iOffsetY;
    if (m_uCameraIndex == k_MAIN_CAMERA_INDEX)
        AdaptOffset(rTotalView, m_iAlignX, m_iAlignY, iOffsetX, iOffsetY);
    const int32_t iX = ComputeX(rView, iOffsetX);
    const float fHeight = static_cast<float>(m_iHeight) * GetPlacementScaleY();
    int32_t iY = 0;
    // A positive offset moves down from the top or the centre but up from the bottom. In a view
    // from 0 to 768, a height of 100 and an offset of 10 give 10, 344 and 658 for the three
    // alignments.
    switch (m_iAlignY)
    {
    case -1:
        iY = static_cast<int32_t>(rView.top) + iOffsetY;
        break;
    case 0:
        iY = Trunc((Unsigned(rView.top + rView.bottom) - fHeight) * 0.5f +
                   static_cast<float>(iOffsetY));
        break;
    case 1:
        iY = Trunc(Unsigned(rView.bottom) - fHeight - static_cast<float>(iOffsetY));
        break;
    default:
        LC_ERROR("unknown top align");
        break;
    }
    m_iScreenX = iX;
    m_iScreenY = iY;
    return iX;
}

void ldxHudOverlay::FitToView()
{
    if (m_pTexture == nullptr || m_pTexture->GetWidth() == 0 || m_pTexture->GetHeight() == 0)
        return;
    // Stretches the texture to the element's size: a texture 256 wide on an element 512 wide gets
    // scale 2. Render applies the scale.
    m_fScaleX = static_cast<float>(m_iWidth) / static_cast<float>(m_pTexture->GetWidth());
    m_fScaleY = static_cast<float>(m_iHeight) / static_cast<float>(m_pTexture->GetHeight());
}

uint32_t ldxHud::PackColor(const sColorRecord& rColor)
{
    return static_cast<uint32_t>(rColor.a) << 24 | static_cast<uint32_t>(rColor.r) << 16 |
           static_cast<uint32_t>(rColor.g) << 8 | rColor.b;
}

void ldxHud::Render()
{
    ldxDevice* pDevice = static_cast<ldxDevice*>(g_pDevice);
    ldxSprite2D* pSprites = pDevice != nullptr ? pDevice->GetSprite2D() : nullptr;
    if (m_pTexture == nullptr || pSprites == nullptr)
        return;
    lgMatrix& rTransform = pSprites->GetTransform();
    // The matrix belongs to the sprite renderer and is shared, so what the previous sprite left in
    // it has to be cleared first.
    rTransform.SetIdentity();
    if (m_fScaleX != 1.0f || m_fScaleY != 1.0f)
    {
        rTransform(0, 0) = m_fScaleX;
        rTransform(1, 1) = m_fScaleY;
    }
    rTransform(3, 0) = static_cast<float>(m_iScreenX);
    rTransform(3, 1) = static_cast<float>(m_iScreenY);
    // Higher layers get a smaller depth, layer 5 giving 0.95. This uses the plain layer, while the
    // draw call below takes the lifted one.
    rTransform(3, 2) = 1.0f - static_cast<float>(m_Layer) * 0.01f;
    LC_ASSERT(m_Layer < k_Max_Layers && m_Layer >= 0, "m_Layer < k_Max_Layers && m_Layer >= 0");
    const ldxTexture* pTexture = static_cast<const ldxTexture*>(m_pTexture);
    pSprites->Draw(static_cast<IDirect3DTexture9*>(pTexture->GetD3dTexture()), nullptr,
                   PackColor(m_sColor), GetRenderLayer());
}
