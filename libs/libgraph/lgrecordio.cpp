#include "lgrecordio.h"

#include <cstring>

#include "lcstream.h"
#include "lcstring.h"

bool lgIsReading(const lcStream& rStream)
{
    return rStream.m_eMode != lcStream::E_IO_MODE_WRITE;
}

uint32_t lgBytesLeft(lcStream& rStream)
{
    const int32_t iAt = rStream.Tell();
    const uint32_t uSize = rStream.Size();
    return iAt < 0 || static_cast<uint32_t>(iAt) > uSize ? 0u : uSize - static_cast<uint32_t>(iAt);
}

bool lgTransferChars(lcStream& rStream, lcStringAlloc& rText, uint32_t uLength)
{
    if (!lgIsReading(rStream))
    {
        if (rText.GetLength() < uLength)
            return false;
        return uLength == 0 || SerializeRaw(rStream, const_cast<char*>(rText.GetText()), uLength);
    }
    char aText[257];
    if (uLength > 256 || (uLength > 0 && !SerializeRaw(rStream, aText, uLength)))
        return false;
    aText[uLength] = 0;
    if (std::strlen(aText) != uLength)
        return false;
    rText.AssignText(aText);
    return true;
}

bool lgTransferString(lcStream& rStream, lcStringAlloc& rText)
{
    uint8_t uLength = 0;
    if (!lgIsReading(rStream))
    {
        if (rText.GetLength() > 255)
            return false;
        uLength = static_cast<uint8_t>(rText.GetLength());
    }
    if (!lgTransfer(rStream, uLength) || !lgTransferChars(rStream, rText, uLength))
        return false;
    uint8_t uTerminator = 0;
    return lgTransfer(rStream, uTerminator) && uTerminator == 0;
}
