#pragma once
#include <cstdint>

#include "cnet.h"        // E_NET_STATUS
#include "globals.h"     // E_CHEAT_CODES, E_CARS, E_CHALLENGES
#include "lcarray.h"     // the owner table, held by value
#include "lcidmanager.h" // the four id managers, held by value

struct HWND__;
class cDataBank;
class cEngineGraph;
class cEngineODECollision;
class cEngineSound;
class cEngineODEPhysics;
struct sOrder;
struct sPhysicObjectState;
struct P3d;
class lgMatrix;
class cInput;
class ldxDevice;
class lgDevice;
class lgHud;
class lcStringAlloc;
struct sColorRecord;
class cXCheatCodeManager;
class E_STRINGS;
class E_CARBONUS_TYPE;
struct sCarData;
struct sCarBonus;
struct sGameParams;
struct sLevelInfo;


// The one way from the game logic to everything that is not game logic: data bank, network
// session, input queue and render device (the collision, physics, graph and sound engines and
// the cheat codes join as they are built). Owned by cGameLib for one pass of the restart loop;
// also g_pEngines while started. Main thread only.
class cEngines
{
public:
    typedef double (*tClock)(void* pContext); // seconds since the timer origin

    cEngines();
    ~cEngines(); // reports "Shutdown before destroy" when still started

    // Starts everything on the render window. A render device that does not start is reported
    // on the ERROR channel and ends the process.
    bool Init(HWND__* hRenderView);
    // Every engine but the render device, in Init's order: headless tools and tests use it
    // alone.
    void StartServices();
    void Shutdown();
    // The frame limiter: waits until half the application's frame period has passed since the
    // previous tick (sleeping whole milliseconds on the real clock), then pumps the network and
    // the sound.
    void Update();

    double GetTime() const; // the game clock: stands still while paused
    void PauseClock();
    void ResumeClock();
    double GetEngineTime() const { return m_dTime; } // engine time of the last tick
    // Reads the clock into the engine time; the tick does this while it spins.
    void ReadClock();
    void SetClock(tClock pfnClock, void* pContext); // null: the performance counter

    // The frame period of a full-screen display at that refresh rate: 1/rate - 0.01 s, kept
    // within [0, 0.015] (0.015 when not finite), so that no rate can stall the limiter.
    static double FullScreenFramePeriod(int32_t iRefreshRate);

    cDataBank* GetDataBank() const { return m_pDataBank; }
    cInput* GetInput() const { return m_pInput; }
    cNet* GetNet() const { return m_pNet; }
    // The sound engine; null while sound is off, when every caller skips its sound calls.
    cEngineSound* GetSound() const { return m_pSound; }
    // On: creates and starts the sound engine when none exists (a start that fails is reported
    // by the engine and leaves sound off). Off: closes and deletes it.
    void EnableSound(bool bEnable);
    // Sound services; with sound off they do nothing and give 0.
    void SetSoundVolume(uint32_t uSoundID, int32_t iVolume); // 0..255
    int32_t GetSoundFrequency(uint32_t uSoundID);            // of the playing sound
    // Unloads the sound and gives its id back, also with sound off.
    void UnloadSound(uint32_t uSoundID);
    lgDevice* GetDevice() const; // null until the render device has started
    // The device calls it when the render view changes size (windowed mode).
    void SetDeviceResizeCallback(void (*pfnResize)(int32_t iWidth, int32_t iHeight));
    E_NET_STATUS nGetNetStatus() const;
    int32_t nGetMyWorkstationID() const; // -1 without a network activity
    // Server: an order to every registered workstation but one; a workstation registered.
    void SendToWorkstations(const sOrder* pOrder, bool bReliable, int32_t iExcept);
    void AddWorkstation(int32_t iWorkstation);
    bool IsStarted() const { return m_pDataBank != nullptr; }

    // A menu command of the credits screen to the cheats; the completed one, else none (-1).
    E_CHEAT_CODES FindCheatCode(int32_t iCommand);
    E_CHEAT_CODES FindCheatCode(int32_t iCommand, int64_t iNowMs); // ms since the timer origin
    bool IsCheatCodeActive(E_CHEAT_CODES eCheat) const; // false for a cheat not loaded
    cXCheatCodeManager* GetCheatCodes() const { return m_pCheatCodes; }

