#pragma once
#include <cstdint>

#include "lcarray.h" // lcArray, held by value

// Hands out ids counting up from 1. Released ids wait on a stack and come back only once
// more than 100 are waiting, the most recently released first, so that a stale id held
// elsewhere is not reused at once. Lives inside the object whose ids it hands out.
class lcIdManager
{
public:
    uint32_t GetID();
    void ReleaseID(uint32_t uId); // an id never handed out is ignored
    void Reset();                 // numbering restarts at 1, waiting ids are dropped

    uint32_t GetReleasedCount() const { return m_aReleased.GetSize(); }

private:
    static constexpr uint32_t k_REUSE_THRESHOLD = 100;
    static constexpr uint32_t k_WATCHED_ID = 0; // debugging aid: reported when handed out

    uint32_t m_uNextId = 1;
    lcArray<uint32_t> m_aReleased; // stack, newest last
};
