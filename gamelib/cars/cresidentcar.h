#pragma once
#include <climits>
#include <cstdint>

#include "cresidentobject.h"   // cResidentObject, the base; sPhysicObjectState, sStampedFrame
#include "globals.h"           // E_CARS, E_PLAYER_TEAMS
#include "sdatabankrecords.h"  // sCarPhysic, the car's copy of its tuning
#include "ccameracar.h"        // cCameraCar, embedded
#include "cresidentcarlayout.h" // cResidentCarLayout, embedded

class cAtomicCarBonus;
class cAtomicLensFlare;
class cResidentController;
struct sCollisionReport;
struct sCollisionObjectSettings;

// The world resident of one car: a chassis box and capsule, four wheel spheres on hinge-2
// suspension joints and a side ray in a collision space of its own, driven by control orders
// one simulation step at a time, and exchanged as packed half-float states. Created by the
// resident table for the car-creation order; lives from Init to Close. Main thread only.
class cResidentCar : public cResidentObject
{
public:
    static constexpr uint32_t k_WHEELS = 4; // front left, front right, rear left, rear right
    static constexpr uint32_t k_PACKED_CAR_STATE = 21;  // half floats
    static constexpr uint32_t k_PACKED_BODY_STATE = 13; // half floats
    static constexpr int32_t k_IDLE = INT_MIN;          // idle value of the step counters
    static constexpr float k_SPEED_SCALE = 0.4f;        // tuning speeds to motion speeds
    static constexpr uint32_t k_TRAIL_SEGMENTS = 9;
    static constexpr uint32_t k_MAX_FLARES = 10;

    cResidentCar();
    ~cResidentCar() override; // "close before destroy"

    void Init(cWorldControllers* pWorldControllers, cResidentController* pResidents, E_CARS eCar,
              int32_t iTeam, bool bComputerDriven);
    void Close() override;
    void ProcessOrder(const sOrder* pOrder) override;
    uint32_t GetMainObjectID() const override;
    // The car a resident is, or null (also for null and for a resident not initialised). The
    // resident table makes every resident of the car type as a car, so a test of the type
    // answers as a dynamic_cast would, without walking the class tree.
    static cResidentCar* Of(cResident* pResident);
    static const cResidentCar* Of(const cResident* pResident);

    // Packed states. A car's five states (chassis, then the wheels relative to the car) and its
    // two demands as 21 IEEE binary16 values. Index 11 carries the front wheels' turn about the
    // car's up axis in degrees, read from wheel 1's matrix, so that both sides agree on one
    // meaning.
    static void PackState(const sPhysicObjectState* pStates, uint16_t* pOut, float fThrottle,
                          float fSteering);
    // Wheels take x and z from the anchors (car space, wheel order), their height from the
    // state; every wheel spins with the front left wheel's rate. The quaternion is used as it
    // comes (not renormalised).
    static void UnpackState(const uint16_t* pIn, sPhysicObjectState* pStates, float& rThrottle,
                            float& rSteering, const P3d* pAnchors);
    // One body: velocity, angular velocity, position, quaternion w, x, y, z.
    static void PackBodyState(const sPhysicObjectState& rState, uint16_t* pOut);
    static void UnpackBodyState(const uint16_t* pIn, sPhysicObjectState& rState);
    // False when any value of a packed state is not finite: such a state is dropped.
    static bool IsPackedStateFinite(const uint16_t* pIn, uint32_t uCount);
    void GetPhysicState(sPhysicObjectState* pStates) override;
    void SetPhysicState(const sStampedFrame& rFrame) override;

    // Physics.
    void CreatePhysics();
    void DestroyPhysics();
    void SetPhysicEnabled(bool bEnabled);
    bool IsPhysicEnabled() const override;
    void UpdateAtomsFromPhysics();
    void SetMatrix(const lgMatrix& rMatrix, bool bReset);
    void SetFloating(bool bFloating);

    // Driving: the collision handler of every report naming one of the car's objects, the
    // step, and the motion measured after the physics step.
    void OnCollision(const sCollisionReport& rReport);
    void DriveStep();
    void UpdateKinematics();
    void UpdateTankMode();
    void SetTankState(int32_t iState);
    void PostStep();

