#pragma once
#include <cstdlib>
#include <string>

#include "scopedenvironment.h"

// Names the message boxes a test expects (QUORVEL_MSGBOX_EXPECT: "[answer:]substring" entries
// separated by '|') for its own lifetime; any other box still fails the test under
// QUORVEL_MSGBOX=fail. The first matching entry answers, so these come before entries already
// set, which stay in force; the previous value is restored at the end.
class cExpectedBoxes
{
public:
    explicit cExpectedBoxes(const std::string& sEntries)
        : m_tVariable("QUORVEL_MSGBOX_EXPECT", WithEntriesSet(sEntries).c_str())
    {
    }

private:
    static std::string WithEntriesSet(const std::string& sEntries)
    {
        const char* pOld = std::getenv("QUORVEL_MSGBOX_EXPECT");
        return pOld == nullptr || pOld[0] == '\0' ? sEntries : sEntries + "|" + pOld;
    }

    cScopedEnvironment m_tVariable;
};
