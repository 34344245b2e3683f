#pragma once
#include <cstdint>

#include "p3d.h" // P3d, held by value

class cClientSim;
class cEngines;
class cPNJBonusManager;
class cPNJDriver;
class cPNJRoadMap;
class cRequestInbox;
class cResNode;
class cResidentCar;
class cServerSim;
class cWorldAccess;
struct sGamePlayer;
struct sOrder;
struct sPlayerData;
struct sRaceParams;

// One computer driver: the player slot it drives, its car model, and the three parts that drive
// it (driver: steering and speed; road map: where to go; bonus manager: which bonus to use),
// owned and made by the constructor. It answers the countdown as a player's client does, and
// holds what the road map writes for the driver: the point to steer to, the point the winning
// motivation is about and whether to back up. Server step only.
class cPNJ
{
public:
    cPNJ();
    virtual ~cPNJ(); // "close before destroy"; deletes its parts
    void Init(cServerSim* pServerSim, cClientSim* pClientSim, cWorldAccess* pWorldAccess,
              cEngines* pEngines, cRequestInbox* pRequestInbox, int32_t ePlayer, int32_t eCar);
    void Close();

    // Game start (50): countdown waiting acknowledged, speed limit and motivations set afresh;
    // countdown steps (80 to its car) acknowledged; then the road map's orders.
    void ProcessOrder(const sOrder* pOrder);
    // One server step: respawn check, motivations, driving, bonuses.
    void Step();
    // While the player plays: queues the road map's debug line (empty) on the graph engine at
    // (50, 650 + 15 x player).
    void GetDebugText() const;

    // Shared by the parts. The car of the player, reported ("pPlayerInfos->m_uCarID.Exist()",
    // "pCar") and null when missing.
    cResidentCar* GetCar() const;
    uint32_t GetCarID() const;                               // 0 when the player has no car
    bool IsPlaying() const;                                  // the player's state is 3
    const sPlayerData* GetPlayerData(int32_t ePlayer) const; // null outside 0..7
    const sGamePlayer& GetGamePlayer(int32_t ePlayer) const;
    const sRaceParams& GetRaceParams() const;
    // A player's advancement as the client simulation ranks it (-1 until it is known).
    float GetAdvancement(int32_t ePlayer) const;
    // The end node of the car's road link; null without a link ("object not tracked" when the
    // road analyser has no record of the car).
    const cResNode* GetRoadEndNode() const;
    void PostCountdownAck(int32_t iValue); // request 28, reliably
    void SendCarControl(int32_t iControl); // order 70, value 50, to every workstation

    int32_t GetPlayer() const { return m_ePlayer; }
    int32_t GetCarModel() const { return m_eCar; }
    cServerSim* GetServerSim() const { return m_pServerSim; }
    cClientSim* GetClientSim() const { return m_pClientSim; }
    cWorldAccess* GetWorldAccess() const { return m_pWorldAccess; }
    cEngines* GetEngines() const { return m_pEngines; }
    cPNJDriver* GetDriver() const { return m_pDriver; }
    cPNJRoadMap* GetRoadMap() const { return m_pRoadMap; }
    cPNJBonusManager* GetBonusManager() const { return m_pBonusManager; }

    const P3d& GetTarget() const { return m_vTarget; }
    void SetTarget(const P3d& rTarget) { m_vTarget = rTarget; }
    const P3d& GetAimPoint() const { return m_vAimPoint; }
    void SetAimPoint(const P3d& rAimPoint) { m_vAimPoint = rAimPoint; }
    bool IsReversing() const { return m_bReverse; }
    void SetReverse(bool bReverse) { m_bReverse = bReverse; }
    // The speed the driver keeps below besides his own limits (a golf push); unbounded else.
    float GetSpeedCap() const { return m_fSpeedCap; }
    void SetSpeedCap(float fSpeed) { m_fSpeedCap = fSpeed; }

private:
    void ProcessValidation(const sOrder* pOrder);

    bool m_bInit = false;
    cServerSim* m_pServerSim = nullptr;       // borrowed
    cClientSim* m_pClientSim = nullptr;       // borrowed
    cWorldAccess* m_pWorldAccess = nullptr;   // borrowed
    cEngines* m_pEngines = nullptr;           // borrowed
    cRequestInbox* m_pRequestInbox = nullptr; // borrowed
    int32_t m_ePlayer = 0;                    // E_PLAYERS
    int32_t m_eCar = 0;                       // E_CARS
    P3d m_vTarget;                            // (0, 0, 0) until a motivation wins
    P3d m_vAimPoint;
    bool m_bReverse = false;
    float m_fSpeedCap = 3.4028235e38f;
    cPNJDriver* m_pDriver = nullptr;             // owned
    cPNJRoadMap* m_pRoadMap = nullptr;           // owned
    cPNJBonusManager* m_pBonusManager = nullptr; // owned
};
