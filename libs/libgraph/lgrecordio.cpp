/*
 * Moves strings and their lengths between memory and a stream, one routine serving both
 * directions: the stream's mode decides whether a call reads or writes. Failures come back as
 * false, and lgRefuse also passes on the reason, so a caller can chain the calls with && and stop
 * at the first failure.
 */
#include "lgrecordio.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "lcglobals.h"

#include "lcstream.h"
#include "lcstring.h"
#include "lgrecordstream.h"

bool lgIsReading(const lcStream& rStream)
{
    return rStream.m_eMode != lcStream::E_IO_MODE_WRITE;
}

bool lgRefuse(lcStream& rStream, const char* pFormat, ...)
{
    char aText[256];
    va_list args;
    va_start(args, pFormat);
    std::vsnprintf(aText, sizeof(aText), pFormat, args);
    va_end(args);
    if (lgRecordStream* pRecord = dynamic_cast<lgRecordStream*>(&rStream))
        pRecord->AddRefusal(aText);
    else
        LC_ERROR("%s", aText);
    return false;
}

uint32_t lgBytesLeft(lcStream& rStream)
{
    const int32_t iAt = rStream.Tell();
    const uint32_t uSize = rStream.Size();
    // At position 10 of 30 this gives 20; a negative position or one past the end gives 0 instead
    // of wrapping round.
    return iAt < 0 || static_cast<uint32_t>(iAt) > uSize ? 0u : uSize - static_cast<uint32_t>(iAt);
}

bool lgTransferChars(lcStream& rStream, lcStringAlloc& rText, uint32_t uLength)
{
    if (!lgIsReading(rStream))
    {
        // Files hold 8-bit text: a wide string is written as its narrow copy.
        lcStringAlloc sNarrow(rText);
        sNarrow.ToNarrow();
        if (sNarrow.GetLength() < uLength)
            return false;
        return uLength == 0 || SerializeRaw(rStream, const_cast<char*>(sNarrow.GetText()), uLength);
    }
    // Room for the 256 characters allowed plus the terminator added below.
    char aText[257];
    if (uLength > 256 || (uLength > 0 && !SerializeRaw(rStream, aText, uLength)))
        return false;
    aText[uLength] = 0;
    // A NUL inside makes strlen stop early: 5 bytes with a NUL third measure 2.
    if (std::strlen(aText) != uLength)
        return lgRefuse(rStream, "name of %u characters holds a NUL", uLength);
    rText.AssignText(aText);
    return true;
}

bool lgTransferString(lcStream& rStream, lcStringAlloc& rText)
{
    uint8_t uLength = 0;
    if (!lgIsReading(rStream))
    {
        lcStringAlloc sNarrow(rText);
        sNarrow.ToNarrow();
        uint32_t uFull = sNarrow.GetLength();
        if (uFull > 255)
        {
            LC_ERROR("String of %u characters: its first 255 are written", uFull);
            uFull = 255;
        }
        uLength = static_cast<uint8_t>(uFull);
        uint8_t uTerminator = 0;
        return lgTransfer(rStream, uLength) && lgTransferChars(rStream, sNarrow, uLength) &&
               lgTransfer(rStream, uTerminator);
    }
    // The largest length, 255, plus its terminator fills these 256 bytes exactly.
    char aText[256];
    if (!lgTransfer(rStream, uLength) || !SerializeRaw(rStream, aText, uLength + 1u))
        return false;
    aText[uLength] = 0; // the length is at most L, whatever the terminator byte holds
    rText.AssignText(aText);
    return true;
}