    // Read by tests, the challenges and the packers.
    bool OwnsObject(uint32_t uObjectID) const;
    float GetSpeed() const { return m_fSpeed; }
    float GetForwardSpeed() const { return m_fForwardSpeed; }
    float GetYawRate() const { return m_fYawRate; }
    float GetSteeringAngle() const { return m_fSteeringAngle; }
    float GetThrottleInput() const { return m_fThrottleInput; }
    float GetSteeringInput() const { return m_fSteeringInput; }
    float GetAppliedThrottle() const { return m_fThrottle; }
    float GetAppliedSteering() const { return m_fSteering; }
    float GetTank() const { return m_fTank; }
    int32_t GetTankState() const { return m_iTankState; }
    int32_t GetPlayerState() const { return m_iPlayerState; }
    bool HasWheelContact() const { return m_bWheelContact; }
    bool IsUpsideDown() const { return m_iUpsideDownCounter >= 0; }
    bool IsAirborne() const { return m_iAirborneCounter >= 0; }
    bool IsFloating() const { return m_bFloating; }
    // What a computer driver reads of its car. The simulation loop at which the car began to
    // reverse (moving backwards under a reverse demand, as its reversing lamps show); negative
    // while it does not. The engine time of its last respawn, after which it is left unsteered
    // for half a second; negative when it was never put back. The special-action stamp of car
    // model 6: idle (k_IDLE) unless an action runs.
    int32_t GetReverseStartLoop() const { return m_iReverseStartLoop; }
    double GetHoldTime() const { return m_tHoldTime; }
    int32_t GetSpecialActionStamp() const { return m_iSpecialAction; }
    void SetSpecialActionStamp(int32_t iStamp) { m_iSpecialAction = iStamp; }
    // The start countdown waits for a car that is not ready: one whose Init has not built its
    // body, physics and displays yet, or one that holds the start itself.
    bool IsNotReady() const { return !m_bCarInit || m_bNotReady; }
    void SetNotReady(bool bNotReady) { m_bNotReady = bNotReady; }
    const P3d& GetVelocity() const { return m_vVelocity; }
    const sCarPhysic& GetTuning() const { return m_sPhysic; }
    const P3d& GetWheelAnchor(uint32_t uWheel) const { return m_avAnchors[uWheel]; }
    uint32_t GetChassisID() const;
    uint32_t GetWheelJoint(uint32_t uWheel) const { return m_auJoints[uWheel]; }
    uint32_t GetCarSpace() const { return m_uCarSpace; }
    // The ray a computer driver casts from its car; 0 for a car that a person drives.
    uint32_t GetAIRayID() const { return m_uAIRay; }
    cCameraCar& GetCamera() { return m_tCamera; }
    // The in-race display, started for a car that a local view follows: the layout's elements,
    // then the bonus column at the view's scale, the bonus amounts and the first bonus selected.
    void InitLayout(const sChallengeInitInfos& rInfos);
    // Every drawn frame for a local car: the gauge and the screen effects follow the car, then
    // the display refreshes from the player's record (pOpponent: null without an opponent).
    void UpdateLayout(const sRaceRecord& rPlayer, const sRaceRecord* pOpponent);
    cResidentCarLayout& GetLayout() { return m_tLayout; }
    float GetRoll() const { return m_fRoll; }
    float GetPitch() const { return m_fPitch; }
    const lgMatrix& GetStepMatrix() const { return m_mStep; }
    void SetTakesServerStates(bool bTakes) { m_bTakesServerStates = bTakes; }
    bool TakesServerStates() const { return m_bTakesServerStates; }
    void SetLocalCar(bool bLocal) { m_bLocalCar = bLocal; }
    bool IsLocalCar() const { return m_bLocalCar; }
    // What the pad output of a local car reads each frame.
    bool IsDrifting() const { return m_bDrifting; }
    int32_t GetSideContact() const { return m_iSideContact; } // +1 right, -1 left, 0 none
    float GetCrashStrength() const { return m_fCrashStrength; }
    float GetLandingStrength() const { return m_fLandingStrength; }
    int32_t GetOilCounter() const { return m_iOilCounter; }     // 0 or more while it runs
    int32_t GetEMPCounter() const { return m_iEMPCounter; }     // 0 or more while it runs
    int32_t GetBoostCounter() const { return m_iBoostCounter; } // 0 or more while it runs
    int32_t GetFreezeCounter() const { return m_iFreezeCounter; } // 0 or more while frozen
    uint32_t GetRoofCapsuleID() const; // the capsule the contact effects test; 0 none

