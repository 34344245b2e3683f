#pragma once
#include <cstdint>

#include "lcstreammem.h" // base class

// The whole text of an INI file in memory, followed by its end marks; the tokenizer cuts it
// in place into zero-terminated tokens.
class lcIniTextStream : public lcStreamMem
{
public:
    bool m_bUtf16 = false;     // the file began with a byte-order mark
    bool m_bBigEndian = false; // that mark was FE FF
};
