/*
 * Stores a section's keys and values as separately allocated strings and searches them from a
 * cursor. Filling goes in pairs: AddKey appends a name, then SetValue fills the last key. FindKey
 * moves the cursor that GetCurrentValue reads.
 */
#include "lcinisection.h"

#include "lcmemorymanager.h"

lcIniSection::lcIniSection(const lcStringAlloc& rName) : m_sName(rName) {}

lcIniSection::~lcIniSection()
{
    for (uint32_t u = 0; u < m_aKeys.GetSize(); ++u)
    {
        LC_DELETE(m_aKeys[u].m_pKey);
        LC_DELETE(m_aKeys[u].m_pValue);
    }
    m_aKeys.FreeAll();
}

void lcIniSection::AddKey(const lcStringAlloc& rKey)
{
    sIniKey sKey = {LC_NEW(lcStringAlloc)(rKey), nullptr};
    // Without its name the key is not added, because FindKey dereferences the name of each key it
    // tests.
    if (sKey.m_pKey == nullptr)
    {
        return;
    }
    m_aKeys.Add(sKey);
    if (m_aKeys.GetSize() == 1)
    {
        m_iCurrentKey = 0;
    }
}

void lcIniSection::SetValue(const lcStringAlloc& rValue)
{
    if (m_aKeys.GetSize() == 0)
    {
        return;
    }
    sIniKey& rKey = m_aKeys.Last();
    // A second value for the same key replaces the first.
    LC_DELETE(rKey.m_pValue);
    rKey.m_pValue = LC_NEW(lcStringAlloc)(rValue);
}

bool lcIniSection::FindKey(const lcStringAlloc& rName)
{
    const uint32_t uCount = m_aKeys.GetSize();
    if (uCount == 0 || m_iCurrentKey < 0)
    {
        return false;
    }
    const auto uStart = static_cast<uint32_t>(m_iCurrentKey);
    // With four keys and the cursor at 2 the order is 2, 3, 0, 1. The current key is tested first,
    // so repeating a search stays on the same duplicate; a miss leaves the cursor alone.
    for (uint32_t k = 0; k < uCount; ++k)
    {
        const uint32_t u = (uStart + k) % uCount;
        if (m_aKeys[u].m_pKey->EqualsNoCase(rName))
        {
            m_iCurrentKey = static_cast<int32_t>(u);
            return true;
        }
    }
    return false;
}

const lcStringAlloc* lcIniSection::GetCurrentValue() const
{
    if (m_iCurrentKey < 0 || static_cast<uint32_t>(m_iCurrentKey) >= m_aKeys.GetSize())
    {
        return nullptr;
    }
    return m_aKeys[static_cast<uint32_t>(m_iCurrentKey)].m_pValue;
}
