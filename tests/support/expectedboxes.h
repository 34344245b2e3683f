#pragma once
#include <cstdlib>
#include <string>

// Names the message boxes a test expects (QUORVEL_MSGBOX_EXPECT: "[answer:]substring" entries
// separated by '|') for its own lifetime; any other box still fails the test under
// QUORVEL_MSGBOX=fail. The first matching entry answers, so these come before entries already
// set, which stay in force; the previous value is restored at the end.
class cExpectedBoxes
{
public:
    explicit cExpectedBoxes(const std::string& sEntries)
    {
        const char* pOld = std::getenv("QUORVEL_MSGBOX_EXPECT");
        m_bHadOld = pOld != nullptr;
        m_sOld = pOld != nullptr ? pOld : "";
        const std::string sValue = m_sOld.empty() ? sEntries : sEntries + "|" + m_sOld;
        setenv("QUORVEL_MSGBOX_EXPECT", sValue.c_str(), 1);
    }
    ~cExpectedBoxes()
    {
        if (m_bHadOld)
            setenv("QUORVEL_MSGBOX_EXPECT", m_sOld.c_str(), 1);
        else
            unsetenv("QUORVEL_MSGBOX_EXPECT");
    }
    cExpectedBoxes(const cExpectedBoxes&) = delete;
    cExpectedBoxes& operator=(const cExpectedBoxes&) = delete;

private:
    std::string m_sOld;
    bool m_bHadOld = false;
};
