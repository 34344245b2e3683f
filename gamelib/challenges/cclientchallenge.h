#pragma once
#include <cstdint>

#include "ccollisiondispatcher.h" // cCollisionDispatcher, the base
#include "cforcemanager.h"        // cForceManager, eight held by value
#include "lcarray.h"              // lcArray, the lists held by value
#include "csoundeventmanager.h"   // E_SOUND_EVENTS
#include "lcstring.h"             // lcStringFixed, the minimap picture name
#include "p3d.h"                  // P3d, the zone sizes

class cAnimManager;
class cClientChallengeLoader;
class cClientChallengeOutput;
class cClientSim;
struct sRaceRecord;
class cResidentBreakable;
class cResidentCar;
class lcIni;
class lgMatrix;
struct lgFog;
struct sComDatas;
struct sGoalDatas;
struct sAnimParticleDatas;
struct sLaunchableDatas;
struct sPhysicObjectDatas;
struct sOrder;
struct sOrderSoundEventPlay;

// The client-side presentation object of one challenge, created by the client simulation's
// challenge manager for the race style (this base for free driving) and passed every challenge
// order. It registers the sounds every challenge plays, keeps the editor-visible zones (game
// area, camera area, minimap, fog), turns a local player's validations into 2D sounds, follows
// per player the loopings, scripted cameras, force emitters and water his car is in, makes the
// sounds, pad vibrations and pushes of contacts, and owns one force manager per player, the
// animation manager and the pad output. Everything it decides acts on this workstation's world
// only, through cWorldAccess::ProcessOrder. Lives from the challenge load to its unload. Main
// thread only.
class cClientChallenge : public cCollisionDispatcher
{
public:
    static constexpr uint32_t k_MAX_PLAYERS = 8;
    static constexpr uint32_t k_PLAYER_NONE = 9;
    static constexpr uint32_t k_GUARD_STEPS = 40; // a guard turns inactive after 40 steps

    struct sContactTracker
    {
        uint32_t m_uCurrent = 0; // the zone the car was in at the last step
        uint32_t m_uNew = 0;     // set by a contact of this step, consumed by the step
        uint8_t m_uFlag = 0;     // kind-2 scripted cameras: a toggle
    };
    struct sCarContactGuard
    {
        uint8_t m_uActive = 0;
        uint32_t m_uFrames = 0;
        uint32_t m_uOtherCar = 0;
    };
    struct sHitGuard
    {
        uint8_t m_uActive = 0;
        uint32_t m_uFrames = 0;
    };
    struct sZone
    {
        uint32_t m_uResID = 0;
        uint32_t m_uShape = 0; // camera area: 1 sphere, 2 box
        P3d m_vHalfSizes;
    };
    struct sLocallyDriven
    {
        uint32_t m_uResidentID;
        uint32_t m_uLoop;
    };

    cClientChallenge();
    ~cClientChallenge() override; // reports "close before destroy" when still initialised
    virtual void Reserved1(uint32_t, uint32_t) {}
    virtual void Init(cWorldAccess* pWorldAccess, cEngines* pEngines, cClientSim* pClientSim);
    virtual void Close();
    virtual void ProcessOrder(const sOrder* pOrder); // orders 34 to 119; reads only
    virtual void Update();                           // every client simulation step
    virtual void PostUpdate(bool bHold);             // later in the frame
    // The advancement of a mode that computes its own (rOut), from the player's race record;
    // the mode may update the record's score on the way.
    virtual void GetPlayerProgress(uint32_t ePlayer, sRaceRecord& rRecord, float& rOut);
    // The mode's part of the player's race record: score or minimap marks.
    virtual void FillPlayerLayout(uint32_t ePlayer, sRaceRecord& rRecord);
    virtual bool GetPlayerObjectState(uint32_t uResidentID, uint32_t ePlayer);
    virtual int32_t GetPlayerCounter(uint32_t ePlayer);
    // One level object that is not a common one; the new resident id (0 none) in rResidentID.
    // ruLastTrackPart chains unplaced track parts (read, and set by the track parts made here).
    virtual void LoadObjects(lcIni& rDescriptor, sComDatas& rComDatas, uint32_t& rResidentID,
                             cClientChallengeLoader& rLoader, uint32_t& ruLastTrackPart);
    virtual void RegisterCollisionCallbacks();
    virtual void OnValidation(const sOrder* pValidation);

