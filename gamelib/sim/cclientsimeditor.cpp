// The editor's selection: the resident or point under the pointer, and the selection key.
#include "cclientsim.h"

void cClientSim::SetHover(uint32_t uResidentID, const float afPoint[3])
{
    m_uHoveredResident = uResidentID;
    for (uint32_t i = 0; i < 3; ++i)
    {
        m_afPickPoint[i] = afPoint[i];
    }
}

void cClientSim::SelectResident(uint32_t uResidentID)
{
    if (uResidentID == m_uSelectedResident)
    {
        return;
    }
    m_uSelectedResident = uResidentID;
}

void cClientSim::EditorSelect()
{
    if (m_eSelectionMode == 2)
    {
        for (uint32_t i = 0; i < 3; ++i)
        {
            m_afReferencePoint[i] = m_afPickPoint[i];
        }
        return;
    }
    SelectResident(m_uHoveredResident);
}
