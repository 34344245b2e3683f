/*
 * Splits a command line in one pass: Parse copies the line, clears the old options and hands each
 * name and value it finds to Store. Store replaces the value of a known option or appends a new
 * one, and Find compares names by the same case rule. Options and their values are heap objects
 * that Clear deletes, so a pointer from Find is valid only until the next parse that clears.
 */
#include "lccommandlineparser.h"

#include <cstring>

#include "lcmemorymanager.h"

namespace
{
constexpr uint32_t k_MIN_TEXT_BUFFER = 200;
} // namespace

lcCommandLineParser::lcCommandLineParser(bool bCaseSensitive) : m_bCaseSensitive(bCaseSensitive) {}

lcCommandLineParser::~lcCommandLineParser()
{
    Clear();
    m_aOptions.FreeAll();
}

void lcCommandLineParser::Clear()
{
    for (uint32_t u = 0; u < m_aOptions.GetSize(); ++u)
    {
        // The option has no destructor of its own for the value, so the value goes first, while
        // its pointer can still be read.
        LC_DELETE(m_aOptions[u]->m_pValue);
        LC_DELETE(m_aOptions[u]);
    }
    m_aOptions.RemoveAll();
}

void lcCommandLineParser::SetText(lcStringAlloc& rString, const char* pText, uint32_t uCount)
{
    // The buffer holds every byte asked for: a long option cannot overrun it.
    const uint32_t uBytes = uCount + 1 > k_MIN_TEXT_BUFFER ? uCount + 1 : k_MIN_TEXT_BUFFER;
    rString.Free();
    if (rString.Reserve(uBytes) < uCount + 1)
    {
        return;
    }
    char* pBuffer = rString.GetBuffer();
    std::memcpy(pBuffer, pText, uCount);
    // The terminator has to be in place before UpdateLength measures the text.
    pBuffer[uCount] = 0;
    rString.UpdateLength();
}

void lcCommandLineParser::Store(const char* pName, uint32_t uNameLength, const char* pValue,
                                uint32_t uValueLength, bool bHasValue)
{
    if (uNameLength == 0)
    {
        return;
    }
    lcStringAlloc sName;
    SetText(sName, pName, uNameLength);
    if (!m_bCaseSensitive)
    {
        sName.ToUpper();
    }
    lcStringAlloc* pNewValue = nullptr;
    if (bHasValue)
    {
        pNewValue = LC_NEW(lcStringAlloc)();
        if (pNewValue != nullptr)
        {
            SetText(*pNewValue, pValue, uValueLength);
        }
    }
    // A repeated option keeps its place and takes the new value, even a null one: after "-a:1 -a"
    // it has no value.
    for (uint32_t u = 0; u < m_aOptions.GetSize(); ++u)
    {
        const lcStringAlloc& rName = m_aOptions[u]->m_sName;
        if (m_bCaseSensitive ? rName.Equals(sName.GetText()) : rName.EqualsNoCase(sName))
        {
            LC_DELETE(m_aOptions[u]->m_pValue);
            m_aOptions[u]->m_pValue = pNewValue;
            return;
        }
    }
    sCommandLineOption* pOption = LC_NEW(sCommandLineOption)();
    if (pOption == nullptr)
    {
        LC_DELETE(pNewValue);
        return;
    }
    pOption->m_sName = std::move(sName);
    pOption->m_pValue = pNewValue;
    m_aOptions.Add(pOption);
}

void lcCommandLineParser::Parse(const lcStringAlloc& rLine)
{
    if (rLine.IsEmpty() || rLine.IsWide())
    {
        return;
    }
    // Copied before Clear, because rLine may be the value of an option that Clear deletes.
    m_sLine = rLine;
    Clear();
    const char* p = m_sLine.GetText();
    while (*p != 0)
    {
        const char* pDash = std::strpbrk(p, "-/");
        if (pDash == nullptr || pDash[1] == 0)
        {
            return;
        }
        const char* pName = pDash + 1;
        // Only a space or colon ends a name, so "-a-b" is one option named a-b.
        const char* pEnd = std::strpbrk(pName, " :");
        if (pEnd == nullptr)
        {
            Store(pName, static_cast<uint32_t>(std::strlen(pName)), nullptr, 0, false);
            return;
        }
        const auto uNameLength = static_cast<uint32_t>(pEnd - pName);
        // A colon at the end of the line counts as no value, while a colon before a space stores
        // an empty one.
        if (*pEnd == ' ' || pEnd[1] == 0)
        {
            Store(pName, uNameLength, nullptr, 0, false);
            p = pEnd + 1;
            continue;
        }
        const char* pValue = pEnd + 1;
        const char* pValueEnd = nullptr;
        if (*pValue == '"')
        {
            ++pValue;
            pValueEnd = std::strchr(pValue, '"');
        }
        else
        {
            pValueEnd = std::strchr(pValue, ' ');
        }
        // Without a closing quote or a space the rest of the line is the value.
        if (pValueEnd == nullptr)
        {
            Store(pName, uNameLength, pValue, static_cast<uint32_t>(std::strlen(pValue)), true);
            return;
        }
        Store(pName, uNameLength, pValue, static_cast<uint32_t>(pValueEnd - pValue), true);
        p = pValueEnd + 1;
    }
}

const sCommandLineOption* lcCommandLineParser::Find(const char* pName) const
{
    lcStringAlloc sName;
    sName.AssignText(pName);
    if (!m_bCaseSensitive)
    {
        sName.ToUpper();
    }
    for (uint32_t u = 0; u < m_aOptions.GetSize(); ++u)
    {
        const lcStringAlloc& rName = m_aOptions[u]->m_sName;
        if (m_bCaseSensitive ? rName.Equals(sName.GetText()) : rName.EqualsNoCase(sName))
        {
            return m_aOptions[u];
        }
    }
    return nullptr;
}
