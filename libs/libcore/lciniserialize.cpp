/*
 * Directs each field call to a cached lcIni or to an lcIniWriter, by the mode given to Open.
 * Section comes before the fields that belong to it. Reads go through FindValue, which moves the
 * key cursor and returns text to convert; writes pass the variable on, and Close saves the result.
 * Close also gives back the user count taken by Open.
 */
#include "lciniserialize.h"

#include <cstdlib>

#include "lcini.h"
#include "lcinimanager.h"
#include "lcinisection.h"
#include "lciniwriter.h"
#include "lcmemorymanager.h"
#include "p3d.h"

lcIniSerialize::~lcIniSerialize()
{
    Close();
}

void lcIniSerialize::Close()
{
    // The release goes by pointer because other files may have been opened since. With the manager
    // gone its files are gone too, so the pointer is just dropped.
    if (m_pIni != nullptr && g_pIniManager != nullptr)
    {
        g_pIniManager->Release(m_pIni);
    }
    m_pIni = nullptr;
    if (m_pWriter != nullptr)
    {
        m_pWriter->Save();
        LC_DELETE(m_pWriter);
    }
}

bool lcIniSerialize::Open(const char* pName, bool bRead)
{
    // Closing first saves a file that was being written before the same name can be opened for
    // reading.
    Close();
    m_bRead = bRead;
    if (bRead)
    {
        m_pIni = g_pIniManager != nullptr ? g_pIniManager->Open(pName) : nullptr;
        return m_pIni != nullptr;
    }
    m_pWriter = LC_NEW(lcIniWriter)();
    if (m_pWriter != nullptr)
    {
        m_pWriter->Open(pName);
    }
    return m_pWriter != nullptr;
}

bool lcIniSerialize::Section(const char* pName)
{
    if (m_bRead)
    {
        return m_pIni != nullptr && m_pIni->FindSection(pName);
    }
    if (m_pWriter != nullptr)
    {
        m_pWriter->WriteSection(pName);
    }
    return true;
}

const char* lcIniSerialize::FindValue(const char* pKey)
{
    if (m_pIni == nullptr || !m_pIni->FindKey(pKey))
    {
        return nullptr;
    }
    // The text belongs to the cached file, so callers convert it at once instead of keeping the
    // pointer.
    return m_pIni->GetCurrentValue().GetText();
}

bool lcIniSerialize::Int(const char* pKey, int32_t& rValue)
{
    if (!m_bRead)
    {
        if (m_pWriter != nullptr)
        {
            m_pWriter->WriteInt(pKey, rValue);
        }
        return true;
    }
    const char* pText = FindValue(pKey);
    if (pText == nullptr)
    {
        return false;
    }
    // atoi stops at the first character that does not fit: 12abc gives 12, and text without a
    // leading number gives 0. Both count as found, so IntDefault does not apply its default to
    // them.
    rValue = std::atoi(pText);
    return true;
}

bool lcIniSerialize::Float(const char* pKey, float& rValue)
{
    if (!m_bRead)
    {
        if (m_pWriter != nullptr)
        {
            m_pWriter->WriteFloat(pKey, rValue);
        }
        return true;
    }
    const char* pText = FindValue(pKey);
    if (pText == nullptr)
    {
        return false;
    }
    rValue = static_cast<float>(std::atof(pText));
    return true;
}

bool lcIniSerialize::Vector3(const char* pKey, P3d& rValue)
{
    if (!m_bRead)
    {
        if (m_pWriter != nullptr)
        {
            m_pWriter->WriteVector3(pKey, rValue);
        }
        return true;
    }
    // The search is needed for its side effect as well: ReadVector3 takes no key and reads the one
    // made current here.
    if (FindValue(pKey) == nullptr)
    {
        return false;
    }
    m_pIni->ReadVector3(rValue);
    return true;
}

bool lcIniSerialize::String(const char* pKey, lcStringAlloc& rValue)
{
    if (!m_bRead)
    {
        if (m_pWriter != nullptr)
        {
            m_pWriter->WriteString(pKey, rValue);
        }
        return true;
    }
    const char* pText = FindValue(pKey);
    if (pText == nullptr)
    {
        return false;
    }
    rValue.AssignText(pText);
    return true;
}

bool lcIniSerialize::IntDefault(const char* pKey, int32_t& rValue, int32_t iDefault)
{
    // In write mode the first test fails before Int is called, so the key is written once, by the
    // last line, with the variable's value and not the default.
    if (m_bRead && !Int(pKey, rValue))
    {
        rValue = iDefault;
        return true;
    }
    return m_bRead ? true : Int(pKey, rValue);
}

bool lcIniSerialize::FloatDefault(const char* pKey, float& rValue, float fDefault)
{
    if (m_bRead && !Float(pKey, rValue))
    {
        rValue = fDefault;
        return true;
    }
    return m_bRead ? true : Float(pKey, rValue);
}

bool lcIniSerialize::Double(const char* pKey, double& rValue)
{
    float fValue = static_cast<float>(rValue);
    const bool bResult = Float(pKey, fValue);
    // The variable is assigned after a successful read alone, so writing does not cost the caller
    // precision. A value such as 16777217 is written, and later read back, as 16777216.
    if (m_bRead && bResult)
    {
        rValue = static_cast<double>(fValue);
    }
    return bResult;
}
