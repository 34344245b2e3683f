#pragma once
#include <cstdint>

class cEngines;
class cServerSim;
struct sRequestBase;

// The server's cameras: with the world, a main camera (the free camera of every client) and
// one camera per player slot, whose ids go into the game parameters; at game start each
// waiting player's camera is attached to his car, at game stop detached; all of them are
// destroyed with the world. Owned by the server simulation; every order leaves through
// cServerSim::SendOrder. Main thread only.
class cCameraManager
{
public:
    static constexpr uint32_t k_PLAYER_COUNT = 8;

    virtual ~cCameraManager(); // reports "close before destroy"
    void Init(cServerSim* pServerSim, cEngines* pEngines);
    void Close();

    // Requests 1 (world creation), 2 (level unload) and 25 (game start or stop); any other
    // type is reported on the ERROR channel and ignored.
    void ProcessRequest(const sRequestBase* pRequest);

    uint32_t GetMainCameraID() const { return m_uMainCameraID; }
    uint32_t GetPlayerCameraID(uint32_t uPlayer) const; // 0 for a slot outside 0..7

private:
    void CreateCameras();
    void DestroyCameras();
    void AttachCars(bool bStart);
    void SendCameraCreate(uint32_t uID, int32_t iKind);
    void SendAttach(uint32_t uCameraID, uint32_t uCarID, bool bAttach);

    bool m_bInit = false;
    cServerSim* m_pServerSim = nullptr;   // borrowed; owns this manager
    cEngines* m_pEngines = nullptr;       // borrowed
    uint32_t m_uMainCameraID = 0;                     // one map
    uint32_t m_auPlayerCameraIDs[k_PLAYER_COUNT] = {}; // one map; 0 none
};
