/*
 * Serves the entries of one pack file, read through another file system, as if they were separate
 * read-only files. A pack is a magic number, the entries' bytes, a table of contents and, in the
 * last 4 bytes, the table's offset. OpenPack must succeed first: it checks this frame and loads
 * the table, after which Open only looks up a name and Read and Seek work inside that entry's
 * range. All entry handles share a single host handle, and m_pCurrentHandle records whose position
 * it stands at. WritePack produces the same layout.
 */
#include "lcfilesystempack.h"

#include "lcautolock.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lcstream.h"

#include <cstdint>
#include <cstring>

lcFileSystemPack* g_pPackFileSystem = nullptr;

namespace
{
// Longest name without its terminator; the reader's buffer is sized from it and the writer refuses
// longer names.
constexpr uint32_t k_MAX_NAME = 253;
// u64 offset, u64 size, u8 length and the terminator: the least an entry of the table takes.
constexpr uint64_t k_MIN_ENTRY_BYTES = 18;
} // namespace

lcFileHandlePack::lcFileHandlePack(int32_t iFileSystem, const lcStringAlloc& rName, int32_t iEntry,
                                   uint64_t uOffset, uint64_t uSize)
    : lcFileHandle(iFileSystem, rName, nullptr), m_iEntry(iEntry), m_uOffset(uOffset),
      m_uSize(uSize)
{
}

void lcFileHandlePack::MarkClosed()
{
    lcFileHandle::MarkClosed();
    m_iEntry = 0;
    m_uOffset = 0;
    m_uSize = 0;
    m_uPosition = 0;
}

// Replaces the "ANSI" set by the base constructor, so GetFileSystemByName can tell the two apart.
lcFileSystemPack::lcFileSystemPack()
{
    m_sName.AssignText("PACK");
}

lcFileSystemPack::~lcFileSystemPack()
{
    m_aEntries.FreeAll();
    m_aRefused.FreeAll();
}

// All or nothing: a short read counts as failure, though part of the destination may be
// overwritten.
bool lcFileSystemPack::ReadHost(void* pDestination, uint64_t uBytes)
{
    return m_pHost->Read(pDestination, uBytes, m_pHostHandle) == uBytes;
}

void lcFileSystemPack::CloseHost()
{
    if (m_pHostHandle != nullptr)
    {
        m_pHost->Close(m_pHostHandle);
        // Close has deleted the handle; Read and Seek test for this null.
        m_pHostHandle = nullptr;
    }
    m_iMode = 0;
}

bool lcFileSystemPack::OpenPack(const lcStringAlloc& rName, lcFileSystem* pHost)
{
    lcAutoLock tLock(m_pLock);
    m_pHost = pHost;
    m_iMode = 1;
    m_pHostHandle = pHost->Open(rName, 1);
    if (m_pHostHandle == nullptr)
    {
        m_iMode = 0;
        return false;
    }
    const uint64_t uFileSize = pHost->GetSize(m_pHostHandle);
    uint32_t uMagic = 0;
    uint32_t uTable = 0;
    // A file that fails here is turned down silently, as it may not be a pack at all; damage
    // behind a valid magic is reported below.
    if (!ReadHost(&uMagic, 4) || uMagic != k_MAGIC || !pHost->Seek(m_pHostHandle, -4, 2) ||
        !ReadHost(&uTable, 4) || !pHost->Seek(m_pHostHandle, uTable, 0))
    {
        CloseHost();
        return false;
    }
    m_uTableEnd = uFileSize >= 4 ? uFileSize - 4 : 0;
    // One entry "a" of 10 bytes puts the table at 14 and the last 4 bytes at 37 in a file of 41,
    // so 14 + 4 <= 37 passes. The 64-bit sum keeps an offset near 2^32 from wrapping to a small
    // one.
    if (uTable < 4 || uTable + 4ull > m_uTableEnd || !ReadWriteTOC())
    {
        LC_ERROR("%s: damaged table of contents", rName.GetText());
        // Drops entries read before the failure, so no name is found in a rejected pack.
        m_aEntries.RemoveAll();
        CloseHost();
        return false;
    }
    return true;
}

