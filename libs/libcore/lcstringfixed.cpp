/*
 * Copies counted text into a fixed buffer, cuts what does not fit and updates the length word.
 */
#include "lcstringfixed.h"

#include <cstring>

#include "lcglobals.h"

void lcStringFixedAssign(uint16_t& rLength, char* pBuffer, uint32_t uBufferSize, const void* pData,
                         uint32_t uCount, uint32_t uCharSize)
{
    if (uCharSize != 1 && uCharSize != 2)
    {
        return;
    }
    uint32_t uHeld = 0;
    if (uCount != 0 && pData != nullptr)
    {
        const uint32_t uBytes = uCount * uCharSize;
        // Strictly less leaves room for the terminator: in 30 bytes, 14 wide characters take 28
        // and end at 28-29, while 15 are cut to 14.
        if (uBytes < uBufferSize)
        {
            std::memmove(pBuffer, pData, uBytes);
            std::memset(pBuffer + uBytes, 0, uCharSize);
            uHeld = uCount;
        }
        else
        {
            LC_TRACE("Size too long %d instead of %d", static_cast<int32_t>(uBytes),
                     static_cast<int32_t>(uBufferSize));
            // The source may overlap the buffer (a string assigned from itself): move first.
            std::memmove(pBuffer, pData, uBufferSize - uCharSize);
            std::memset(pBuffer + uBufferSize - uCharSize, 0, uCharSize);
            uHeld = uBufferSize / uCharSize - 1;
        }
    }
    // Bit 15 is kept, so the caller must set the wide flag beforehand, as AssignString does.
    rLength = static_cast<uint16_t>((rLength & 0x8000u) | uHeld);
}
