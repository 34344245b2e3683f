/*
 * Publishes the device and does the work that is the same for every implementation. The
 * constructor makes the animation manager and registers its frame builders, the destructor deletes
 * both owned managers, and the picture lookup borrows the resource cache set from outside.
 */
#include "lgdevice.h"

#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lganimmanager.h"
#include "lglightanimframe.h"
#include "lgmaterialanimframe.h"
#include "lgobjectanimframe.h"
#include "lgresourcecache.h"
#include "lgshapemanager.h"

lgDevice* g_pDevice = nullptr;

lgDevice::lgDevice()
{
    LC_ASSERT(g_pDevice == NULL, "only one Device at a time");
    g_pDevice = this;
    m_pAnimManager = LC_NEW(lgAnimManager)();
    m_pAnimManager->RegisterFrameBuilder("MATERIAL", &lgMaterialAnimFrame::Build);
    m_pAnimManager->RegisterFrameBuilder("OBJECT", &lgObjectAnimFrame::Build);
    m_pAnimManager->RegisterFrameBuilder("LIGHT", &lgLightAnimFrame::Build);
}

lgDevice::~lgDevice()
{
    LC_DELETE(m_pShapeManager);
    LC_DELETE(m_pAnimManager);
    // When a later device has taken over the pointer, destroying this one leaves it alone.
    if (g_pDevice == this)
        g_pDevice = nullptr;
}

namespace
{
// The folder a/b/c/ becomes a/: cut after the third-last '/'. False when there are fewer.
bool CutFolder(lcStringAlloc& rFolder)
{
    const char* pText = rFolder.GetText();
    int32_t iFound = 0;
    for (int32_t i = static_cast<int32_t>(rFolder.GetLength()) - 1; i >= 0; --i)
    {
        // Counted from the end, the trailing '/' included: "Graph/Maps/Town/" becomes "Graph/".
        if (pText[i] == '/' && ++iFound == 3)
        {
            rFolder.Truncate(static_cast<uint32_t>(i + 1));
            return true;
        }
    }
    return false;
}
} // namespace

lgTexture* lgDevice::GetPictureTexture(const lcStringAlloc& rName)
{
    if (m_pResourceCache == nullptr)
    {
        return nullptr;
    }
    const lcStringAlloc sKept(m_sTextureFolder);
    lcStringAlloc sCut(m_sTextureFolder);
    sCut.MakeOwned();
    // An empty folder counts as cut and stays empty.
    const bool bCut = m_sTextureFolder.GetLength() == 0 || CutFolder(sCut);
    LC_ASSERT(bCut, "'/' not found in %s", sKept.GetText());
    if (bCut)
    {
        // GetTexture is given no folder, so the member is swapped around the call and put back
        // afterwards, even when the result is null. If the cut failed, the lookup runs with the
        // folder unchanged.
        m_sTextureFolder = sCut;
    }
    lgTexture* pTexture = m_pResourceCache->GetTexture(rName, 2, false);
    m_sTextureFolder = sKept;
    return pTexture;
}