    // Presentation: lamps in file order (4 and 5 brake, 6 and 7 reversing), the boost trail,
    // the engine loop and the reticule's last offset from the view's centre in pixels.
    uint32_t GetFlareCount() const { return m_uFlareCount; }
    cAtomicLensFlare* GetFlare(uint32_t uIndex) const; // null beyond the count
    int32_t GetTrailCount() const { return m_iTrailCount; }
    cAtomicObject* GetGhostTail(uint32_t uIndex) const { return m_apGhostTails[uIndex]; }
    uint32_t GetEngineSoundID() const { return m_uEngineSound; }
    uint32_t GetLandingSoundID() const { return m_uLandingSound; }
    uint32_t GetScrapeSoundID() const { return m_uScrapeSound; }
    const cAtomicObject* GetSpark(uint32_t uSide) const // 0 right, 1 left
    {
        return uSide < 2 ? m_apSparks[uSide] : nullptr;
    }
    int32_t GetEngineFrequency() const { return m_iEngineFrequency; }
    int32_t GetEngineBaseFrequency() const { return m_iEngineBaseFrequency; }
    float GetReticuleX() const { return m_fReticuleX; }
    const uint8_t* GetTint() const { return m_auTint; } // R, G, B, A
    float GetTintAmount() const { return m_fTintAmount; }
    float GetReticuleY() const { return m_fReticuleY; }

    // Bonuses: the inventory, the launch and hit effects and their per-step timers.
    cAtomicCarBonus* GetBonusAtom() const { return m_pBonus; }
    bool LaunchBonus(int32_t eType);
    void UpdateBonusEffects();
    void ResetBonuses(); // every type at the core rules' "InitialBonus", cheats applied
    void ShowMortarTarget(bool bVisible);
    int32_t GetTeam() const { return m_iTeam; }
    bool IsShieldUp() const { return m_iShieldCounter >= 0; }
    // Values the server reads: bonuses are used only while the lock is negative (a frozen car
    // uses none), stepped only in race states 2 and 3; the target goes with rockets and freeze
    // rays; an oil slick is kept only when dropped from a car on its wheels.
    int32_t GetBonusLock() const { return m_iFreezeCounter; }
    int32_t GetRaceState() const { return m_iPlayerState; }
    uint32_t GetBonusTarget() const { return m_uBonusTarget; }
    bool KeepsOilSlick() const { return m_bWheelContact; }
    int32_t GetTrapCounter() const { return m_iTrapCounter; }
    int32_t GetShieldCounter() const { return m_iShieldCounter; }
    int32_t GetWarpSleepCounter() const { return m_iWarpSleepCounter; }
    int32_t GetWarpPendingCounter() const { return m_iWarpPendingCounter; }
    double GetFlashStart() const { return m_tFlashStart; }
    float GetFlashProgress() const { return m_fFlashProgress; }
    float GetWarpProgress() const { return m_fWarpProgress; }
    float GetTrapProgress() const { return m_fTrapProgress; }
    uint32_t GetShieldSphereID() const;
    uint32_t GetFrozenMeshID() const;
    uint32_t GetEMPTargetMeshID() const;
    uint32_t GetMortarTargetMeshID() const;

private:
    // Body, capsule, wheels, side ray: each takes the previous shape's settings and changes them.
    void FillShapeSettings(uint32_t uShape, sCollisionObjectSettings& rSettings) const;
    cAtomicObject* NewCarAtomic();
    void RemoveAtom(cAtomicObject*& rpAtom); // closed, destroyed and taken off the list
    uint32_t AtomIndexOf(const cAtomicObject* pAtom) const; // UINT32_MAX when not listed
    void ResetContacts();
    void ResetMotion();
    void SetBodiesGravityMode(int32_t iMode, const P3d* pGravity);
    void SetBodiesMaxSpeeds(float fChassisLinear, float fWheelLinear);
    P3d WorldGravity() const;
    bool ChassisExists() const;

    // Driving steps.
    void UpdateUpsideDown();
    void UpdateTankAndGear();
    void UpdateSteering();
    void UpdateMotor();
    void UpdateLoopGravity();
    void UpdateRecovery();
    void UpdateAirborne();
    void UpdateWheelSlip();
    float AutoBrake() const;

