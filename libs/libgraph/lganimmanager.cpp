/*
 * Shares loaded animations by name and hands out ids that are indexes into m_aAnims. AddAnimation
 * raises the count of an entry with the same name or loads a new one, and each such call needs its
 * own ReleaseAnimation; the last one deletes the animation. Null slots stay in the array so that
 * other ids remain valid, and later additions reuse them. Frame builders must be registered before
 * AddAnimation, which passes them to Load.
 */
#include "lganimmanager.h"

#include <cstring>

#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lcstring.h"
#include "lganimation.h"

lgAnimManager* g_pAnimManager = nullptr;

lgAnimManager::lgAnimManager()
{
    LC_ASSERT(g_pAnimManager == nullptr, "g_pAnimManager == NULL");
    g_pAnimManager = this;
}

lgAnimManager::~lgAnimManager()
{
    for (uint32_t i = 0; i < m_aAnims.GetSize(); ++i)
    {
        if (m_aAnims[i] == nullptr)
            continue;
        LG_ANIM_ERROR("m_aAnims[i]==NULL", "Animation not removed from manager");
        LC_DELETE(m_aAnims[i]->m_pAnimation);
        LC_DELETE(m_aAnims[i]);
    }
    m_aAnims.FreeAll();
    m_aBuilders.FreeAll();
    if (g_pAnimManager == this)
        g_pAnimManager = nullptr;
}

void lgAnimManager::RegisterFrameBuilder(const char* pTypeName, tAnimFrameBuilder pBuild)
{
    sFrameBuilder s = {};
    // Names longer than 125 characters are cut to fit the array.
    lcSnprintf(s.m_aTypeName, sizeof(s.m_aTypeName), "%s", pTypeName);
    s.m_pBuild = pBuild;
    m_aBuilders.Add(s);
}

uint32_t lgAnimManager::AddAnimation(const lcStringAlloc& rName)
{
    int32_t iHole = -1;
    for (uint32_t i = 0; i < m_aAnims.GetSize(); ++i)
    {
        // The search goes on past a free slot, since the name may sit in a later one; the last
        // free slot found is used.
        if (m_aAnims[i] == nullptr)
            iHole = static_cast<int32_t>(i);
        else if (m_aAnims[i]->m_pAnimation->GetName().EqualsNoCase(rName))
        {
            ++m_aAnims[i]->m_uRefCounter;
            return i;
        }
    }
    sEntry* pEntry = LC_NEW(sEntry)();
    pEntry->m_uRefCounter = 1;
    pEntry->m_pAnimation = LC_NEW(lgAnimation)();
    uint32_t uId = 0;
    if (iHole >= 0)
    {
        uId = static_cast<uint32_t>(iHole);
        m_aAnims[uId] = pEntry;
    }
    else
    {
        uId = m_aAnims.GetSize();
        m_aAnims.Add(pEntry);
    }
    // A failed load still yields an id; evaluating it resets the caller's frame.
    pEntry->m_pAnimation->Load(rName, m_aBuilders);
    return uId;
}

lgAnimManager::sEntry* lgAnimManager::Find(uint32_t uId) const
{
    return uId < m_aAnims.GetSize() ? m_aAnims[uId] : nullptr;
}

void lgAnimManager::ReleaseAnimation(uint32_t uId)
{
    sEntry* pEntry = Find(uId);
    if (pEntry == nullptr || pEntry->m_uRefCounter == 0)
        LG_ANIM_ERROR("m_aAnims[_AnimID]->m_uRefCounter>0", "No comment");
    // The tests run left to right, so a count of 0 is not decremented: 2 drops to 1 and returns, 1
    // drops to 0 and goes on to the deletion.
    if (pEntry == nullptr || pEntry->m_uRefCounter == 0 || --pEntry->m_uRefCounter > 0)
        return;
    LC_DELETE(pEntry->m_pAnimation);
    // Deleted through the slot, not through pEntry: a null slot is what Find and AddAnimation take
    // as free.
    LC_DELETE(m_aAnims[uId]);
}

void lgAnimManager::Evaluate(uint32_t uId, double tTime, lgAnimFrame* pFrame)
{
    if (pFrame == nullptr)
        LG_ANIM_ERROR("_pAnimFrame", "No comment");
    if (pFrame == nullptr)
        return;
    sEntry* pEntry = Find(uId);
    if (pEntry == nullptr || pEntry->m_uRefCounter == 0)
        LG_ANIM_ERROR("m_aAnims[_AnimID]->m_uRefCounter>0", "No comment");
    if (pEntry == nullptr)
    {
        // An unknown id gives a reset frame rather than leaving old values in it.
        pFrame->Reset();
        return;
    }
    pEntry->m_pAnimation->Evaluate(tTime, *pFrame);
}

double lgAnimManager::GetTotalTime(uint32_t uId) const
{
    const sEntry* pEntry = Find(uId);
    return pEntry != nullptr ? pEntry->m_pAnimation->GetTotalTime() : 0.0;
}

lgAnimFrame* lgAnimManager::CreateFrame(const char* pTypeName) const
{
    for (uint32_t i = 0; i < m_aBuilders.GetSize(); ++i)
    {
        if (lcStringAlloc(m_aBuilders[i].m_aTypeName).EqualsNoCase(lcStringAlloc(pTypeName)))
            return m_aBuilders[i].m_pBuild();
    }
    return nullptr;
}

uint32_t lgAnimManager::GetRefCount(uint32_t uId) const
{
    const sEntry* pEntry = Find(uId);
    return pEntry != nullptr ? pEntry->m_uRefCounter : 0;
}

const lgAnimation* lgAnimManager::GetAnimation(uint32_t uId) const
{
    const sEntry* pEntry = Find(uId);
    // Borrowed: the pointer is good only until the last release of this id.
    return pEntry != nullptr ? pEntry->m_pAnimation : nullptr;
}
