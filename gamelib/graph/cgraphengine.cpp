/*
 * Keeps a table of graph objects indexed directly by engine object id, the per-view lists of
 * queued HUD ids, and the frame clock. The object methods reach a slot through Find, which accepts
 * it only while it holds its own id, so 0 marks a free slot. HUD ids gather through DrawHUD until
 * TakeDrawnHUDs hands a view's list over and empties it. The queries for flags and atomics have
 * constant answers: no flags, index -1, identity matrix.
 */
#include "cgraphengine.h"

#include "lcglobals.h"

cEngineGraph::~cEngineGraph()
{
    LC_ASSERT(m_bInit == false, "close before destroy");
    m_asObjects.FreeAll();
    for (lcArray<uint32_t>& r : m_aauHUDs)
    {
        r.FreeAll();
    }
}

void cEngineGraph::Init(cEngines* pEngines)
{
    if (m_bInit)
    {
        Close();
    }
    m_pEngines = pEngines;
    m_dTime = 0.0;
    m_dLastFrameDuration = 0.0;
    m_bFrameStarted = false;
    m_bInit = true;
}

void cEngineGraph::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    m_bInit = false;
    m_asObjects.FreeAll();
    for (lcArray<uint32_t>& r : m_aauHUDs)
    {
        r.FreeAll();
    }
}

void cEngineGraph::StartFrame(double dNow)
{
    // The first frame has no previous start, so it lasts 0 instead of the whole clock value;
    // starts at 10.0 and 10.05 then give 0.05.
    m_dLastFrameDuration = m_bFrameStarted ? dNow - m_dTime : 0.0;
    m_dTime = dNow;
    m_bFrameStarted = true;
}

cEngineGraph::sGraphObject* cEngineGraph::Find(uint32_t uID)
{
    // Id 0 is refused first because a free slot 0 would otherwise match it.
    if (uID == 0 || uID >= m_asObjects.GetSize() || m_asObjects[uID].m_uID != uID)
    {
        return nullptr;
    }
    return &m_asObjects[uID];
}

const cEngineGraph::sGraphObject* cEngineGraph::Find(uint32_t uID) const
{
    return const_cast<cEngineGraph*>(this)->Find(uID);
}

void cEngineGraph::CreateObject(uint32_t uID, bool bVisible)
{
    if (uID == 0)
    {
        return;
    }
    // The slot must exist before it is indexed. Creating an id that is already in use resets its
    // matrix and visibility.
    m_asObjects.EnsureIndex(uID);
    sGraphObject& r = m_asObjects[uID];
    r.m_uID = uID;
    r.m_mMatrix.SetIdentity();
    r.m_bVisible = bVisible;
}

void cEngineGraph::SetObjectMatrix(uint32_t uID, const lgMatrix& rMatrix)
{
    sGraphObject* p = Find(uID);
    LC_ASSERT(p != nullptr, "pObject");
    if (p != nullptr)
    {
        p->m_mMatrix = rMatrix;
    }
}

bool cEngineGraph::GetObjectMatrix(uint32_t uID, lgMatrix& rOut) const
{
    const sGraphObject* p = Find(uID);
    if (p == nullptr)
    {
        return false;
    }
    rOut = p->m_mMatrix;
    return true;
}

void cEngineGraph::SetObjectVisible(uint32_t uID, bool bVisible)
{
    sGraphObject* p = Find(uID);
    LC_ASSERT(p != nullptr, "pObject");
    if (p != nullptr)
    {
        p->m_bVisible = bVisible;
    }
}

bool cEngineGraph::IsObjectVisible(uint32_t uID) const
{
    const sGraphObject* p = Find(uID);
    return p != nullptr && p->m_bVisible;
}

void cEngineGraph::DestroyObject(uint32_t uID)
{
    sGraphObject* p = Find(uID);
    if (p != nullptr)
    {
        p->m_uID = 0;
    }
}

uint32_t cEngineGraph::GetObjectFlags(uint32_t uID) const
{
    (void)uID;
    return 0;
}

int32_t cEngineGraph::GetObjectAtomicIndex(uint32_t uID, const char* pName) const
{
    (void)uID;
    (void)pName;
    return -1;
}

void cEngineGraph::GetObjectAtomicMatrix(uint32_t uID, int32_t iIndex, lgMatrix& rOut) const
{
    (void)uID;
    (void)iIndex;
    rOut.SetIdentity();
}

void cEngineGraph::DrawHUD(uint32_t uHUDID, uint32_t uView)
{
    if (uView < k_MAX_VIEWS)
    {
        m_aauHUDs[uView].Add(uHUDID);
    }
}

void cEngineGraph::DestroyHUD(uint32_t uHUDID)
{
    for (lcArray<uint32_t>& r : m_aauHUDs)
    {
        for (uint32_t i = 0; i < r.GetSize(); ++i)
        {
            // The entry becomes 0 instead of being removed, so the others keep their places and
            // readers of the list can meet a 0.
            r[i] = r[i] == uHUDID ? 0 : r[i];
        }
    }
}

void cEngineGraph::TakeDrawnHUDs(uint32_t uView, lcArray<uint32_t>& rOut)
{
    // Emptied before the range check, so a bad view also yields an empty list.
    rOut.RemoveAll();
    if (uView >= k_MAX_VIEWS)
    {
        return;
    }
    for (uint32_t i = 0; i < m_aauHUDs[uView].GetSize(); ++i)
    {
        rOut.Add(m_aauHUDs[uView][i]);
    }
    m_aauHUDs[uView].RemoveAll();
}