    // Order 67: the event, restart flag, position or none, volume 0..255 or none (255). The
    // caller hands it to the world and frees it.
    static sOrderSoundEventPlay* BuildSoundOrder(uint32_t eEvent, bool bRestart,
                                                 const P3d* pPosition, const uint32_t* pVolume);
    static sOrder* BuildEnableOrder(uint32_t uResidentID, bool bEnable); // order 92
    void MarkLocallyDriven(uint32_t uResidentID);                        // network play only
    bool IsLocallyDriven(uint32_t uResidentID) const;
    // A new clock: the server's states drive every object again.
    void ForgetLocallyDriven() { m_asLocallyDriven.RemoveAll(); }

    // Contact helpers the mode callbacks call too (cclientchallengecontacts.cpp).
    bool PushPrimitiveWithShield(const sCollisionReport* pReport, uint32_t uCarID,
                                 uint32_t uPrimitiveID);
    bool IsInFrontOfCar(uint32_t uObjectID, const cResidentCar* pCar) const;
    // The push of an explosion (rocket, mortar) centred at rCentre on a target at rTarget:
    // MaxPower at the centre, MinPower at the radius, falling on linearly and stopping at 0;
    // along the line from the centre. A radius of 0 or less pushes nothing (a tuning fault).
    static P3d ComputeExplosionPush(const P3d& rCentre, const P3d& rTarget, float fMaxPower,
                                    float fMinPower, float fRadius);
    // A shield's push: five times the explosion push, measured from the target's bounding
    // sphere when the target's centre lies beyond the shield radius.
    static P3d ComputeShieldPush(const P3d& rShield, const P3d& rTarget, float fTargetRadius,
                                 float fMaxPower, float fMinPower, float fShieldRadius);
    void PushPlayer(uint32_t ePlayer, const P3d& rPush); // into his force manager
    // The per-player step (cclientchallengezones.cpp).
    void UpdatePlayers();

    bool IsInit() const { return m_bInit; }
    double GetStartTime() const { return m_tStartTime; }
    const sZone& GetGameArea() const { return m_sGameArea; }
    const sZone& GetCameraArea() const { return m_sCameraArea; }
    const sZone& GetMinimap() const { return m_sMinimap; }
    const lcStringFixed<126>& GetMinimapName() const { return m_sMinimapName; }
    uint32_t GetFogID() const { return m_FogID; }
    const lcArray<uint32_t>& GetDetectionZones() const { return m_auDetectionZones; }
    const lcArray<sLocallyDriven>& GetLocallyDriven() const { return m_asLocallyDriven; }
    cForceManager& GetForceManager(uint32_t ePlayer) { return m_atForceManagers[ePlayer & 7]; }
    const sContactTracker& GetLoopingTracker(uint32_t ePlayer) const
    {
        return m_asLoopingTrackers[ePlayer & 7];
    }
    const sContactTracker& GetCameraTracker(uint32_t ePlayer) const
    {
        return m_asCameraTrackers[ePlayer & 7];
    }
    const sContactTracker& GetEmitterTracker(uint32_t ePlayer) const
    {
        return m_asEmitterTrackers[ePlayer & 7];
    }
    uint32_t GetWater(uint32_t ePlayer) const { return m_auWater[ePlayer & 7]; }
    cAnimManager* GetAnimManager() const { return m_pAnimManager; }
    cClientChallengeOutput* GetOutput() const { return m_pOutput; }

protected:
    friend struct cClientChallengeCallbacks;

