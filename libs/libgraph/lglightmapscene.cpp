/*
 * Reads or writes a whole lightmap file: the precision, the object count, then the objects, each
 * of which is handed the precision. ReadFile wraps the stream in a record stream, through which a
 * failed Transfer is reported with the file's name.
 */
#include "lglightmapscene.h"

#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lglightmapobject.h"
#include "lgrecordio.h"
#include "lgrecordstream.h"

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

bool lgLightmapScene::ReadFile(lcStream& rStream, const char* pName)
{
    lgRecordStream tRecord(rStream);
    // Set before Transfer, which asks the stream for its direction.
    tRecord.m_eMode = lcStream::E_IO_MODE_READ;
    const bool bRead = Transfer(tRecord);
    if (!bRead)
        tRecord.ReportRefusal("Lightmap", pName);
    return bRead;
}

bool lgLightmapScene::Transfer(lcStream& rStream)
{
    const bool bReading = lgIsReading(rStream);
    if (!lgTransfer(rStream, m_uPrecision))
        return false;
    // Checked when writing too, so a scene set to precision 8 fails before its count.
    if (m_uPrecision != 16 && m_uPrecision != 32)
    {
        return lgRefuse(rStream, "Invalid precision type in lightmap file (%u)", m_uPrecision);
    }
    uint32_t uCount = m_aObjects.GetSize();
    if (!lgTransfer(rStream, uCount))
        return false;
    // At 6 bytes or more each, 100 objects need at least 600 bytes left.
    if (bReading &&
        (uCount >= k_LG_MAX_FILE_COUNT || uCount * k_MIN_OBJECT_BYTES > lgBytesLeft(rStream)))
    {
        return lgRefuse(rStream, "%u objects beyond the file", uCount);
    }
    for (uint32_t i = 0; i < uCount; ++i)
    {
        // Owned by the scene before its contents are read, so the destructor frees it after a
        // failure.
        if (bReading)
            m_aObjects.Add(CreateObject());
        if (!m_aObjects[i]->Transfer(rStream, m_uPrecision))
            return false;
    }
    return true;
}
