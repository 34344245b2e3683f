#pragma once
#include <cstdint>

#include "cresident.h" // E_RESIDENTS
#include "lcarray.h"   // lcArray, held by value

class cEngines;

// Owns every resident of the world: the table from resident id to resident and the factory of
// the E_RESIDENTS classes. The world is its only caller for creation and destruction; lookups
// reach it through the world. Main thread only.
class cResidentController
{
public:
    // Order headers carry 13 bits of resident id.
    static constexpr uint32_t k_MAX_RESIDENTS = 8192;

    virtual ~cResidentController(); // "close before destroy"
    void Init(cEngines* pEngines);
    // Residents still listed (the map was left without their destruction orders) are closed
    // and deleted, the newest id first.
    void Close();

    // Constructs and base-initialises a resident of that type under that id, first destroying
    // a resident already there. The caller fetches it and calls its class's Init. An unknown
    // type, id 0 or an id the order header cannot carry is reported and creates nothing.
    void CreateResident(uint32_t uID, uint32_t eType);
    void DestroyResident(uint32_t uID); // nothing for an id beyond the table or an empty entry

    cResident* GetResident(uint32_t uID) const // null when none
    {
        return uID < m_apResidents.GetSize() ? m_apResidents.GetData()[uID] : nullptr;
    }
    uint32_t GetSize() const { return m_apResidents.GetSize(); }
    bool IsInit() const { return m_bInit; }

private:
    static cResident* NewResident(uint32_t eType);

    bool m_bInit = false;
    lcArray<cResident*> m_apResidents; // indexed by resident id; residents owned
    cEngines* m_pEngines = nullptr;    // borrowed; handed to every resident
};
