#include "lglightmapscene.h"

#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lglightmapobject.h"
#include "lgrecordio.h"

namespace
{
constexpr uint32_t k_MIN_OBJECT_BYTES = 6; // atomic count, empty name and its terminator
}

lgLightmapScene::~lgLightmapScene()
{
    for (uint32_t i = 0; i < m_aObjects.GetSize(); ++i)
        LC_DELETE(m_aObjects[i]);
    m_aObjects.FreeAll();
}

void lgLightmapScene::AddObject(lgLightmapObject* pObject)
{
    m_aObjects.Add(pObject);
}

bool lgLightmapScene::Transfer(lcStream& rStream)
{
    const bool bReading = lgIsReading(rStream);
    if (!lgTransfer(rStream, m_uPrecision))
        return false;
    if (m_uPrecision != 16 && m_uPrecision != 32)
    {
        lcReportAt(E_ERRORCHANNEL_ASSERT, -1, nullptr, __FILE__, __LINE__, "false",
                   "Invalid precision type in lightmap file");
        return false;
    }
    uint32_t uCount = m_aObjects.GetSize();
    if (!lgTransfer(rStream, uCount))
        return false;
    if (bReading &&
        (uCount >= k_LG_MAX_FILE_COUNT || uCount * k_MIN_OBJECT_BYTES > lgBytesLeft(rStream)))
    {
        LC_ERROR("Lightmap file: %u objects beyond the file", uCount);
        return false;
    }
    for (uint32_t i = 0; i < uCount; ++i)
    {
        if (bReading)
            m_aObjects.Add(CreateObject());
        if (!m_aObjects[i]->Transfer(rStream, m_uPrecision))
            return false;
    }
    return true;
}
