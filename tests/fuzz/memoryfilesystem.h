/*
 * Serves one byte vector through the lcFileSystem interface. Open takes a free slot from the base
 * class, stores a handle there and zeroes the position of the same index; Read, Tell, Seek and Eof
 * find that position again by looking for the handle among the slots. The bytes are shared between
 * handles but the positions are not, so two open handles read independently of one another.
 */
#pragma once
// A file system that holds one read-only file in memory, so fuzz inputs reach the archive and
// pack readers without touching the disk. Handles are plain lcFileHandle with a position.
#include "lcfilesystem.h"
#include "lcmemorymanager.h"

#include <cstring>
#include <string>
#include <vector>

class cMemoryFileSystem : public lcFileSystem
{
public:
    cMemoryFileSystem(const char* pName, const uint8_t* pData, size_t uSize)
        : m_sFile(pName), m_aBytes(pData, pData + uSize)
    {
    }

    // The file's new bytes, for a file system that stays registered over many inputs.
    void SetBytes(const uint8_t* pData, size_t uSize) { m_aBytes.assign(pData, pData + uSize); }

    lcFileHandle* Open(const lcStringAlloc& rName, int32_t iMode) override
    {
        const int32_t iSlot = FindFreeSlot();
        if (iMode != 1 || !FileExists(rName) || iSlot < 0)
        {
            // Refused: a mode other than 1, a name that is not the held file's, or a full handle
            // table.
            return nullptr;
        }
        lcFileHandle* pHandle = LC_NEW(lcFileHandle)(m_iIndex, rName, nullptr);
        StoreHandle(iSlot, pHandle);
        // Only the first Open grows the vector; later calls keep the size and so the positions of
        // handles still open.
        m_aPositions.resize(static_cast<size_t>(k_MAX_HANDLES));
        m_aPositions[static_cast<size_t>(iSlot)] = 0;
        return pHandle;
    }
    bool Close(lcFileHandle* pHandle) override
    {
        DeleteHandle(pHandle);
        return true;
    }
    uint64_t Read(void* pDestination, uint64_t uBytes, lcFileHandle* pHandle) override
    {
        uint64_t& rPosition = Position(pHandle);
        // Seek may leave the position past the end, where the plain subtraction would wrap to a
        // huge count. With 10 bytes and position 8, a request for 4 copies 2 and stops at 10.
        const uint64_t uLeft = rPosition < m_aBytes.size() ? m_aBytes.size() - rPosition : 0;
        const uint64_t uCount = uBytes < uLeft ? uBytes : uLeft;
        if (uCount > 0)
        {
            std::memcpy(pDestination, m_aBytes.data() + rPosition, uCount);
        }
        rPosition += uCount;
        return uCount;
    }
    uint64_t Write(const void*, uint64_t, lcFileHandle*) override { return 0; }
    uint64_t Tell(lcFileHandle* pHandle) override { return Position(pHandle); }
    bool Seek(lcFileHandle* pHandle, int64_t iOffset, int32_t iOrigin) override
    {
        const uint64_t uBase = iOrigin == 0 ? 0 : iOrigin == 1 ? Position(pHandle) : m_aBytes.size();
        const uint64_t uTarget = uBase + static_cast<uint64_t>(iOffset); // wraps, never overflows
        // Offset -1 from base 5 wraps round to 4; from base 0 it gives the largest uint64_t, which
        // is negative as int64_t and is refused.
        if (iOrigin < 0 || iOrigin > 2 || static_cast<int64_t>(uTarget) < 0)
        {
            return false;
        }
        Position(pHandle) = uTarget;
        return true;
    }
    int32_t Error(lcFileHandle*) override { return 0; }
    bool FileExists(const lcStringAlloc& rName) override { return rName.EqualsNoCase(lcStringAlloc(m_sFile.c_str())); }
    bool Eof(lcFileHandle* pHandle) override { return Position(pHandle) >= m_aBytes.size(); }
    uint64_t GetSize(lcFileHandle*) override { return m_aBytes.size(); }

private:
    uint64_t& Position(lcFileHandle* pHandle)
    {
        for (int32_t i = 0; i < k_MAX_HANDLES; ++i)
        {
            if (GetHandleAt(i) == pHandle)
            {
                return m_aPositions[static_cast<size_t>(i)];
            }
        }
        // A handle found in no slot gets this shared spare, so the function can still return a
        // reference.
        return m_uNoPosition;
    }

    std::string m_sFile;
    std::vector<uint8_t> m_aBytes;
    std::vector<uint64_t> m_aPositions;
    uint64_t m_uNoPosition = 0;
};
