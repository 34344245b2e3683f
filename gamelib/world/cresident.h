#pragma once
#include <cstdint>

#include "lcstring.h" // lcStringAlloc, held by value
#include "lgmatrix.h" // lgMatrix, held by value

class cEngines;
struct sComDatas;
struct sOrder;

// The type of every resident: the class its creation makes, and the row and column of the
// collision dispatcher's table.
enum E_RESIDENTS : uint32_t
{
    E_RESIDENT_WORLD = 0,
    E_RESIDENT_FROMINI,
    E_RESIDENT_CAMERA,
    E_RESIDENT_LIGHT,
    E_RESIDENT_CAR,
    E_RESIDENT_GHOSTCAR,
    E_RESIDENT_CANDY,
    E_RESIDENT_FORCEEMITTER,
    E_RESIDENT_PRIMITIVE,
    E_RESIDENT_JOINTPRIMITIVE,
    E_RESIDENT_BREAKABLE,
    E_RESIDENT_PICKUPBONUS,
    E_RESIDENT_CARBONUSROCKET,
    E_RESIDENT_CARBONUSOIL,
    E_RESIDENT_CARBONUSTRAP,
    E_RESIDENT_CARBONUSOBSTACLE,
    E_RESIDENT_CARBONUSFREEZE,
    E_RESIDENT_CARBONUSMORTAR,
    E_RESIDENT_GRAPHNODE,
    E_RESIDENT_DUMMY,
    E_RESIDENT_DETECT,
    E_RESIDENT_WATER,
    E_RESIDENT_PICKUP,
    E_RESIDENT_TRACKPART,
    E_RESIDENT_LOOPING,
    E_RESIDENT_CHECKPOINT,
    E_RESIDENT_MAX
};

bool IsTrackPart(uint32_t eType); // track part, looping or checkpoint

// The root of everything that lives in the world. Created and base-initialised by the resident
// table, initialised by its class's own Init from a creation order, addressed by its id in order
// headers, closed and deleted by the table. Main thread only.
class cResident
{
public:
    virtual ~cResident(); // "!m_bBaseInit": a resident is closed before it is destroyed
    virtual void Close() = 0;
    // Orders addressed to this resident; classes that take orders override it.
    virtual void ProcessOrder(const sOrder* pOrder);
    // The placement a level file would give this resident.
    virtual void GetInfo(sComDatas& rInfo) const;
    virtual uint32_t GetMainObjectID() const { return 0; }

    void BaseInit(cEngines* pEngines, uint32_t uID, E_RESIDENTS eType);
    void BaseClose();
    uint32_t GetResidentID() const;
    E_RESIDENTS GetResidentType() const;

    const lgMatrix& GetMatrix() const { return m_mMatrix; }
    const lcStringAlloc& GetName() const { return m_sName; }
    bool IsBaseInit() const { return m_bBaseInit; }

protected:
    cEngines* m_pEngines = nullptr; // borrowed from the resident table
    lgMatrix m_mMatrix;             // world transform (the simulation matrix)
    lcStringAlloc m_sName;          // file name of the main model
    bool m_bBaseInit = false;
    uint32_t m_uResidentID = 0;
    E_RESIDENTS m_eResidentType = E_RESIDENT_WORLD;
};
