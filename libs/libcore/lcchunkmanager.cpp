/*
 * Writes and reads a container of chunks whose offset table stands at the end of the stream. When
 * writing, the header offsets collect in m_aOffsets and Close appends them; when reading,
 * SFLB_Init loads the table into the same array, which then tells NextChunk, SeekChunk and
 * Serialize where chunks begin and end. SFLB_Init has to come first, because the chunk calls use
 * the stream it binds without a null test.
 */
#include "lcchunkmanager.h"

#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lcstream.h"

namespace
{
constexpr uint32_t k_FILE_TAG = 0x080DFADAu;
constexpr uint32_t k_CHUNK_TAG = 0x100DFADAu;
constexpr uint32_t k_TABLE_TAG = 0x200DFADAu;
constexpr uint32_t k_KIND_FILE = 0x08000000u;
constexpr uint32_t k_KIND_CHUNK = 0x10000000u;
constexpr uint32_t k_KIND_TABLE = 0x20000000u;
constexpr uint32_t k_NO_VALUE = 0xFFFFFFFFu;

bool WriteU32(lcStream* pStream, uint32_t uValue)
{
    return pStream->Write(&uValue, 4) == 4;
}

bool WriteHeader(lcStream* pStream, uint32_t uTag, uint32_t uValue)
{
    return WriteU32(pStream, uTag) && WriteU32(pStream, uValue);
}

bool ReadU32(lcStream* pStream, uint32_t* pValue)
{
    return pStream->Read(pValue, 4) == 4;
}

bool CheckTable(const lcArray<uint32_t>& rOffsets, uint32_t uCount, uint32_t uTable)
{
    // The last entry is the table's own offset, so only the entries before it must lie below
    // uTable.
    for (uint32_t i = 0; i + 1 < uCount; ++i)
    {
        if (rOffsets[i] >= uTable)
        {
            return false;
        }
    }
    return rOffsets[uCount - 1] <= uTable;
}
} // namespace

bool IsChunkTag(uint32_t uTag, uint32_t uKind)
{
    // The low 19 bits may contain only bits of 0x5FADA, and the top five must equal the kind.
    // 0x100DFADA passes as a chunk: its low 19 bits are 0x5FADA and its top five give 0x10000000.
    if ((uTag & 0x5FADAu) != (uTag & 0x7FFFFu) || (uTag & 0xF8000000u) != uKind)
    {
        return false;
    }
    return uKind != k_KIND_TABLE || (uTag & 0x04000000u) == 0;
}

bool ReadChunkTOC(lcArray<uint32_t>& rOffsets, lcStream* pStream)
{
    const int32_t iStart = pStream->Tell();
    if (!pStream->Seek(-4, 2))
    {
        LC_ERROR("Can't access TOC offset");
        return false;
    }
    uint32_t uBack = 0;
    const uint32_t uSize = pStream->Size();
    if (!ReadU32(pStream, &uBack) || uBack >= uSize)
    {
        LC_ERROR("Can't read TOC");
        return false;
    }
    if (!pStream->Seek(-static_cast<int32_t>(uBack), 2))
    {
        LC_ERROR("Can't access TOC header");
        return false;
    }
    // The 12 taken off uBack below are the 8-byte table header and the 4-byte last word.
    const uint32_t uTable = uSize - uBack;
    uint32_t uTag = 0;
    uint32_t uBytes = 0;
    // The byte count must fit between the header and the back distance: a lying count would
    // read past the file or allocate what the file cannot hold.
    if (!ReadU32(pStream, &uTag) || !ReadU32(pStream, &uBytes) || !IsChunkTag(uTag, k_KIND_TABLE) ||
        uBytes % 4 != 0 || uBytes < 8 || uBack < 12 || uBytes > uBack - 12)
    {
        LC_ERROR("Not a valid TOC header");
        return false;
    }
    const uint32_t uCount = uBytes / 4;
    // EnsureIndex raises the size only once the memory is there, so a size below uCount afterwards
    // means the allocation failed.
    rOffsets.EnsureIndex(uCount - 1);
    if (rOffsets.GetSize() < uCount || pStream->Read(rOffsets.GetData(), uBytes) != uBytes ||
        !CheckTable(rOffsets, uCount, uTable))
    {
        LC_ERROR("Not a valid TOC header");
        return false;
    }
    // NextChunk compares the stream position with the table, so reading must resume right after
    // the file header.
    pStream->Seek(iStart, 0);
    return true;
}

lcChunkManager::~lcChunkManager()
{
    // The table is not written here, so a writer has to call Close before the object goes.
    if (m_bOwnsStream)
    {
        LC_DELETE(m_pStream);
    }
    m_aOffsets.FreeAll();
}

bool lcChunkManager::IsReading() const
{
    return m_pStream->m_eMode != lcStream::E_IO_MODE_WRITE;
}

bool lcChunkManager::ReadHeader(uint32_t uKind, uint32_t* pValue)
{
    uint32_t uTag = 0;
    return ReadU32(m_pStream, &uTag) && ReadU32(m_pStream, pValue) && IsChunkTag(uTag, uKind);
}

