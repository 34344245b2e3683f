/*
 * Turns a list of component codes into vertex layout numbers: a code looks up its element size and
 * count in one table, and sums of their products give the vertex size and the offsets.
 */
#include "lgverticecomponents.h"

namespace
{
struct sFormatInfo
{
    uint8_t m_uElementSize;
    uint8_t m_uElements;
};

// Indexed by code, so the rows must follow the enumeration.
constexpr sFormatInfo k_aFORMATS[E_VERTEXFORMAT_MAX] = {
    {4, 3}, {4, 3}, {1, 4}, {4, 1}, {4, 1}, {4, 1}, {4, 1}, {4, 2}, {4, 2},
    {4, 2}, {4, 2}, {4, 3}, {4, 3}, {4, 3}, {4, 3}, {4, 3}, {4, 3}};
} // namespace

uint32_t lgVerticeComponents::GetElementSize(uint32_t uCode)
{
    return uCode < E_VERTEXFORMAT_MAX ? k_aFORMATS[uCode].m_uElementSize : 0u;
}

uint32_t lgVerticeComponents::GetElementCount(uint32_t uCode)
{
    return uCode < E_VERTEXFORMAT_MAX ? k_aFORMATS[uCode].m_uElements : 0u;
}

uint32_t lgVerticeComponents::ComputeSize() const
{
    uint32_t uSize = 0;
    for (uint32_t i = 0; i < m_Formats.GetSize(); ++i)
        uSize += GetComponentSize(m_Formats[i]);
    return uSize;
}

int32_t lgVerticeComponents::GetOffset(uint32_t uCode) const
{
    uint32_t uOffset = 0;
    for (uint32_t i = 0; i < m_Formats.GetSize(); ++i)
    {
        // With position, normal, colour and a uv pair, 12 + 12 + 4 + 8 = 36 bytes, the uv pair
        // starts at 28.
        if (m_Formats[i] == uCode)
            return static_cast<int32_t>(uOffset);
        uOffset += GetComponentSize(m_Formats[i]);
    }
    return -1;
}

void lgVerticeComponents::CopyFrom(const lgVerticeComponents& rOther)
{
    // The list is emptied first, so rOther must be another object.
    m_Formats.RemoveAll();
    for (uint32_t i = 0; i < rOther.m_Formats.GetSize(); ++i)
        m_Formats.Add(rOther.m_Formats[i]);
}
