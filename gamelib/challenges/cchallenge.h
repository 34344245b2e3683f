#pragma once
#include <cstdint>

#include "lcarray.h" // lcArray, the level objects held by value

class cClientSim;
class cEngines;
class cPlayerManager;
class cServerSim;
class cWorldAccess;
struct sChallengeScoring;
struct sGameParams;

enum E_CHALLENGE_STATUS : int32_t
{
    E_CHALLENGE_STATUS_READY = 0, // after Init and every Reset
    E_CHALLENGE_STATUS_STARTED,
    E_CHALLENGE_STATUS_RUNNING,
    E_CHALLENGE_STATUS_FINISHED,
    E_CHALLENGE_STATUS_MAX // constructed, never initialised
};

// The server-side rules object of one challenge, created by the challenge manager for the
// level's race style and destroyed when the challenge is unloaded. The base is the rules of
// free driving; the modes derive from it. Every effect leaves as an order through the server
// simulation. Main thread only.
class cChallenge
{
public:
    virtual ~cChallenge(); // reports "close before destroy" when still initialised
    virtual void Init(cWorldAccess* pWorldAccess, cEngines* pEngines, cServerSim* pServerSim,
                      cPlayerManager* pPlayerManager, cClientSim* pClientSim);
    virtual void Close();
    virtual void ProcessCollisions() {}   // each step before the server step's rules
    virtual void Update() {}              // each server post-step
    virtual void Reset(bool bPartial);    // back to ready
    virtual void Start(uint32_t ePlayer); // the countdown reached 0 for the player
    virtual void ComputeGameArea() {}
    // Lets the challenge adjust the game parameters; true when it changed them.
    virtual bool CheckPlayerCars(sGameParams& rParams);
    // The resident whose placement the player starts from or respawns at; 0 none.
    virtual void GetRespawnPoint(uint32_t ePlayer, uint32_t& rResident);
    virtual void OnPlayerRespawn(uint32_t ePlayer) {}
    virtual void OnValidationRequest(uint32_t ePlayer, int32_t iValidation);
    virtual void OnTimeLimit(); // the finishing step
    virtual void OnPlayerDisconnected(uint32_t ePlayer) {}
    virtual void GetScoring(sChallengeScoring& rScoring) {}

    // The residents the level loader made for this challenge's level; destroyed (order 119 each,
    // to every workstation) when the level goes away with the challenge.
    void AddLevelObject(uint32_t uID);
    void DestroyLevelObjects();
    uint32_t GetLevelObjectCount() const { return m_aLevelObjects.GetSize(); }

    int32_t GetStatus() const { return m_eStatus; }
    double GetTimeCap() const { return m_tTimeCap; } // seconds, below 0 none

protected:
    bool m_bInit = false;
    cPlayerManager* m_pPlayerManager = nullptr; // borrowed
    cServerSim* m_pServerSim = nullptr;         // borrowed
    cClientSim* m_pClientSim = nullptr;         // borrowed
    cWorldAccess* m_pWorldAccess = nullptr;     // borrowed
    cEngines* m_pEngines = nullptr;             // borrowed
    int32_t m_eStatus = E_CHALLENGE_STATUS_MAX;
    double m_tTimeCap = -1.0;
    lcArray<uint32_t> m_aLevelObjects; // ids, for the challenge's life
};