// Only reads. The host must stand at the table's start and m_uTableEnd must be set.
bool lcFileSystemPack::ReadWriteTOC()
{
    lcAutoLock tLock(m_pLock);
    uint32_t uCount = 0;
    if (!ReadHost(&uCount, 4))
    {
        return false;
    }
    // Every entry takes at least 18 bytes before the pack's last 4: a larger count is a lie.
    const uint64_t uHere = m_pHost->Tell(m_pHostHandle);
    // Checked before the array grows, so a false count cannot demand huge memory. The first test
    // keeps the subtraction from wrapping, and the product is computed in 64 bits.
    if (uHere > m_uTableEnd || uCount * k_MIN_ENTRY_BYTES > m_uTableEnd - uHere)
    {
        return false;
    }
    if (uCount > m_aEntries.GetSize())
    {
        m_aEntries.EnsureIndex(uCount - 1);
        if (m_aEntries.GetSize() < uCount)
        {
            return false;
        }
    }
    for (uint32_t i = 0; i < uCount; ++i)
    {
        sPackEntry& rEntry = m_aEntries[i];
        uint8_t uLength = 0;
        char aName[k_MAX_NAME + 2];
        // The length is tested before the name is read: at most 253 + 1 bytes go into a buffer of
        // 255.
        if (!ReadHost(&rEntry.m_uOffset, 8) || !ReadHost(&rEntry.m_uSize, 8) ||
            !ReadHost(&uLength, 1) || uLength > k_MAX_NAME || !ReadHost(aName, uLength + 1u))
        {
            return false;
        }
        // The terminator byte comes from the file and may be anything.
        aName[uLength] = 0;
        rEntry.m_sName.AssignText(aName);
    }
    // Removes what a longer, earlier table left behind the new entries.
    m_aEntries.RemoveRange(uCount, m_aEntries.GetSize());
    // The count has been read, so the table itself starts 4 bytes before uHere.
    RefuseEntriesOutside(uHere - 4);
    return true;
}

// An entry's bytes lie between the magic and the table; one that claims more (a size of 2^62)
// would send the sound decoders seeking and scanning far past the file.
void lcFileSystemPack::RefuseEntriesOutside(uint64_t uTableStart)
{
    m_aRefused.RemoveAll();
    uint32_t uKept = 0;
    const uint32_t uCount = m_aEntries.GetSize();
    for (uint32_t i = 0; i < uCount; ++i)
    {
        const sPackEntry& rEntry = m_aEntries[i];
        // Comparing the size with the room left avoids a sum that could wrap. With the table at
        // 14, offset 4 and size 10 just fit, while size 11 is refused.
        if (rEntry.m_uOffset < 4 || rEntry.m_uOffset > uTableStart ||
            rEntry.m_uSize > uTableStart - rEntry.m_uOffset)
        {
            m_aRefused.Add(rEntry);
            continue;
        }
        // Closes the gaps in place and keeps the order: if entry 1 of 3 is refused, entry 2 moves
        // to slot 1, uKept ends at 2 and slot 2 is removed.
        if (uKept != i)
        {
            m_aEntries[uKept] = rEntry;
        }
        ++uKept;
    }
    if (uKept < uCount)
    {
        LC_ERROR("%s: %u entries lie outside the pack and are refused",
                 m_pHostHandle->m_sName.GetText(), uCount - uKept);
    }
    m_aEntries.RemoveRange(uKept, uCount);
}

