#pragma once
#include <cstdint>

#include "lcarray.h"       // lcArray, held by value
#include "lcfilesystem.h"  // base classes
#include "lcstringfixed.h" // lcStringFixed, held by value

// One file of the pack: raw bytes at an offset of the pack file.
struct sPackEntry
{
    uint64_t m_uOffset;
    uint64_t m_uSize;
    lcStringFixed<254> m_sName; // at most 253 characters
};

class lcStream;

// One file handed to lcFileSystemPack::WritePack.
struct sPackSource
{
    const char* m_pName; // at most 253 characters
    const void* m_pData;
    uint64_t m_uSize;
};

class lcFileHandlePack : public lcFileHandle
{
public:
    lcFileHandlePack(int32_t iFileSystem, const lcStringAlloc& rName, int32_t iEntry,
                     uint64_t uOffset, uint64_t uSize);
    void MarkClosed() override; // also clears the entry fields

    int32_t m_iEntry;
    uint64_t m_uOffset; // of the entry in the pack file
    uint64_t m_uSize;
    uint64_t m_uPosition = 0; // relative to the entry's start
};

// The sound pack "data2.bin": uncompressed entries found by name (ignoring case) and read
// through one handle of the pack file on a host file system, shared by every pack handle.
// Read only. Lock order: the pack's lock, then the host's.
//
// Format, little-endian: u32 magic 0xAABBCCAA; the entries' bytes; at offset T the u32 count N,
// then N times {u64 offset, u64 size, u8 length L <= 253, L characters, 0}; the last 4 bytes T.
class lcFileSystemPack : public lcFileSystem
{
public:
    static constexpr uint32_t k_MAGIC = 0xAABBCCAAu;

    lcFileSystemPack(); // name "PACK"
    ~lcFileSystemPack() override; // the host handle is left to the host file system

    // Opens the pack on the host and reads its table. A damaged table is reported and fails the
    // open; other failures return false silently. The host handle is closed on failure.
    bool OpenPack(const lcStringAlloc& rName, lcFileSystem* pHost);
    bool ReadWriteTOC(); // reads the table at the host handle's position
    // Writes a whole pack in the format above, entries in the given order; false when a name is
    // too long or the stream takes fewer bytes than given. The game never writes a pack.
    static bool WritePack(lcStream* pStream, const sPackSource* aSources, uint32_t uCount);

    lcFileHandle* Open(const lcStringAlloc& rName, int32_t iMode) override; // mode 1 only
    bool Close(lcFileHandle* pHandle) override;
    uint64_t Read(void* pDestination, uint64_t uBytes, lcFileHandle* pHandle) override;
    uint64_t Write(const void* pSource, uint64_t uBytes, lcFileHandle* pHandle) override;
    uint64_t Tell(lcFileHandle* pHandle) override;
    bool Seek(lcFileHandle* pHandle, int64_t iOffset, int32_t iOrigin) override;
    int32_t Error(lcFileHandle* pHandle) override;
    bool FileExists(const lcStringAlloc& rName) override;
    bool Eof(lcFileHandle* pHandle) override;
    uint64_t GetSize(lcFileHandle* pHandle) override;

    uint32_t GetEntryCount() const { return m_aEntries.GetSize(); }
    // A name whose entry lay outside the pack: refused with the pack's one report, so that a
    // reader that then misses the file need not report it again.
    bool WasRefused(const lcStringAlloc& rName) const;
    const sPackEntry& GetEntry(uint32_t uIndex) const { return m_aEntries[uIndex]; }

private:
    int32_t FindEntry(const lcStringAlloc& rName) const; // -1 when absent
    void RefuseEntriesOutside(uint64_t uTableStart);   // drops them, with one report
    bool ReadHost(void* pDestination, uint64_t uBytes);
    void CloseHost();

    lcFileSystem* m_pHost = nullptr;      // borrowed; outlives the pack
    lcFileHandle* m_pHostHandle = nullptr; // owned by the host's table
    int32_t m_iMode = 0;
    uint64_t m_uTableEnd = 0; // where the table must end: the pack size less its last 4 bytes
    lcArray<sPackEntry> m_aEntries;
    lcArray<sPackEntry> m_aRefused; // the entries RefuseEntriesOutside dropped
};

// The pack of the sound engine, which creates, publishes and registers it.
extern lcFileSystemPack* g_pPackFileSystem;
