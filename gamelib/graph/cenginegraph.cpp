#include "cenginegraph.h"

#include "cengines.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lcstring.h"
#include "lgdevice.h"
#include "lgobject.h"
#include "lgresourcecache.h"

cEngineGraph::~cEngineGraph()
{
    LC_ASSERT(m_bInit == false, "close before destroy");
    LC_DELETE(m_pResourceCache);
    m_apWorldObjects.FreeAll();
    m_asObjects.FreeAll();
    for (lcArray<uint32_t>& r : m_aauHUDs)
    {
        r.FreeAll();
    }
}

void cEngineGraph::Init(cEngines* pEngines, lgDevice* pDevice)
{
    if (m_bInit)
    {
        Close();
    }
    m_pEngines = pEngines;
    m_pDevice = pDevice;
    m_dTime = 0.0;
    m_dLastFrameDuration = 0.0;
    m_bFrameStarted = false;
    m_bInit = true;
}

void cEngineGraph::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    m_bInit = false;
    for (uint32_t i = 0; i < m_apWorldObjects.GetSize(); ++i)
    {
        if (m_apWorldObjects[i] != nullptr)
        {
            DestroyWorldObject(i);
        }
    }
    m_apWorldObjects.FreeAll();
    m_asConsole.Clear();
    LC_DELETE(m_pResourceCache);
    m_asObjects.FreeAll();
    for (lcArray<uint32_t>& r : m_aauHUDs)
    {
        r.FreeAll();
    }
}

void cEngineGraph::StartFrame(double dNow)
{
    m_dLastFrameDuration = m_bFrameStarted ? dNow - m_dTime : 0.0;
    m_dTime = dNow;
    m_bFrameStarted = true;
}

cEngineGraph::sGraphObject* cEngineGraph::Find(uint32_t uID)
{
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
            r[i] = r[i] == uHUDID ? 0 : r[i];
        }
    }
}

void cEngineGraph::TakeDrawnHUDs(uint32_t uView, lcArray<uint32_t>& rOut)
{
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

// ---- World objects.

lgDevice* cEngineGraph::GetDevice() const
{
    if (m_pDevice != nullptr)
    {
        return m_pDevice;
    }
    return m_pEngines != nullptr ? m_pEngines->GetDevice() : nullptr;
}

lgResourceCache* cEngineGraph::GetResourceCache()
{
    if (m_pResourceCache == nullptr)
    {
        m_pResourceCache = LC_NEW(lgResourceCache)(GetDevice());
    }
    return m_pResourceCache;
}

lgObject* cEngineGraph::CreateNamedWorldObject(uint32_t uID, const char* pFile, const char* pObject,
                                               bool bVisible)
{
    m_apWorldObjects.EnsureIndex(uID);
    lgObject* pInstance =
        GetResourceCache()->GetObject(lcStringAlloc(pFile), lcStringAlloc(pObject));
    if (pInstance == nullptr)
    {
        LC_ERROR("not found %s:%s with ID %d (%d)", pFile, pObject, static_cast<int32_t>(uID),
                 bVisible ? 1 : 0);
        return nullptr;
    }
    m_apWorldObjects[uID] = pInstance;
    pInstance->SetUserId(static_cast<int32_t>(uID));
    CreateObject(uID, bVisible);
    if (GetDevice() != nullptr)
    {
        GetDevice()->SetObjectVisible(pInstance, bVisible);
    }
    pInstance->SetShown(bVisible);
    return pInstance;
}

void cEngineGraph::FileWorldObject(uint32_t uID, lgObject* pObject)
{
    m_apWorldObjects.EnsureIndex(uID);
    m_apWorldObjects[uID] = pObject;
    pObject->SetUserId(static_cast<int32_t>(uID));
    CreateObject(uID, true);
    if (GetDevice() != nullptr)
    {
        GetDevice()->SetObjectVisible(pObject, true);
    }
    pObject->SetShown(true);
}

lgObject* cEngineGraph::GetWorldObject(uint32_t uID) const
{
    lgObject* pObject = uID < m_apWorldObjects.GetSize() ? m_apWorldObjects[uID] : nullptr;
    LC_ASSERT(pObject != nullptr, "pObject");
    return pObject;
}

void cEngineGraph::DestroyWorldObject(uint32_t uID)
{
    lgObject* pObject = uID < m_apWorldObjects.GetSize() ? m_apWorldObjects[uID] : nullptr;
    LC_ASSERT(pObject != nullptr, "m_apWorldObjects[_ObjectID.ID] != NULL");
    if (pObject != nullptr)
    {
        m_apWorldObjects[uID] = nullptr;
        GetResourceCache()->ReleaseObject(pObject);
        DestroyObject(uID);
    }
}

void cEngineGraph::AddConsoleLine(const lcStringAlloc& rText)
{
    m_asConsole.Add(rText);
}
