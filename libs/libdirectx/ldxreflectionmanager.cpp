#include "ldxreflectionmanager.h"

void ldxReflectionManager::Request(uint32_t uReflector, uint32_t uBlendColor)
{
    m_aRequests.Add({uReflector, uBlendColor});
}

uint32_t ldxReflectionManager::BeginReflection(uint32_t uRequest, const ldxRenderView& rView)
{
    m_sSavedView = rView;
    return m_aRequests[uRequest].m_uReflector;
}
