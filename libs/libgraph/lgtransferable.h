#pragma once
#include <cstdint>

class lcStream;

// A record of a graphics file moved by one two-way routine with one parameter (the precision of
// a lightmap file, for example).
class lgTransferable
{
public:
    virtual ~lgTransferable() = default;
    virtual bool Transfer(lcStream& rStream, uint32_t uParameter) = 0;
};
