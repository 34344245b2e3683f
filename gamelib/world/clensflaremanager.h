#pragma once
#include <cstddef>
#include <list>

class cAtomicLensFlare;
class cEngines;

// The live lens flares, in order of joining: a flare joins in its Init and leaves in its Close;
// the world walks the list around each collision pass. Owned by the world controllers; does
// not own the flares. Main thread only.
class cLensFlareManager
{
public:
    ~cLensFlareManager();          // "close before destroy"
    void Init(cEngines* pEngines); // the list is kept
    void Close();                  // "Lens flare not removed from manager" when flares remain

    void Add(cAtomicLensFlare* pFlare);
    void Remove(cAtomicLensFlare* pFlare); // nothing when absent
    void PlaceRays();                      // every flare, before the collision pass
    void UpdateFades();                    // every flare, after it
    size_t GetCount() const { return m_lLensFlares.size(); }

private:
    bool m_bInit = false;
    cEngines* m_pEngines = nullptr;             // borrowed
    std::list<cAtomicLensFlare*> m_lLensFlares; // borrowed
};