// The stream must stand at its start, because entry offsets are counted from 4 and the table's
// offset is taken from Tell.
bool lcFileSystemPack::WritePack(lcStream* pStream, const sPackSource* aSources, uint32_t uCount)
{
    bool bOk = pStream->Write(&k_MAGIC, 4) == 4;
    uint64_t uOffset = 4;
    for (uint32_t i = 0; bOk && i < uCount; ++i)
    {
        bOk = aSources[i].m_uSize <= UINT32_MAX && std::strlen(aSources[i].m_pName) <= k_MAX_NAME &&
              pStream->Write(aSources[i].m_pData, static_cast<uint32_t>(aSources[i].m_uSize)) ==
                  aSources[i].m_uSize;
    }
    const uint32_t uTable = static_cast<uint32_t>(pStream->Tell());
    bOk = bOk && pStream->Write(&uCount, 4) == 4;
    // Offsets are summed again in the order the data was written: sizes 10 and 6 give offsets 4
    // and 14, with the table at 20.
    for (uint32_t i = 0; bOk && i < uCount; ++i)
    {
        const uint8_t uLength = static_cast<uint8_t>(std::strlen(aSources[i].m_pName));
        bOk = pStream->Write(&uOffset, 8) == 8 && pStream->Write(&aSources[i].m_uSize, 8) == 8 &&
              pStream->Write(&uLength, 1) == 1 &&
              pStream->Write(aSources[i].m_pName, uLength + 1u) == uLength + 1u;
        uOffset += aSources[i].m_uSize;
    }
    return bOk && pStream->Write(&uTable, 4) == 4;
}

// Lets a caller tell a name dropped for its bad range from one the pack does not contain.
bool lcFileSystemPack::WasRefused(const lcStringAlloc& rName) const
{
    lcAutoLock tLock(m_pLock);
    if (rName.IsWide())
    {
        return false;
    }
    for (uint32_t i = 0; i < m_aRefused.GetSize(); ++i)
    {
        if (lcStringAlloc(m_aRefused[i].m_sName.GetText()).EqualsNoCase(rName))
        {
            return true;
        }
    }
    return false;
}