bool lcChunkManager::SFLB_Init(lcStream* pStream, bool bOwnsStream)
{
    m_pStream = pStream;
    m_bOwnsStream = bOwnsStream;
    if (pStream->m_eMode == lcStream::E_IO_MODE_READ)
    {
        uint32_t uValue = 0;
        if (!ReadHeader(k_KIND_FILE, &uValue) || !ReadChunkTOC(m_aOffsets, pStream))
        {
            return false;
        }
    }
    else
    {
        WriteHeader(pStream, k_FILE_TAG, k_NO_VALUE);
        // Entry 0 stands for the file header, so the first chunk gets index 1.
        m_aOffsets.Add(0);
    }
    m_bOpen = true;
    return true;
}

bool lcChunkManager::NextChunk()
{
    if (!IsReading())
    {
        m_aOffsets.Add(static_cast<uint32_t>(m_pStream->Tell()));
        return WriteHeader(m_pStream, k_CHUNK_TAG, 0);
    }
    // Reading goes on only if the stream stands exactly at the next header, so the previous chunk
    // must have been read to its end.
    ++m_iChunk;
    // The last entry is the table: there is no chunk after it.
    if (m_iChunk < 0 || static_cast<uint32_t>(m_iChunk) + 1 >= m_aOffsets.GetSize() ||
        m_aOffsets[static_cast<uint32_t>(m_iChunk)] != static_cast<uint32_t>(m_pStream->Tell()))
    {
        return false;
    }
    uint32_t uValue = 0;
    return ReadHeader(k_KIND_CHUNK, &uValue) && uValue != k_NO_VALUE;
}

bool lcChunkManager::SeekChunk(uint32_t uIndex)
{
    const uint32_t uOffset = m_aOffsets[uIndex];
    // Index 0 returns false because the file header is not a chunk, but the stream then stands
    // behind that header and NextChunk enters chunk 1.
    m_iChunk = static_cast<int32_t>(uIndex);
    uint32_t uValue = 0;
    return m_pStream->Seek(static_cast<int32_t>(uOffset), 0) && ReadHeader(k_KIND_CHUNK, &uValue) &&
           uValue != k_NO_VALUE;
}

uint32_t lcChunkManager::NextOffset() const
{
    const uint32_t uNext = static_cast<uint32_t>(m_iChunk) + 1;
    return m_iChunk >= 0 && uNext < m_aOffsets.GetSize() ? m_aOffsets[uNext] : 0;
}

bool lcChunkManager::Serialize(void* pBytes, uint32_t uBytes)
{
    if (!IsReading())
    {
        return m_pStream->Write(pBytes, uBytes) == uBytes;
    }
    if (static_cast<uint32_t>(m_pStream->Tell()) >= NextOffset())
    {
        return false;
    }
    return m_pStream->Read(pBytes, uBytes) == uBytes;
}

bool lcChunkManager::SerializeBuffer(void** ppBuffer, uint32_t* pSize)
{
    if (!Serialize(pSize, 4))
    {
        return false;
    }
    if (*pSize == 0 || *pSize == k_NO_VALUE)
    {
        return false;
    }
    if (!IsReading())
    {
        return Serialize(*ppBuffer, *pSize);
    }
    // A size from the file is trusted only as far as the chunk holds bytes.
    const uint32_t uHere = static_cast<uint32_t>(m_pStream->Tell());
    const uint32_t uNext = NextOffset();
    if (uHere >= uNext || *pSize > uNext - uHere)
    {
        return false;
    }
    void* pBlock = LC_ALLOC(*pSize);
    if (pBlock == nullptr)
    {
        return false;
    }
    if (!Serialize(pBlock, *pSize))
    {
        LC_FREE(pBlock);
        return false;
    }
    *ppBuffer = pBlock;
    return true;
}

void lcChunkManager::Close(bool bCloseStream)
{
    // m_bOpen keeps a second Close from appending another table.
    if (m_bOpen && m_pStream->m_eMode == lcStream::E_IO_MODE_WRITE)
    {
        // Taken before the table header is written; as the last entry it also marks the end of the
        // last chunk.
        m_aOffsets.Add(static_cast<uint32_t>(m_pStream->Tell()));
        const uint32_t uCount = m_aOffsets.GetSize();
        WriteHeader(m_pStream, k_TABLE_TAG, 4 * uCount);
        m_pStream->Write(m_aOffsets.GetData(), 4 * uCount);
        uint32_t uPadding = 0;
        const uint8_t uFill = 0xFF;
        while (m_pStream->Tell() % 4 != 0)
        {
            m_pStream->Write(&uFill, 1);
            ++uPadding;
        }
        // One chunk of 5 bytes puts the table at 21; 8 header bytes and 12 of offsets end at 41,
        // and 3 fill bytes lead to 44. The distance is 12 + 3 + 12 = 27, and 48 - 27 = 21.
        WriteU32(m_pStream, 4 * uCount + uPadding + 12);
    }
    m_bOpen = false;
    if (bCloseStream)
    {
        m_pStream->Close();
    }
    m_iChunk = 0;
}