    cEngineODECollision* GetCollision() const { return m_pCollision; } // null before start
    cEngineGraph* GetGraph() const { return m_pGraph; }                // null before start
    cEngineODEPhysics* GetPhysics() const { return m_pPhysics; }       // null before start
    // One step of the physics world (seconds); the world calls it once per simulation step.
    void StepPhysicsWorld(double dStep);
    // Rigid bodies of engine objects (the body of object id N is the physic object N).
    void SetPhysicObjectState(uint32_t uID, const sPhysicObjectState& rState);
    // True wakes the body's stable group and restarts its idle count; false disables it.
    void SetPhysicObjectEnabled(uint32_t uID, bool bEnabled);
    bool IsPhysicObjectEnabled(uint32_t uID) const; // false without a body
    void AddPhysicObjectTorque(uint32_t uID, const P3d& rTorque); // world axes
    // Idle thresholds (speeds; their squares are stored).
    void SetPhysicObjectAutoDisableThresholds(uint32_t uID, float fHorizontal, float fVertical,
                                              float fAngular);
    // The body's own time step (seconds), and whether its island steps and counts idle time by
    // it instead of the world step.
    void SetPhysicObjectAutoDisableStep(uint32_t uID, double dStep);
    void EnablePhysicObjectAutoDisableStep(uint32_t uID, bool bEnabled);
    // The collision object's geometry follows the body of another object.
    void BindCollisionObjectToPhysicObject(uint32_t uCollisionID, uint32_t uPhysicID);
    // 0 no gravity, 1 the world's, 2 the body's own vector.
    void SetPhysicObjectGravityMode(uint32_t uID, int32_t iMode);
    void SetPhysicObjectGravity(uint32_t uID, const P3d& rGravity);
    void SetPhysicObjectMaxSpeeds(uint32_t uID, float fMaxLinearSpeed, float fMaxAngularSpeed);
    void AddPhysicObjectForce(uint32_t uID, const P3d& rForce);      // world axes
    void AddPhysicObjectRelForce(uint32_t uID, const P3d& rForce);   // body axes
    void AddPhysicObjectRelTorque(uint32_t uID, const P3d& rTorque); // body axes
    // A hinge-2 joint's suspension softness (value 1); value 2 has no effect.
    void SetJointSuspension(uint32_t uJointID, float fValue1, float fValue2);

    // Engine objects: one id from GetObjectIDs names an object's collision, physic and graph
    // objects; its owner is the resident id it belongs to (0: none).
    void RegisterObject(uint32_t uID, uint32_t uOwner);
    // Asked several times for every collision report of a step: inline.
    uint32_t GetObject(uint32_t uID) const
    {
        LC_ASSERT_AS(uID != 0, "_IDobject.Exist()");
        return uID < m_aObjects.GetSize() ? m_aObjects.GetData()[uID] : 0;
    }
    // An owner that needs an id and a frame but no shape: a DUMMY collision object without
    // geometry and with an empty bounding box.
    void CreateDummyObject(uint32_t uID, uint32_t uOwner);
    // Clears the owner, destroys the id's collision and graph objects and releases the id.
    void DestroyObject(uint32_t uID);
    void SetCollisionObjectMatrix(uint32_t uID, const lgMatrix& rMatrix);
    // The collision object's matrix, or the graph object's for an object without collision.
    void GetObjectMatrix(uint32_t uID, lgMatrix& rOut) const;
    // Nothing for an object whose collision object drives its graph object.
    void SetGraphObjectMatrix(uint32_t uID, const lgMatrix& rMatrix);
    void SetGraphObjectVisible(uint32_t uID, bool bVisible);
    // Every batch of the graph object starts again (its particle systems restart).
    void ResetGraphObjectBatches(uint32_t uID);
    bool GetGraphObjectMaterialFlag(uint32_t uID) const; // bit 3 of the object's flags
    bool IsGraphObjectAnimated(uint32_t uID) const;      // bit 2 of the object's flags
    // Hides, deletes and removes the debug shape of that id; the shapes left (0 without a
    // device).
    uint32_t RemoveShape(int32_t iShapeID);
    // Moves the projector of the projected shadows of a graph light (the last one made for it);
    // nothing when the light has none.
    void SetShadowCasterPosition(int32_t iGraphLightID, const P3d& rPosition);
    int32_t GetGraphObjectAtomicIndex(uint32_t uID, const char* pName) const; // -1 when absent
    void GetGraphObjectAtomicMatrix(uint32_t uID, int32_t iIndex, lgMatrix& rOut) const;

