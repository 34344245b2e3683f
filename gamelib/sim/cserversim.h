#pragma once
#include <cstdint>

class cClientSim;
class cEngines;
class cOrderInbox;
class cRequestInbox;
class cWorldAccess;
struct sOrder;
struct sRequestBase;

// One player slot as the server keeps it.
struct sServerPlayer
{
    static constexpr uint32_t k_CONTROL_COUNT = 27;
    int32_t m_iState = 0;        // 0 free, 1 joined, 2 waiting for the start, 3 playing
    int32_t m_iWorkstation = -1;
    int32_t m_iLocalIndex = -1;  // -1 for a computer driver
    bool m_bComputer = false;
    uint32_t m_uCarID = 0;       // the player's car resident, 0 none
    uint8_t m_auControls[k_CONTROL_COUNT] = {};
    uint32_t m_uControlLoop = 0; // simulation loop stamp of the last control request
};

// The authoritative server simulation. This first version answers the game-status request with
// the status order and keeps the player slots of the player requests; the rules join later.
// Owned by the main loop. Main thread only.
class cServerSim
{
public:
    static constexpr uint32_t k_PLAYER_COUNT = 8;

    virtual ~cServerSim(); // reports "close before destroy" when still initialised
    void Init(cOrderInbox* pOrderInbox, cWorldAccess* pWorldAccess, cEngines* pEngines,
              cClientSim* pClientSim, cRequestInbox* pRequestInbox);
    void Close();

    void ReceiveRequest(sRequestBase* pRequest); // takes the request
    // Sending methods 0, 1 and 4 deliver on this machine too; takes the order.
    void SendOrder(sOrder* pOrder, int32_t iMethod);
    void UpdateSimLoop() {}
    void PostSimLoop() {}

    int32_t GetGameStatus() const { return m_iGameStatus; }
    sServerPlayer& GetPlayer(uint32_t uIndex) { return m_asPlayers[uIndex]; }

private:
    void OnPlayerInfo(const sRequestBase* pRequest);
    void OnRemovePlayer(const sRequestBase* pRequest);
    void OnGameStatus(const sRequestBase* pRequest);
    void OnCarControl(const sRequestBase* pRequest); // pressed and released car controls
    void DeliverLocally(sOrder* pOrder);

    bool m_bInit = false;
    cOrderInbox* m_pOrderInbox = nullptr;     // borrowed
    cWorldAccess* m_pWorldAccess = nullptr;   // borrowed
    cEngines* m_pEngines = nullptr;           // borrowed
    cClientSim* m_pClientSim = nullptr;       // borrowed
    cRequestInbox* m_pRequestInbox = nullptr; // borrowed
    int32_t m_iGameStatus = 0;
    sServerPlayer m_asPlayers[k_PLAYER_COUNT];
};
