/*
 * Builds a road link whose second reference is set from the start.
 */
#include "cdrawnedge.h"

cDrawnEdge::cDrawnEdge()
{
    m_uSecondReference = 1;
}

cDrawnEdge::~cDrawnEdge() = default;
