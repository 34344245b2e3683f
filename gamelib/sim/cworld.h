#pragma once
#include <cstdint>

#include "cresidentcontroller.h" // cResidentController, for GetResident's inline body

class cEngines;
class cResident;
class cWorldControllers;
struct sOrder;
struct sOrderConsoleLine;
struct sOrderDestroy;
struct sOrderGameReset;
struct sOrderGameStatus;
struct sOrderLevelMusic;
struct sOrderPhysicsStep;
struct sOrderSetViewCamera;
struct sOrderSetViewCar;
struct sOrderSoundEventPlay;
struct sOrderSoundEventRegister;
struct sOrderTimeWarp;

// The world: the residents and the orders addressed to it. A resident order goes to its
// resident; a world order is run here (creations, steps, time warp, music, sound events, game
// clock, views, destruction). Orders are only read. Owned by cWorldAccess for one pass of the
// restart loop. Main thread only.
class cWorld
{
public:
    cWorld();          // creates the resident table and the world controllers
    virtual ~cWorld(); // reports "close before destroy" when still initialised
    void Init(cEngines* pEngines, float fPhysicSpeed, double dTime);
    void Close();

    cResident* GetResident(uint32_t uID) const // null when none
    {
        return m_pResidentController->GetResident(uID);
    }
    // The new resident's id of a creation order of its full size; false for any other order.
    static bool GetCreationID(const sOrder* pOrder, uint32_t& ruID);
    void ProcessOrder(const sOrder* pOrder);    // only reads the order
    cResidentController* GetResidentController() const { return m_pResidentController; }
    cWorldControllers* GetWorldControllers() const { return m_pWorldControllers; }
    float GetPhysicSpeed() const { return m_fPhysicSpeed; } // the rules' PhysicSimSpeed
    double GetTimeScale() const { return m_dTimeScale; }
    double GetTimeWarpStart() const { return m_dTimeWarpStart; } // game seconds, < 0 none
    double GetWarpAmount() const { return m_dWarpAmount; }       // 0..1, the screen effect
    uint32_t GetMusicID() const { return m_uMusicID; }           // 0 none

private:
    // World orders (cworldorders.cpp); a null record (wrong size) changes nothing.
    void ProcessWorldOrder(const sOrder* pOrder);
    void StartTimeWarp(const sOrderTimeWarp* pOrder);
    void ResetGame(const sOrderGameReset* pOrder);
    void SetViewCamera(const sOrderSetViewCamera* pOrder);
    void SetLevelMusic(const sOrderLevelMusic* pOrder);
    void StopMusic();
    void ApplyMusicFrequency();
    void ApplyScreenEffect(); // the warp amount to the graph engine
    void RegisterSoundEvent(const sOrderSoundEventRegister* pOrder);
    void PlaySoundEvent(const sOrderSoundEventPlay* pOrder);
    void SetGameClock(const sOrderGameStatus* pOrder);
    void CollisionStep();
    void PhysicsStep(const sOrderPhysicsStep* pOrder);
    void UpdateTimeWarp();
    void PostStep();
    void SetViewCar(const sOrderSetViewCar* pOrder);
    void Destroy(const sOrderDestroy* pOrder);
    void ReloadCars();
    void ShowConsoleLine(const sOrderConsoleLine* pOrder);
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
    uint32_t m_uMusicID = 0;           // the level music's sound id, 0 none
    int32_t m_iMusicFullFrequency = 0; // Hz
    int32_t m_iMusicFrequency = 0;     // Hz
    double m_dTimeScale = 1.0;
    double m_dTimeWarpStart = -1.0; // game seconds; negative: no time warp
    double m_dWarpAmount = 0.0;
};
