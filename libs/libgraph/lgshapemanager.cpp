/*
 * Keeps the list of debug shapes and a running count of the visible ones, adjusted together with
 * each shape's own flag when it is added, shown, hidden or removed. Changes by identifier go
 * through FindShape, so when several shapes share one, the call acts on the shape added last.
 */
#include "lgshapemanager.h"

#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lgshapeprimitive.h"

lgShapeManager::~lgShapeManager()
{
    LC_ASSERT(m_aShape.GetSize() == 0, "you forget to close some shape");
    for (uint32_t i = 0; i < m_aShape.GetSize(); ++i)
        LC_DELETE(m_aShape[i]);
    m_aShape.FreeAll();
}

void lgShapeManager::AddShape(lgShapePrimitive* pShape)
{
    pShape->m_bVisible = true;
    ++m_uVisibleCount;
    m_aShape.Add(pShape);
}

int32_t lgShapeManager::FindShape(int32_t iID) const
{
    for (uint32_t i = m_aShape.GetSize(); i-- > 0;)
        if (m_aShape[i]->m_iID == iID)
            return static_cast<int32_t>(i);
    LC_ERROR("no object ID %d in the shape manager", iID);
    return -1;
}

void lgShapeManager::SetShapeVisible(int32_t iID, bool bVisible)
{
    const int32_t iIndex = FindShape(iID);
    if (iIndex < 0)
        return;
    lgShapePrimitive* pShape = m_aShape[static_cast<uint32_t>(iIndex)];
    // An unchanged flag must not touch the count: hiding a hidden shape would take it off twice.
    if (pShape->m_bVisible == bVisible)
        return;
    if (bVisible)
        ++m_uVisibleCount;
    else
        --m_uVisibleCount;
    pShape->m_bVisible = bVisible;
    LC_ASSERT(m_uVisibleCount <= m_aShape.GetSize(),
              "m_uVisibleCount>=0 && m_uVisibleCount<=m_aShape.size()");
}

void lgShapeManager::RemoveShape(int32_t iID)
{
    const int32_t iIndex = FindShape(iID);
    if (iIndex < 0)
        return;
    // Hidden while still listed, so that the count drops before the list shrinks.
    SetShapeVisible(iID, false);
    LC_DELETE(m_aShape[static_cast<uint32_t>(iIndex)]);
    m_aShape.RemoveRange(static_cast<uint32_t>(iIndex), static_cast<uint32_t>(iIndex) + 1);
}