    // Bonuses.
    void CreateBonusObjects();
    cAtomicObject* NewBonusMesh(const sCarBonus& rData, const char* pFile, bool bAnimated,
                                bool bTransparency);
    void ProcessBonusAction(const sOrder* pOrder);
    void ProcessBonusHit(const sOrder* pOrder);
    void ProcessBonusAmount(const sOrder* pOrder);
    void PlaceBonusAtom();
    void StartBonusSound(uint32_t uSoundID);
    void StartWarpSleep();
    void RaiseShield();
    void EndShield();
    void EndFreeze();
    void EndWarpSleep();
    void SetWarpLook(bool bOn);
    void SetChassisLengths(float fCapsuleRadius, float fCapsuleLength, const P3d& rBox);
    void UpdateOil(int32_t iSteps);
    void UpdateFreeze(int32_t iSteps);
    void UpdateWarp();
    void UpdateEMPDrain();
    void ClearBonusEffects(); // the reset order's part
    void UpdateBonusTarget();
    int32_t BonusSteps(double dSeconds) const; // seconds in whole steps

    // Orders and post-step.
    void ProcessControl(const sOrder* pOrder);
    void ProcessPreStep();
    void ProcessCarState(const sOrder* pOrder);
    void ProcessReset(const sOrder* pOrder);
    void ProcessValidation(const sOrder* pOrder);
    void ProcessCameraSwitch(const sOrder* pOrder);
    void UpdateWheelMeshes();
    void UpdateBodyTilt();
    void UpdateCamera();
    void StartStandByCamera();
    void CreateAIRay();
    void ShowValidation(int32_t iKind, float fValue);
    void UpdateGaugeLayout();
    void UpdateEffectOverlays();

    // Presentation.
    cAtomicObject* NewEffectMesh(const char* pFile); // hidden; null for no file
    void CreatePresentation();
    void PaintBody(const uint8_t (&auColor)[4]);
    void ForgetPresentation();
    void ShowEffectMesh(cAtomicObject* pAtom, bool bVisible);
    void UpdateBoostTrail();
    void HideBoostTrail(); // every segment, as a placement with reset does
    void UpdateSideSparks();
    void UpdateLamps();
    void UpdateTint();
    void SelectCamera(uint32_t uIndex, bool bRestart); // and prints its name on the console
    void PrintCamera();
    void UpdateReverseStart();
    void UpdateEngineSound();
    bool UpdateReticule();

    bool m_bCarInit = false;
    bool m_bNotReady = false; // holds the start countdown while set
    E_CARS m_eCar;
    int32_t m_iTeam = 9;
    bool m_bComputerDriven = false;
    cResidentController* m_pResidents = nullptr; // borrowed

    cAtomicObject* m_pBodyMesh = nullptr; // atoms: owned by the resident's atom list
    cAtomicObject* m_pBodyBox = nullptr;
    cAtomicObject* m_pBodyCapsule = nullptr;
    cAtomicObject* m_apWheelMeshes[k_WHEELS] = {};
    cAtomicObject* m_apWheels[k_WHEELS] = {};
    cAtomicObject* m_pSideRay = nullptr;
    uint32_t m_uAIRay = 0; // collision object of the AI ray; computer-driven cars only
    uint32_t m_auJoints[k_WHEELS] = {};
    P3d m_avAnchors[k_WHEELS];
    uint32_t m_uCarSpace = 0;

    cCameraCar m_tCamera;
    cResidentCarLayout m_tLayout; // inert until InitLayout
    bool m_bCameraSwitched = false;
    bool m_bRearViewWanted = false;
    bool m_bReticuleHidden = false;
    uint32_t m_uSavedCamera = 0;
    int32_t m_iTankFrozen = 2;

