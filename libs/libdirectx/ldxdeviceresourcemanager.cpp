/*
 * Keeps two lists of borrowed pointers so that the device can drop its default-pool resources
 * before a reset and make them again afterwards. Direct3D 9 refuses a reset while such resources
 * exist, so ReleaseAll has to run before it and RestoreAll after it.
 */
#include "ldxdeviceresourcemanager.h"

#include "ldximmediate3d.h"
#include "ldxrendertexture.h"

ldxDeviceResourceManager* g_pDevResourceManager = nullptr;

namespace
{
template <typename T> void ForgetIn(lcArray<T*>& rList, const T* p)
{
    // An object that is not listed leaves the list unchanged; the search ends at the first match.
    for (uint32_t i = 0; i < rList.GetSize(); ++i)
        if (rList[i] == p)
        {
            rList.RemoveRange(i, i + 1);
            return;
        }
}
} // namespace

ldxDeviceResourceManager::~ldxDeviceResourceManager()
{
    m_apRenderTextures.FreeAll();
    m_apImmediates.FreeAll();
}

void ldxDeviceResourceManager::Add(ldxRenderTexture* pTexture)
{
    m_apRenderTextures.Add(pTexture);
}

void ldxDeviceResourceManager::Add(ldxImmediate3D* pObject)
{
    m_apImmediates.Add(pObject);
}

void ldxDeviceResourceManager::Forget(const ldxRenderTexture* pTexture)
{
    ForgetIn(m_apRenderTextures, pTexture);
}

void ldxDeviceResourceManager::Forget(const ldxImmediate3D* pObject)
{
    ForgetIn(m_apImmediates, pObject);
}

void ldxDeviceResourceManager::ReleaseAll()
{
    for (uint32_t i = 0; i < m_apRenderTextures.GetSize(); ++i)
        m_apRenderTextures[i]->Release();
    for (uint32_t i = 0; i < m_apImmediates.GetSize(); ++i)
        m_apImmediates[i]->ReleaseBuffer();
}

bool ldxDeviceResourceManager::RestoreAll()
{
    for (uint32_t i = 0; i < m_apRenderTextures.GetSize(); ++i)
    {
        ldxRenderTexture* p = m_apRenderTextures[i];
        // Textures listed after the one that fails are not tried and stay released.
        if (!p->Init(p->GetWidth(), p->GetHeight(), p->GetFlags()))
            return false;
    }
    return true;
}
