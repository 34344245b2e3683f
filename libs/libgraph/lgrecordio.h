#pragma once
#include <cstdint>

#include "lcserialize.h" // SerializeRaw in the template body

class lcStream;
class lcStringAlloc;

// Field helpers shared by the two-way record routines of the graphics files (object and lightmap
// files). Scalars move as their little-endian bytes; a short transfer returns false.
template <typename T> inline bool lgTransfer(lcStream& rStream, T& rValue)
{
    return SerializeRaw(rStream, &rValue, sizeof(T));
}

bool lgIsReading(const lcStream& rStream);
// Why a read is refused: noted on the file's lgRecordStream, whose loader gives the one report;
// on any other stream reported at once. Returns false.
bool lgRefuse(lcStream& rStream, const char* pFormat, ...) __attribute__((format(printf, 2, 3)));
// Bytes between the position and the end: the most a count read from the file may claim.
uint32_t lgBytesLeft(lcStream& rStream);
// u8 length L, then L + 1 bytes: the text and its terminator. A read keeps the text up to its
// first NUL (at most L characters, whatever the terminator byte holds) and fails only on a
// short transfer.
bool lgTransferString(lcStream& rStream, lcStringAlloc& rText);
// uLength characters without a terminator (hierarchy names); a read fails on a short transfer
// or a NUL inside the text (the name could not be written back as read).
bool lgTransferChars(lcStream& rStream, lcStringAlloc& rText, uint32_t uLength);

// Arrays hold fewer elements than this when destroyed; files may not ask for as many.
constexpr uint32_t k_LG_MAX_FILE_COUNT = 50000;