    sCarPhysic m_sPhysic = {};
    sCarCollision m_sCollision = {};
    P3d m_vVelocity, m_vAngularVelocity, m_vPreviousVelocity;
    float m_fSpeed = 0.0f;
    float m_fVisualWheelRadius = 0.0f;
    float m_fSteeringInput = 0.0f, m_fSteering = 0.0f;
    float m_fThrottleInput = 0.0f, m_fThrottle = 0.0f;
    float m_fDrive = 0.0f, m_fGearAcceleration = 0.0f, m_fForwardSpeedChange = 0.0f;
    float m_fGearTopSpeed = 0.0f;
    float m_fForwardSpeed = 0.0f, m_fYawRate = 0.0f;
    float m_fMaxLinearSpeed = 50.0f;
    float m_fSteeringAngle = 0.0f, m_fFrontSpin = 0.0f, m_fRearSpin = 0.0f;
    float m_fRoll = 0.0f, m_fPitch = 0.0f;
    float m_fLoopStickFactor = 0.0f;
    P3d m_vExternalForce;
    P3d m_vBodyOffset;
    lgMatrix m_mPreStep, m_mStep;
    float m_fSteeringDelay = 0.0f;
    int32_t m_iSteeringDelayIndex = 0;
    float m_fFrontSlip = 0.0f, m_fRearSlip = 0.0f;
    float m_fGroundFriction;
    P3d m_vGravity;
    float m_fGravityCap = 0.0f;
    float m_fTank = 0.0f;
    int32_t m_iTankState = 1;
    int32_t m_iHueStep = 0;
    // The body's tint: the colour of the model entry the car wears, its amount 0; only the
    // colour-cycle order turns its hue, and the body's paint takes the turned colour.
    uint8_t m_auTint[4] = {};
    uint32_t m_uModelEntry = 0; // the "Name" entry the car wears, 0..7
    float m_fTintAmount = 0.0f;
    bool m_bBodyContact = false, m_bWheelContact = false, m_bBoxContact = false;
    bool m_bFrontContact = false, m_bPreviousFrontContact = false;
    bool m_bDrifting = false, m_bFloating = false;
    int32_t m_iSideContact = 0, m_iPreviousSideContact = 0;
    int32_t m_iPlayerState = 6;
    int32_t m_iBoostCounter = -1, m_iOilCounter = -1, m_iTrapCounter = -1;
    int32_t m_iEMPCounter = -1;
    int32_t m_iPreBoostCounter = k_IDLE, m_iAirborneCounter = k_IDLE;
    int32_t m_iUpsideDownCounter = k_IDLE, m_iFreezeCounter = k_IDLE;
    int32_t m_iSuspensionRestoreCounter = k_IDLE;
    int32_t m_iReverseStartLoop = k_IDLE;
    int32_t m_iSpecialAction = k_IDLE;
    double m_tHoldTime = -1.0; // engine seconds of the last respawn
    bool m_bLoopGravity = false, m_bLoopStick = false, m_bBurning = false;
    bool m_bContactsReset = false;
    float m_fCrashStrength = 0.0f, m_fLandingStrength = 0.0f;
    bool m_bLocalCar = false, m_bTakesServerStates = false;

    cAtomicCarBonus* m_pBonus = nullptr; // atoms: owned by the resident's atom list
    cAtomicObject* m_pShieldMesh = nullptr;
    cAtomicObject* m_pShieldSphere = nullptr;
    cAtomicObject* m_pFrozenMesh = nullptr;
    cAtomicObject* m_pMortarTargetMesh = nullptr;
    cAtomicObject* m_pEMPTargetMesh = nullptr;
    int32_t m_iShieldCounter = -1, m_iWarpSleepCounter = -1, m_iWarpPendingCounter = -1;
    double m_tFlashStart = -3.4028234663852886e38; // engine seconds; -FLT_MAX when idle
    float m_fFlashProgress = 0.0f, m_fWarpProgress = 0.0f, m_fTrapProgress = 0.0f;
    uint32_t m_auLaunchSounds[12] = {}; // by bonus type; 0 without a sound
    uint32_t m_uOilHitSound = 0, m_uEMPHitSound = 0, m_uFreezeHitSound = 0, m_uTrapHitSound = 0;
    uint32_t m_uBonusTarget = 0; // current rocket or freeze target, 0 none
    P3d m_vSavedForward = P3d(0.0f, 0.0f, 1.0f); // forward axis at the last post-step

    cAtomicObject* m_apGhostTails[k_TRAIL_SEGMENTS] = {}; // atoms: owned by the atom list
    int32_t m_iTrailCount = 0;
    cAtomicObject* m_apSparks[2] = {}; // right side, left side
    P3d m_vSparkOffset;
    cAtomicLensFlare* m_apFlares[k_MAX_FLARES] = {};
    lgMatrix m_amFlarePlacements[k_MAX_FLARES]; // relative to the body mesh
    uint32_t m_uFlareCount = 0;
    uint32_t m_uEngineSound = 0, m_uScrapeSound = 0, m_uLandingSound = 0;
    int32_t m_iEngineBaseFrequency = 0, m_iEngineFrequency = 0;
    float m_fReticuleX = 0.0f, m_fReticuleY = 0.0f;
    bool m_bDeviceTimeWarp = false; // the render device draws the time warp itself
};
