/*
 * Transfers a lightmap object as a count, a name and its atomics, with one routine for reading and
 * writing. Reading gets each atomic from the derived class, and the destructor deletes them.
 */
#include "lglightmapobject.h"

#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lgrecordio.h"
#include "lgtransferable.h"

lgLightmapObject::~lgLightmapObject()
{
    for (uint32_t i = 0; i < m_aAtomics.GetSize(); ++i)
        LC_DELETE(m_aAtomics[i]);
    m_aAtomics.FreeAll();
}

void lgLightmapObject::AddAtomic(lgTransferable* pAtomic)
{
    m_aAtomics.Add(pAtomic);
}

bool lgLightmapObject::Transfer(lcStream& rStream, uint32_t uPrecision)
{
    const bool bReading = lgIsReading(rStream);
    uint32_t uCount = m_aAtomics.GetSize();
    if (!lgTransfer(rStream, uCount) || !lgTransferString(rStream, m_sName))
        return false;
    // Every atomic takes at least its 4-byte count.
    if (bReading && (uCount >= k_LG_MAX_FILE_COUNT || uCount * 4ull > lgBytesLeft(rStream)))
    {
        return lgRefuse(rStream, "object %s has %u atomics beyond the file", m_sName.GetText(),
                        uCount);
    }
    for (uint32_t i = 0; i < uCount; ++i)
    {
        // Added before its transfer, so the destructor frees it even after a failed read. Reading
        // needs an empty list, since i starts at 0.
        if (bReading)
            m_aAtomics.Add(CreateAtomic());
        if (!m_aAtomics[i]->Transfer(rStream, uPrecision))
            return false;
    }
    return true;
}
