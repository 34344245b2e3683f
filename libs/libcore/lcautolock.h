#pragma once

struct _RTL_CRITICAL_SECTION; // CRITICAL_SECTION of the Win32 stand-in

// Holds a critical section for the life of the scope. The section is re-entrant, so a scope
// may nest inside another that holds the same section on the same thread.
class lcAutoLock
{
public:
    explicit lcAutoLock(_RTL_CRITICAL_SECTION* pSection);
    ~lcAutoLock();
    lcAutoLock(const lcAutoLock&) = delete;
    lcAutoLock& operator=(const lcAutoLock&) = delete;

private:
    _RTL_CRITICAL_SECTION* m_pSection; // borrowed; outlives the scope
};
