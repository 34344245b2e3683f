/*
 * Moves raw bytes, integer arrays and short strings between memory and a stream, with the stream's
 * mode choosing the direction at each transfer. The array helpers stop at the first short
 * transfer, leaving the elements before it already moved.
 */
#include "lcserialize.h"

#include <cstring>

#include "lcglobals.h"
#include "lcstream.h"
#include "lcstring.h"

namespace
{
constexpr uint32_t k_STRING_MAX = 255;

uint32_t Transfer(lcStream& rStream, void* pBytes, uint32_t uCount)
{
    return rStream.IsWriting() ? rStream.Write(pBytes, uCount) : rStream.Read(pBytes, uCount);
}
} // namespace

bool SerializeRaw(lcStream& rStream, void* pBytes, uint32_t uCount)
{
    return Transfer(rStream, pBytes, uCount) == uCount;
}

bool SerializeByteArray(lcStream& rStream, uint8_t* pBytes, uint32_t uCount)
{
    for (uint32_t u = 0; u < uCount; ++u)
    {
        if (Transfer(rStream, &pBytes[u], 1) != 1)
        {
            return false;
        }
    }
    return true;
}

bool SerializeU32Array(lcStream& rStream, uint32_t* pValues, uint32_t uCount)
{
    for (uint32_t u = 0; u < uCount; ++u)
    {
        if (Transfer(rStream, &pValues[u], 4) != 4)
        {
            return false;
        }
    }
    return true;
}

bool SerializeString(lcStream& rStream, lcStringAlloc& rString)
{
    if (!rStream.IsWriting())
    {
        uint8_t uLength = 0;
        Transfer(rStream, &uLength, 1);
        rString.Free();
        if (rString.Reserve(uLength + 1u) < uLength + 1u)
        {
            return true;
        }
        char* pText = rString.GetBuffer();
        // Zeroed first, so a stream that ends early leaves a shorter, still terminated text. For
        // length 3 the buffer is 4 bytes; for 255 it is 256.
        std::memset(pText, 0, uLength + 1u);
        SerializeByteArray(rStream, reinterpret_cast<uint8_t*>(pText), uLength + 1u);
        // The byte after the text comes from the stream: never measure past it.
        pText[uLength] = 0;
        rString.UpdateLength();
        return true;
    }
    // Narrowing is done on a copy, so saving does not convert the caller's string.
    lcStringAlloc sNarrow(rString);
    sNarrow.ToNarrow();
    uint32_t uLength = sNarrow.GetLength();
    // The length must fit its single byte: 300 would otherwise be stored as 44 and no longer match
    // the characters that follow.
    if (uLength > k_STRING_MAX)
    {
        LC_TRACE("String of %u characters serialized as its first %u", uLength, k_STRING_MAX);
        uLength = k_STRING_MAX;
    }
    uint8_t uLengthByte = static_cast<uint8_t>(uLength);
    Transfer(rStream, &uLengthByte, 1);
    // The const_cast only suits the two-way signature; in write mode the bytes are just read.
    SerializeByteArray(rStream, reinterpret_cast<uint8_t*>(const_cast<char*>(sNarrow.GetText())),
                       uLength);
    uint8_t uZero = 0;
    Transfer(rStream, &uZero, 1);
    return true;
}
