#pragma once
// The world's table forgets the residents it still lists when it closes; a test that ends with
// residents in the world destroys them first, as their destruction orders would.
#include <cstdint>

#include "cresidentcontroller.h"
#include "cworld.h"
#include "cworldaccess.h"

inline void DestroyLeftResidents(cWorldAccess& rWorldAccess)
{
    cResidentController* pTable = rWorldAccess.GetWorld()->GetResidentController();
    for (uint32_t uID = pTable->GetSize(); uID > 0; --uID)
    {
        pTable->DestroyResident(uID - 1);
    }
}
