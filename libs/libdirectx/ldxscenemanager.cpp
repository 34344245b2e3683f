#include "ldxscenemanager.h"

#include "lgobject.h"

ldxSceneManager::~ldxSceneManager()
{
    m_aVisible.FreeAll();
}

void ldxSceneManager::SetObjectVisible(lgObject* pObject, bool bVisible)
{
    for (uint32_t i = 0; i < m_aVisible.GetSize(); ++i)
    {
        if (m_aVisible[i] != pObject)
            continue;
        if (!bVisible)
            m_aVisible.RemoveRange(i, i + 1);
        pObject->SetShown(bVisible);
        return;
    }
    if (bVisible)
        m_aVisible.Add(pObject);
    pObject->SetShown(bVisible);
}
