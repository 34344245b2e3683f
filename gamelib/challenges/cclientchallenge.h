#pragma once
#include <cstdint>

class cClientSim;
class cEngines;
class cWorldAccess;
struct sOrder;

// The client-side presentation of one challenge, created by the client challenge manager for
// the level's race style and destroyed with the level's world. The base is the presentation of
// free driving; the modes derive from it. Main thread only.
class cClientChallenge
{
public:
    virtual ~cClientChallenge(); // reports "close before destroy" when still initialised
    virtual void Init(cWorldAccess* pWorldAccess, cEngines* pEngines, cClientSim* pClientSim);
    virtual void Close();
    virtual void ProcessOrder(const sOrder* pOrder); // only reads the order
    virtual void Update() {}                         // after every simulation step
    virtual void PostUpdate(bool bHold) { (void)bHold; }

    bool IsInit() const { return m_bInit; }

protected:
    bool m_bInit = false;
    cWorldAccess* m_pWorldAccess = nullptr; // borrowed
    cEngines* m_pEngines = nullptr;         // borrowed
    cClientSim* m_pClientSim = nullptr;     // borrowed
};
