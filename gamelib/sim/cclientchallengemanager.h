#pragma once
#include <cstdint>

class cClientChallenge;
class cClientChallengeLoader;
class cClientSim;
class cEngines;
class cWorldAccess;
struct sOrder;

// The client side of the current challenge: one cClientChallenge of the level's race style,
// created with the world and destroyed with it, and the level loader of this client. Owned by
// the client simulation for its whole life. A create while a challenge exists first destroys
// that one; every call that needs a challenge returns after its report when there is none.
// Main thread only.
class cClientChallengeManager
{
public:
    virtual ~cClientChallengeManager(); // reports "close before destroy"; frees a challenge left
    // Closes first; creates the loader bound to the same context, with no challenge.
    void Init(cWorldAccess* pWorldAccess, cClientSim* pClientSim, cEngines* pEngines);
    void Close(); // closes and frees the loader, and a challenge left

    void CreateChallenge(int32_t eRaceStyle); // E_RACESTYLES; outside 0..19 the base class
    void DestroyChallenge();
    // Order 8 asks the loader for the named challenge's level; any other order goes to the
    // challenge, and is dropped without one.
    void ProcessOrder(const sOrder* pOrder);

    cClientChallenge* GetChallenge() const;  // reports "m_pChallenge" when there is none
    cClientChallenge* FindChallenge() const { return m_pChallenge; } // null when none
    cClientChallengeLoader* GetLoader() const { return m_pLoader; }

private:
    static cClientChallenge* NewChallenge(int32_t eRaceStyle);

    bool m_bInit = false;
    cWorldAccess* m_pWorldAccess = nullptr;      // borrowed
    cClientSim* m_pClientSim = nullptr;          // borrowed; owns this manager
    cEngines* m_pEngines = nullptr;              // borrowed
    cClientChallenge* m_pChallenge = nullptr;    // owned; for the life of one world
    cClientChallengeLoader* m_pLoader = nullptr; // owned, from Init to Close
};
