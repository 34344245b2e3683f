#pragma once
#include <cstdint>

class cClientSim;
class cEngines;
class cServerSim;
struct sRequestBase;

// Where every request enters: stamped with the simulation loop, then sent to the server over
// the network on a network client, or handed to the local server simulation. A request handed
// in belongs to the inbox. Built by the main loop; main thread only.
class cRequestInbox
{
public:
    virtual ~cRequestInbox(); // reports "close before destroy" when still initialised
    void Init(cEngines* pEngines, cServerSim* pServerSim, cClientSim* pClientSim);
    void Close();

    void PostInputRequest(sRequestBase* pRequest);            // car controls (32, 33)
    void PostRequest(sRequestBase* pRequest, bool bReliable); // the general entry
    // Unchanged, no stamp: a request of this machine, or one a workstation sent (its id as
    // the transport gives it).
    void PostToServer(sRequestBase* pRequest);
    void PostToServer(sRequestBase* pRequest, int32_t iWorkstation);
    void PostLocalRequest(sRequestBase* pRequest); // the client simulation only

private:
    void Stamp(sRequestBase* pRequest) const;
    bool IsNetworkClient() const;

    bool m_bInit = false;
    cEngines* m_pEngines = nullptr;     // borrowed
    cServerSim* m_pServerSim = nullptr; // borrowed
    cClientSim* m_pClientSim = nullptr; // borrowed
};
