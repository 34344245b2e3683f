#pragma once
#include <cstdint>

class cEngines;
class cResident;
class cResidentController;
class cWorldControllers;
struct sOrder;

// The world: the residents and the orders addressed to it. This first version has no
// residents yet and runs the world orders of the game clock and the step markers. Owned by
// cWorldAccess for one pass of the restart loop. Main thread only.
class cWorld
{
public:
    cWorld();          // creates the resident table and the world controllers
    virtual ~cWorld(); // reports "close before destroy" when still initialised
    void Init(cEngines* pEngines, float fPhysicSpeed, double dTime);
    void Close();

    cResident* GetResident(uint32_t uID) const; // null when none
    void ProcessOrder(const sOrder* pOrder);    // only reads the order
    cResidentController* GetResidentController() const { return m_pResidentController; }
    cWorldControllers* GetWorldControllers() const { return m_pWorldControllers; }
    float GetPhysicSpeed() const { return m_fPhysicSpeed; } // the rules' PhysicSimSpeed

private:
    void ProcessGameStatus(const sOrder* pOrder);
    // Creation orders: the resident table makes the resident, its class's Init takes the
    // payload. False for any other type; a creation order too short is reported and dropped.
    bool ProcessCreationOrder(const sOrder* pOrder);
    template <typename tResident> tResident* CreateResident(uint32_t uID, uint32_t eType);

    bool m_bInit = false;
    cResidentController* m_pResidentController = nullptr; // owned
    cWorldControllers* m_pWorldControllers = nullptr;     // owned
    cEngines* m_pEngines = nullptr;                       // borrowed
    float m_fPhysicSpeed = 1.0f;
    double m_dTime = -1.0;
};
