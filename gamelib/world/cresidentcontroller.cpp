/*
 * Owns the residents in a table indexed by their ID, and creates and destroys them. CreateResident
 * makes an object of the asked kind and gives it its engines and ID; the kind's own Init, with its
 * data, is a separate later call. DestroyResident closes an object before deleting it, as the
 * residents' destructors demand, and Close does this for whatever is left.
 */
#include "cresidentcontroller.h"

#include "cresidentcar.h"
#include "cresidentkinds.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"

cResidentController::~cResidentController()
{
    LC_ASSERT_AS(m_bInit == false, "m_bInit==false", "close before destroy");
    // Frees the table only. The residents themselves are deleted in Close, which must have run
    // before.
    m_apResidents.FreeAll();
}

void cResidentController::Init(cEngines* pEngines)
{
    if (m_bInit)
    {
        Close();
    }
    m_pEngines = pEngines;
    m_bInit = true;
}

void cResidentController::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    m_bInit = false;
    // Residents not destroyed by their order would be lost with the table: closed here.
    for (uint32_t uID = m_apResidents.GetSize(); uID > 0; --uID)
    {
        DestroyResident(uID - 1);
    }
    m_apResidents.FreeAll();
}

void cResidentController::CreateResident(uint32_t uID, uint32_t eType)
{
    // ID 0 is refused because it stands for "none" elsewhere, as in a camera's attached car. The
    // upper bound also limits how far an order can make the table grow.
    if (uID == 0 || uID >= k_MAX_RESIDENTS)
    {
        LC_ERROR("invalid resident id %u", uID);
        return;
    }
    cResident* pResident = NewResident(eType);
    // An unknown type ends here, before the table is touched, so a resident already living under
    // this ID is kept.
    if (pResident == nullptr)
    {
        LC_ERROR("unmanaged resident type");
        return;
    }
    pResident->BaseInit(m_pEngines, uID, static_cast<E_RESIDENTS>(eType));
    // The table must reach uID before the slot is read; the null in new entries is what marks them
    // as free.
    m_apResidents.EnsureIndex(uID); // new entries null
    if (m_apResidents[uID] != nullptr)
    {
        LC_TRACE("resident %d already exists -> destroying it", static_cast<int32_t>(uID));
        DestroyResident(uID);
    }
    m_apResidents[uID] = pResident;
}

// Removes one resident. An ID past the table or an empty slot is ignored, so destroying the same
// ID twice does nothing the second time.
void cResidentController::DestroyResident(uint32_t uID)
{
    if (uID >= m_apResidents.GetSize() || m_apResidents[uID] == nullptr)
    {
        return;
    }
    cResident* pResident = m_apResidents[uID];
    // The slot is emptied before Close runs, so the table no longer offers an object that is being
    // torn down, and a nested destroy of this ID returns at once.
    m_apResidents[uID] = nullptr;
    pResident->Close();
    LC_DELETE(pResident);
}

// Maps a type number to a new object that the caller owns and that has no ID or engines until
// BaseInit. The number arrives unchecked, and the null for unknown values is the only validation
// before CreateResident casts it to E_RESIDENTS. A new kind needs a case here, or its creation is
// refused.
cResident* cResidentController::NewResident(uint32_t eType)
{
    switch (eType)
    {
    case E_RESIDENT_WORLD:
        return LC_NEW(cResidentWorld)();
    case E_RESIDENT_LIGHT:
        return LC_NEW(cResidentLight)();
    case E_RESIDENT_CAMERA:
        return LC_NEW(cResidentCamera)();
    case E_RESIDENT_FROMINI:
        return LC_NEW(cResidentFromIni)();
    case E_RESIDENT_WATER:
        return LC_NEW(cResidentWater)();
    case E_RESIDENT_GHOSTCAR:
        return LC_NEW(cResidentGhostCar)();
    case E_RESIDENT_CAR:
        return LC_NEW(cResidentCar)();
    case E_RESIDENT_CANDY:
        return LC_NEW(cResidentCandy)();
    case E_RESIDENT_FORCEEMITTER:
        return LC_NEW(cResidentForceEmitter)();
    case E_RESIDENT_PRIMITIVE:
        return LC_NEW(cResidentPrimitive)();
    case E_RESIDENT_JOINTPRIMITIVE:
        return LC_NEW(cResidentJointPrimitive)();
    case E_RESIDENT_BREAKABLE:
        return LC_NEW(cResidentBreakable)();
    case E_RESIDENT_PICKUPBONUS:
        return LC_NEW(cResidentPickUpBonus)();
    case E_RESIDENT_DETECT:
        return LC_NEW(cResidentDetect)();
    case E_RESIDENT_PICKUP:
        return LC_NEW(cResidentPickUp)();
    case E_RESIDENT_GRAPHNODE:
        return LC_NEW(cResidentGraphNode)();
    case E_RESIDENT_DUMMY:
        return LC_NEW(cResidentDummy)();
    case E_RESIDENT_TRACKPART:
        return LC_NEW(cResidentTrackPart)();
    case E_RESIDENT_LOOPING:
        return LC_NEW(cResidentLooping)();
    case E_RESIDENT_CHECKPOINT:
        return LC_NEW(cResidentCheckpoint)();
    case E_RESIDENT_CARBONUSROCKET:
        return LC_NEW(cResidentCarBonusRocket)();
    case E_RESIDENT_CARBONUSOIL:
        return LC_NEW(cResidentCarBonusOil)();
    case E_RESIDENT_CARBONUSTRAP:
        return LC_NEW(cResidentCarBonusTrap)();
    case E_RESIDENT_CARBONUSOBSTACLE:
        return LC_NEW(cResidentCarBonusObstacle)();
    case E_RESIDENT_CARBONUSFREEZE:
        return LC_NEW(cResidentCarBonusFreeze)();
    case E_RESIDENT_CARBONUSMORTAR:
        return LC_NEW(cResidentCarBonusMortar)();
    default:
        return nullptr;
    }
}