    // HUD elements made by the render device, kept in the graph engine's table under their id
    // (ids from GetHUDIDs). An element the device cannot make leaves the entry empty.
    lgHud* CreateHUD(uint32_t uHUDID, const char* pPicture);
    // bNoColors passes no corner colours even when pCorners is given.
    lgHud* CreateHUDText(uint32_t uHUDID, const char* pFont, float fSizeA, float fSizeB,
                         const sColorRecord* pCorners, bool bNoColors);
    // A picture stretched over its whole view.
    lgHud* CreateHUDOverlay(uint32_t uHUDID, const char* pPicture, const sColorRecord& rColor);
    lgHud* GetHUD(uint32_t uHUDID) const; // null when none
    void SetHUDText(uint32_t uHUDID, const lcStringAlloc& rText); // nothing without the entry
    void SetHUDOpacity(uint32_t uHUDID, float fPercent); // 0..1: the alpha, other colours kept
    void SetHUDPosition(uint32_t uHUDID, float fX, float fY); // pixel offset
    void GetHUDPosition(uint32_t uHUDID, float& rX, float& rY) const;
    void SetHUDScale(uint32_t uHUDID, float fX, float fY);
    // -1 left/top, 0 centre, 1 right/bottom; the layer; whether the scale counts in placement.
    void SetHUDAlignment(uint32_t uHUDID, int32_t iHorizontal, int32_t iVertical, int32_t iLayer,
                         bool bUseScale);
    // The scene's meshes optimised once its objects are made (the scene-optimise order).
    void PrepareRenderObjects();

    lcIdManager& GetObjectIDs() { return m_ObjectIDs; }
    lcIdManager& GetLightIDs() { return m_LightIDs; }
    lcIdManager& GetHUDIDs() { return m_HUDIDs; }
    lcIdManager& GetSoundIDs() { return m_SoundIDs; }

    // Data bank and levels.
    sCarData& GetCarData(E_CARS eCar);                       // E_CAR_MAX is reported
    sCarBonus* GetCarBonusData(E_CARBONUS_TYPE eCarBonus);   // the none type is reported
    static E_CHALLENGES GetDefiChallenge(uint32_t uWorld, uint32_t uBattle); // 0-3, 0-4
    // Reads "Bin/Levels/<challenge name>.dam" into the data bank's record of that challenge.
    sLevelInfo& GetLevelFileName(E_CHALLENGES eChallenge);
    sGameParams* dLocalGameParams();

    // The non-modal box shows nothing: the texts are fetched and the answer is "none" (false).
    bool ShowMessageBox(E_STRINGS eTitle, E_STRINGS eText, E_STRINGS eButton);
    // The modal box shows its title and text and waits for its one button: 0 once pressed,
    // -1 when no box could be shown.
    int32_t ShowModalMessageBox(E_STRINGS eTitle, E_STRINGS eText, E_STRINGS eButton);

    int32_t m_eLauncher; // E_LAUNCHERS of the game library
    // The folder under "Graph/Maps/" the textures come from, as the options give it.
    const lcStringAlloc& GetTexturesDir() const { return m_sTexturesDir; }

private:
    // The clock, data bank, sound, network session and input queue started; the collision,
    // physics and graph engines made, not yet started.
    void CreateEngines();
    void StartDevice(HWND__* hRenderView);
    void StartEngines();
    void SetTextureFolder();
    // With NativeResolution set, the options take the desktop's current mode.
    void TakeNativeResolution();
    // The display of the application takes the options' multisampling, adapter, gamma and
    // water effect; the frame size comes from the window set-up.
    void ApplyDisplayOptions();
    // "TexturesDir" of the options file itself: a missing key means no sub-folder.
    void ReadTexturesDir();
    void WaitUntil(double dDeadline) const; // engine time in seconds

    cInput* m_pInput = nullptr;       // owned
    cNet* m_pNet = nullptr;           // owned
    cDataBank* m_pDataBank = nullptr; // owned
    ldxDevice* m_pDevice = nullptr;   // owned
    lcStringAlloc m_sTexturesDir;     // "TexturesDir" of "Options.ini", empty when absent
    double m_dTime = 0.0;             // seconds since the timer origin at the last tick
    double m_dPauseTotal = 0.0;       // seconds paused so far
    double m_dPauseStart = 0.0;       // m_dTime when the current pause began
    bool m_bPause = false;
    tClock m_pfnClock = nullptr;
    void* m_pClockContext = nullptr;
    cXCheatCodeManager* m_pCheatCodes = nullptr; // owned
    cEngineGraph* m_pGraph = nullptr;            // owned
    cEngineODECollision* m_pCollision = nullptr; // owned
    cEngineODEPhysics* m_pPhysics = nullptr;     // owned
    lcArray<uint32_t> m_aObjects;                // owner resident id by engine object id
    // Ids from 1, for one pass of the restart loop.
    lcIdManager m_ObjectIDs; // collision, physics and graph objects and the owner table
    lcIdManager m_LightIDs;  // lights of the render device, shadow lights among them
    lcIdManager m_HUDIDs;    // HUD pictures and texts
    lcIdManager m_SoundIDs;  // loaded sounds
    cEngineSound* m_pSound = nullptr; // owned; null while sound is off
};

extern cEngines* g_pEngines;