// Takes no lock, so callers must hold it. Names are compared as given, without the root, and the
// first of several equal ones wins.
int32_t lcFileSystemPack::FindEntry(const lcStringAlloc& rName) const
{
    if (rName.IsWide())
    {
        return -1; // the table's names are narrow
    }
    for (uint32_t i = 0; i < m_aEntries.GetSize(); ++i)
    {
        const lcStringAlloc sEntry(m_aEntries[i].m_sName.GetText());
        if (sEntry.EqualsNoCase(rName))
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

lcFileHandle* lcFileSystemPack::Open(const lcStringAlloc& rName, int32_t iMode)
{
    lcAutoLock tLock(m_pLock);
    const int32_t iEntry = iMode == 1 ? FindEntry(rName) : -1;
    if (iEntry < 0)
    {
        return nullptr;
    }
    const int32_t iSlot = FindFreeSlot();
    if (iSlot < 0)
    {
        LC_ERROR("Too much files already opened on FS %s", m_sName.GetText());
        return nullptr;
    }
    // The new handle is not made current, so its first Read moves the host to the entry's start.
    const sPackEntry& rEntry = m_aEntries[static_cast<uint32_t>(iEntry)];
    lcFileHandlePack* pHandle = LC_NEW(lcFileHandlePack)(m_iIndex, rName, iEntry,
                                                         rEntry.m_uOffset, rEntry.m_uSize);
    StoreHandle(iSlot, pHandle);
    return pHandle;
}

bool lcFileSystemPack::Close(lcFileHandle* pHandle)
{
    lcAutoLock tLock(m_pLock);
    pHandle->MarkClosed();
    // Forgetting it matters here: a later handle allocated at the same address would otherwise
    // pass for the current one, and Read would skip its seek.
    DeleteHandle(pHandle); // also forgets it as the current handle
    return true;
}

uint64_t lcFileSystemPack::Read(void* pDestination, uint64_t uBytes, lcFileHandle* pHandle)
{
    lcAutoLock tLock(m_pLock);
    lcFileHandlePack* pPack = static_cast<lcFileHandlePack*>(pHandle);
    // Also keeps the subtraction below from wrapping.
    if (pPack->m_uPosition >= pPack->m_uSize || m_pHostHandle == nullptr)
    {
        return 0; // also after a seek past the end: never more than the entry holds
    }
    // Another entry was used last, so the host stands elsewhere. For the current handle it already
    // stands at offset plus position, which holds only as long as nothing else moves
    // m_pHostHandle.
    if (pPack != m_pCurrentHandle)
    {
        m_pHost->Seek(m_pHostHandle, static_cast<int64_t>(pPack->m_uOffset + pPack->m_uPosition),
                      0);
        m_pCurrentHandle = pPack;
    }
    // With size 10 and position 8, a request for 5 bytes is cut to 2; the next call returns 0.
    const uint64_t uLeft = pPack->m_uSize - pPack->m_uPosition;
    const uint64_t uAsked = uBytes < uLeft ? uBytes : uLeft;
    const uint64_t uRead = m_pHost->Read(pDestination, uAsked, m_pHostHandle);
    pPack->m_uPosition += uRead;
    return uRead;
}

uint64_t lcFileSystemPack::Write(const void*, uint64_t, lcFileHandle*)
{
    return 0; // the pack is opened for reading only
}

uint64_t lcFileSystemPack::Tell(lcFileHandle* pHandle)
{
    lcAutoLock tLock(m_pLock);
    return static_cast<lcFileHandlePack*>(pHandle)->m_uPosition;
}

bool lcFileSystemPack::Seek(lcFileHandle* pHandle, int64_t iOffset, int32_t iOrigin)
{
    lcAutoLock tLock(m_pLock);
    lcFileHandlePack* pPack = static_cast<lcFileHandlePack*>(pHandle);
    // Sizes and offsets come from the file: sums wrap instead of overflowing.
    int64_t iTarget = 0;
    switch (iOrigin)
    {
    case 0:
        iTarget = iOffset;
        break;
    case 1:
        iTarget = static_cast<int64_t>(pPack->m_uPosition + static_cast<uint64_t>(iOffset));
        break;
    case 2:
        // With size 10 and offset -4 the unsigned sum wraps round to 6.
        iTarget = static_cast<int64_t>(pPack->m_uSize + static_cast<uint64_t>(iOffset));
        break;
    default:
        LC_ERROR("Unknown seek mode %d", iOrigin);
        return false;
    }
    // Refused before anything changes, so the old position stays valid. A target past the end is
    // accepted, and Read then returns 0.
    if (iTarget < 0)
    {
        return false;
    }
    // The host is moved to the same place below, so the next Read through this handle needs no
    // seek.
    m_pCurrentHandle = pPack;
    pPack->m_uPosition = static_cast<uint64_t>(iTarget);
    return m_pHostHandle != nullptr &&
           m_pHost->Seek(m_pHostHandle,
                         static_cast<int64_t>(pPack->m_uOffset + static_cast<uint64_t>(iTarget)), 0);
}

int32_t lcFileSystemPack::Error(lcFileHandle*)
{
    lcAutoLock tLock(m_pLock);
    LC_ERROR("TODO");
    return -1;
}

bool lcFileSystemPack::FileExists(const lcStringAlloc& rName)
{
    lcAutoLock tLock(m_pLock);
    return FindEntry(rName) >= 0;
}

bool lcFileSystemPack::Eof(lcFileHandle*)
{
    lcAutoLock tLock(m_pLock);
    LC_ERROR("TODO");
    return false;
}

uint64_t lcFileSystemPack::GetSize(lcFileHandle* pHandle)
{
    lcAutoLock tLock(m_pLock);
    // Answered from the handle's copy of the table entry, which leaves the shared host position
    // alone.
    return static_cast<lcFileHandlePack*>(pHandle)->m_uSize;
}
