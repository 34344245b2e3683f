/*
 * Enters the critical section on construction and leaves it on destruction.
 */
#include "lcautolock.h"

#include <windows.h>

lcAutoLock::lcAutoLock(_RTL_CRITICAL_SECTION* pSection) : m_pSection(pSection)
{
    EnterCriticalSection(m_pSection);
}

lcAutoLock::~lcAutoLock()
{
    LeaveCriticalSection(m_pSection);
}
