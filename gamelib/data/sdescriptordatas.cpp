/*
 * Assigns placements field by field, marking the target matrix changed after its copy.
 */
#include "sdescriptordatas.h"

sComDatas& sComDatas::operator=(const sComDatas& rOther)
{
    mPosition = rOther.mPosition;
    mPosition.SetChanged(true);
    m_sFileName = rOther.m_sFileName;
    bPositionGiven = rOther.bPositionGiven;
    return *this;
}
