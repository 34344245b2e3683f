#pragma once
#include <cstdlib>
#include <string>

// Sets an environment variable (unsets it for a null value) for its own lifetime and gives the
// previous value back at the end.
class cScopedEnvironment
{
public:
    cScopedEnvironment(const char* pName, const char* pValue) : m_sName(pName)
    {
        const char* pOld = std::getenv(pName);
        m_bHadOld = pOld != nullptr;
        m_sOld = pOld != nullptr ? pOld : "";
        if (pValue != nullptr)
            setenv(pName, pValue, 1);
        else
            unsetenv(pName);
    }
    ~cScopedEnvironment()
    {
        if (m_bHadOld)
            setenv(m_sName.c_str(), m_sOld.c_str(), 1);
        else
            unsetenv(m_sName.c_str());
    }
    cScopedEnvironment(const cScopedEnvironment&) = delete;
    cScopedEnvironment& operator=(const cScopedEnvironment&) = delete;

private:
    std::string m_sName;
    std::string m_sOld;
    bool m_bHadOld = false;
};
