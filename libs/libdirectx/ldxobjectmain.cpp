#include "ldxobjectmain.h"

#include "lcmemorymanager.h"
#include "ldxobject.h"

lgObject* ldxObjectMain::Instantiate()
{
    ldxObject* pObject = LC_NEW(ldxObject)();
    pObject->Init(this);
    AddInstance(pObject);
    return pObject;
}
