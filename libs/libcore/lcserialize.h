#pragma once
#include <cstdint>

class lcStream;
class lcStringAlloc;

// Two-way helpers: each writes when the stream's mode is E_IO_MODE_WRITE and reads otherwise,
// so one routine both loads and saves a binary format. Byte order is little-endian.
bool SerializeRaw(lcStream& rStream, void* pBytes, uint32_t uCount); // exactly uCount moved
bool SerializeByteArray(lcStream& rStream, uint8_t* pBytes, uint32_t uCount);  // byte by byte
bool SerializeU32Array(lcStream& rStream, uint32_t* pValues, uint32_t uCount); // 4 bytes each

// One length byte L, L characters, a zero byte. A read keeps at most L characters whatever the
// bytes hold; a write of more than 255 characters is reported and writes the first 255.
// Returns true (the format has no failure of its own).
bool SerializeString(lcStream& rStream, lcStringAlloc& rString);
