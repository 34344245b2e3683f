/*
 * Holds the base state of a world resident: BaseInit stamps id, type and engines, the two getters
 * assert that stamp, and BaseClose must run before the destructor.
 */
#include "cresident.h"

#include "lcglobals.h"
#include "sdescriptordatas.h"

bool IsTrackPart(uint32_t eType)
{
    return eType == E_RESIDENT_TRACKPART || eType == E_RESIDENT_LOOPING ||
           eType == E_RESIDENT_CHECKPOINT;
}

cResident::~cResident()
{
    LC_ASSERT(!m_bBaseInit);
    m_sName.Free();
}

void cResident::ProcessOrder(const sOrder* pOrder)
{
    (void)pOrder;
    LC_ERROR("function should be inherited");
}

void cResident::GetInfo(sComDatas& rInfo) const
{
    rInfo.mPosition = m_mMatrix;
    // The flag goes on the caller's copy; the resident's own matrix is untouched.
    rInfo.mPosition.SetChanged(true);
    rInfo.m_sFileName.AssignString(m_sName);
    rInfo.bPositionGiven = true;
}

void cResident::BaseInit(cEngines* pEngines, uint32_t uID, E_RESIDENTS eType)
{
    LC_ASSERT(!m_bBaseInit);
    m_bBaseInit = true;
    m_uResidentID = uID;
    m_eResidentType = eType;
    m_pEngines = pEngines;
    m_sName.Free();
    m_mMatrix.SetIdentity();
}

void cResident::BaseClose()
{
    LC_ASSERT(m_bBaseInit);
    // Id, type and name stay stored, but the getters assert from here on.
    m_bBaseInit = false;
}

uint32_t cResident::GetResidentID() const
{
    LC_ASSERT(m_bBaseInit);
    return m_uResidentID;
}

E_RESIDENTS cResident::GetResidentType() const
{
    LC_ASSERT(m_bBaseInit);
    return m_eResidentType;
}