    // The order straight to this workstation's world, then freed; bLocal stamps it with the
    // current simulation loop (client-local mark). Null is ignored.
    void ApplyLocal(sOrder* pOrder, bool bLocal);
    void PlaySound(uint32_t eEvent, bool bRestart, const P3d* pPosition, const uint32_t* pVolume,
                   bool bLocal);
    uint32_t PlayerOfCar(uint32_t uCarID) const; // 9 when no player drives it
    cResidentCar* GetPlayerCar(uint32_t ePlayer) const;
    int32_t GetPlayerState(uint32_t ePlayer) const;
    double GetGameTime() const;
    uint32_t GetLoop() const;
    static bool Involves(const sCollisionReport* pReport, uint32_t uObjectID);
    static bool IsBetween(const sCollisionReport* pReport, uint32_t uA, uint32_t uB);
    // The player's team of the game parameters; 8 (none) for no player.
    int32_t GetPlayerTeam(uint32_t ePlayer) const;
    // Order 95 to the object, applied to this workstation's world at once.
    void SetOwnerLocal(uint32_t uResidentID, int32_t eOwner);
    // The first piece of a broken breakable whose collision object is in the contact; -1 none.
    static int32_t GetContactPiece(const cResidentBreakable* pBreakable,
                                   const sCollisionReport* pReport);
    // The car's roof capsule, or its shield while the shield is up, is in the contact.
    static bool IsRoofOrShieldContact(const cResidentCar* pCar, const sCollisionReport* pReport);
    // Order 88 (deferred) to a primitive or intact breakable of this workstation's world.
    void PushObjectLocal(uint32_t uResidentID, const P3d& rForce, bool bLocal);
    // The object a tracker order (111) of the server names and the team of the player it names;
    // 0 for another order or no player.
    uint32_t GetTrackedObject(const sOrder* pOrder, int32_t& rTeam) const;
    // The creation origin of a breakable's creation order (17); 0 when unreadable.
    static int32_t GetBreakableOrigin(const sOrder* pOrder);
    // Lists of a mode's own object ids: whether uID is in the list; its removal (searched from
    // the last entry), true when it was there.
    static bool ListHolds(const lcArray<uint32_t>& rList, uint32_t uID);
    static bool ListRemove(lcArray<uint32_t>& rList, uint32_t uID);
    // A team owns an object (0..7); 8 and beyond, or below 0, is none.
    static bool IsTeamOwner(int32_t eOwner) { return eOwner >= 0 && eOwner < 8; }
    // Two objects in contact, each whole (piece -1) or by its piece in the contact, with their
    // owners: when exactly one side has an owner the other takes it (a whole object by order
    // 95, a piece directly); an owner is never overwritten. True when one was given.
    bool SpreadOwner(const uint32_t auIDs[2], cResidentBreakable* const apBreakables[2],
                     const int32_t aeOwners[2], const int32_t aiPieces[2]);
    // The validation's sound for a player shown here (points for everybody when asked), with
    // the mode's point and lap sounds.
    void VoiceValidation(const sOrder* pValidation, uint32_t ePointSound, uint32_t eLapSound,
                         bool bPointsForAll);
    // A goal, hole or candy of the level (read as a goal into rDatas): a new resident id and
    // its validation-box creation order with the creation origin, sent through the loader. The
    // id; 0 when no order could be made.
    uint32_t LoadGoalBox(lcIni& rDescriptor, const sComDatas& rComDatas, int32_t iOrigin,
                         cClientChallengeLoader& rLoader, sGoalDatas& rDatas);
    // A launcher of the level: its dummy with the launch power and speed factor, sent through
    // the loader.
    void SendLauncherDummy(uint32_t uID, const sComDatas& rComDatas, float fLaunchPower,
                           float fSpeedFactor, cClientChallengeLoader& rLoader);
    // One launchable a launcher names: its descriptor (a primitive) read into rPhysic and, when
    // given, pAnim, and its model preloaded through the loader. False, reported, when the
    // descriptor does not open.
    bool LoadLaunchable(const sLaunchableDatas& rEntry, sPhysicObjectDatas& rPhysic,
                        sAnimParticleDatas* pAnim, cClientChallengeLoader& rLoader);
    // The ball games (cclientchallengeballs.cpp). Registers a mode's sounds (a static table),
    // released by Close.
    void RegisterModeSounds(const uint32_t* peEvents, uint32_t uCount);
    // The common start of a car hitting a ball: the shield push first (taken), then a ball of
    // the challenge's creation origin in front of the car touched by its roof capsule (a hit,
    // the ball marked as driven here for a local player), else missed.
    enum E_BALL_HIT : int32_t
    {
        k_BALL_HIT_TAKEN = 0,
        k_BALL_HIT_MISSED,
        k_BALL_HIT
    };
    int32_t CheckBallHit(uint32_t uCar, uint32_t uBall, const sCollisionReport* pReport);
    float BodySpeed(uint32_t uBodyID) const; // 0 without a body
    // A ball slower than 8 is pushed away from the car, horizontally, by min(fMax, fScale v^4).
    void PushBallFromCar(uint32_t uCar, uint32_t uBall, float fScale, float fMax);
    // The player's hit sound at the midpoint of car and ball unless one played in the last 40
    // updates; true when it played. Players of 8 or more have no cool-down record.
    bool PlayBallHitSound(uint32_t ePlayer, uint32_t eEvent, uint32_t uCar, uint32_t uBall);
    void UpdateBallHitSounds(); // the cool-down; Update runs it first
    // A car that drove into a hole: the player's force manager holds the force for fSeconds,
    // keyed by the hole, and his pad feels the hole.
    void ThrowOutOfHole(uint32_t ePlayer, const P3d& rForce, double fSeconds, uint32_t uHoleID);
    // The car's body box with the hole's box, for a hole of the challenge's creation origin.
    bool IsCarInHole(uint32_t uCar, uint32_t uHole, const sCollisionReport* pReport) const;
    struct sBallHitSound
    {
        uint8_t m_bRecent = 0;
        uint32_t m_uFrames = 0;
    };
    sBallHitSound m_asBallHitSounds[k_MAX_PLAYERS];

