#pragma once
#include <cstdint>

#include "lcarray.h" // lcArray, held by value

class lcStream;

// Chunked container over any stream; the same calls write or read by the stream's mode.
// Layout (u32 little-endian): file header {0x080DFADA, 0xFFFFFFFF}; per chunk a header
// {0x100DFADA, 0} and the chunk's bytes; the table header {0x200DFADA, B = 4 x n}; n offsets
// (file header, every chunk header, the table header); 0 to 3 bytes 0xFF up to a multiple of 4;
// the u32 distance from the end of the file back to the table header.
class lcChunkManager
{
public:
    lcChunkManager() = default;
    ~lcChunkManager(); // deletes the stream when it owns it
    lcChunkManager(const lcChunkManager&) = delete;
    lcChunkManager& operator=(const lcChunkManager&) = delete;

    // Binds the stream (owned when bOwnsStream) and reads the header and table (read mode) or
    // writes the file header (any other mode). False on a damaged file, with a report for the
    // table.
    bool SFLB_Init(lcStream* pStream, bool bOwnsStream);
    bool NextChunk();                   // write: starts a chunk; read: enters the next one
    bool SeekChunk(uint32_t uIndex);    // read: jumps to chunk uIndex (0 is the file header)
    bool Serialize(void* pBytes, uint32_t uBytes);
    // A u32 size and the block. Reading allocates the block (memory manager, raw), which the
    // caller then owns; *ppBuffer is unchanged on failure.
    bool SerializeBuffer(void** ppBuffer, uint32_t* pSize);
    void Close(bool bCloseStream); // writing: appends the table

    uint32_t GetOffsetCount() const { return m_aOffsets.GetSize(); }
    uint32_t GetOffset(uint32_t uIndex) const { return m_aOffsets[uIndex]; }
    int32_t GetChunkIndex() const { return m_iChunk; }

private:
    bool IsReading() const;
    bool ReadHeader(uint32_t uKind, uint32_t* pValue);
    uint32_t NextOffset() const; // offset of the entry after the current chunk; 0 when none

    lcStream* m_pStream = nullptr;
    bool m_bOwnsStream = false;
    lcArray<uint32_t> m_aOffsets;
    int32_t m_iChunk = 0;
    bool m_bOpen = false;
};

// Loads the table of the stream into rOffsets and returns to where the stream was; false, with
// a report, when the table cannot be found or does not fit the file.
bool ReadChunkTOC(lcArray<uint32_t>& rOffsets, lcStream* pStream);
// The tag test of a header read back; uKind is 0x08000000, 0x10000000 or 0x20000000.
bool IsChunkTag(uint32_t uTag, uint32_t uKind);
