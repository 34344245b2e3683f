#pragma once
#include <cstdint>

#include "cworld.h" // cWorld, for GetResident's inline body

class cEngines;
class cResident;
struct sOrder;

// The only way into the world for every part of the game: resident lookup, orders, and the
// per-frame view update. Owns the world; built by the main loop. Main thread only.
class cWorldAccess
{
public:
    cWorldAccess();          // creates the world
    virtual ~cWorldAccess(); // reports "close before destroy"; deletes the world
    void Init(cEngines* pEngines, float fPhysicSpeed); // closes first; starts the world
    void Close();                                      // closes the world

    cResident* GetResident(uint32_t uID) const // null when none
    {
        return m_pWorld != nullptr ? m_pWorld->GetResident(uID) : NoWorld();
    }
    void ProcessOrder(const sOrder* pOrder);    // the world only reads the order
    // Per rendered frame: interpolation to dFrameTime, then each local view's camera.
    void UpdateViews(double dFrameTime);
    static constexpr uint32_t k_VIEWS = 4;
    cWorld* GetWorld() const { return m_pWorld; }

private:
    cResident* NoWorld() const; // reports the missing world; null

    bool m_bInit = false;
    cWorld* m_pWorld = nullptr;     // owned
    cEngines* m_pEngines = nullptr; // borrowed
};
