/*
 * Makes new atomics as ldxLightmapAtomic, the type ApplyLightmaps casts to.
 */
#include "ldxlightmapobject.h"

#include "lcmemorymanager.h"
#include "ldxlightmapatomic.h"

lgTransferable* ldxLightmapObject::CreateAtomic()
{
    return LC_NEW(ldxLightmapAtomic)();
}
