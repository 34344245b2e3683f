/*
 * Makes lens flare objects, bound to their definition before the mode is set.
 */
#include "ldxlensflaremain.h"

#include "lcmemorymanager.h"
#include "ldxobject.h"

lgObject* ldxLensFlareMain::Instantiate()
{
    ldxObject* pObject = LC_NEW(ldxObject)();
    pObject->Init(this);
    pObject->SetLensFlareMode();
    return pObject;
}