    // The base's reactions to a pair, for the mode callbacks that run them first.
    bool RunBaseCarPrimitive(uint32_t uCar, uint32_t uPrimitive, const sCollisionReport* pReport);
    bool RunBaseCarBreakable(uint32_t uCar, uint32_t uBreakable, const sCollisionReport* pReport);
    bool RunBaseRocketPrimitive(uint32_t uRocket, uint32_t uPrimitive,
                                const sCollisionReport* pReport);
    bool RunBaseRocketBreakable(uint32_t uRocket, uint32_t uBreakable,
                                const sCollisionReport* pReport);

    bool m_bInit = false;
    const uint32_t* m_peModeSounds = nullptr; // the mode's registered sounds, until Close
    uint32_t m_uModeSounds = 0;
    double m_tStartTime = -1.0;         // game time of the go, when the scoring asks for it
    cClientSim* m_pClientSim = nullptr; // borrowed
    cClientChallengeOutput* m_pOutput = nullptr; // owned, from Init to Close
    sContactTracker m_asLoopingTrackers[k_MAX_PLAYERS];
    sContactTracker m_asCameraTrackers[k_MAX_PLAYERS];
    sContactTracker m_asEmitterTrackers[k_MAX_PLAYERS];
    cForceManager m_atForceManagers[k_MAX_PLAYERS];
    sCarContactGuard m_asCarContactGuards[k_MAX_PLAYERS];
    uint32_t m_auWater[k_MAX_PLAYERS] = {}; // the water each car fell into; 0 none
    sZone m_sGameArea;
    sZone m_sMinimap;
    lcStringFixed<126> m_sMinimapName;
    sZone m_sCameraArea;
    lcArray<sLocallyDriven> m_asLocallyDriven; // network play: objects simulated here
    sHitGuard m_asHitGuards[k_MAX_PLAYERS];
    lcArray<uint32_t> m_auDetectionZones; // the level's AI detection zones
    uint32_t m_FogID = 0;
    cAnimManager* m_pAnimManager = nullptr; // owned, from Init to Close

private:
    // A contact of the car with a zone's object notes the zone in the player's tracker.
    bool NoteZoneContact(sContactTracker* pTrackers, uint32_t uCar, uint32_t uZone,
                         uint32_t uZoneObject, const sCollisionReport* pReport);
    bool OnCarWater(uint32_t uCar, uint32_t uWater, const sCollisionReport* pReport);
    void RegisterSoundEvents(bool bRegister);
    void SendModeSounds(bool bRegister); // the registered mode sounds, on or off
    void OnGameStart(bool bStart);
    void OnZoneCreated(const sOrder* pOrder);
    void OnDestroy(uint32_t uResidentID);
    void OnObjectStates(const sOrder* pOrder);
    void ForgetPlayerForces(uint32_t ePlayer);
    void SetZonesCollision(bool bEnable);
    // The tracker settles at once: the emitter force it held leaves the force manager.
    void SettleEmitterTracker(uint32_t ePlayer);
    void ConfineCameras(); // the camera area, when the level has one, holds every racer's camera
    void SetFog(const lgFog& rFog); // to the graph engine's device, when there is one
    void UpdateWater(uint32_t ePlayer, cResidentCar* pCar);
    void UpdateLoopingTracker(uint32_t ePlayer, cResidentCar* pCar);
    void UpdateCameraTracker(uint32_t ePlayer, cResidentCar* pCar);
    void SendScriptedCamera(uint32_t ePlayer, uint32_t uCamera, uint32_t uKind, bool bOn);
    void UpdateEmitterTracker(uint32_t ePlayer);
};
