#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>

#include "cengineodecollision.h" // sPhysicObjectState, held by value
#include "cresident.h"           // cResident, the base
#include "lcarray.h"             // lcArray, held by value
#include "lcstringfixed.h"       // lcStringFixed, returned by value

class cAtomicObject;
struct sShadowSettings;
struct sPhysicObjectSettings;
class cWorldControllers;
struct sBillboardDatas;
struct sAnimationDatas;
struct sParticleDatas;
struct sReflectorDatas;
struct sOrder;

// A time-stamped state of a resident, the source of every received state. State 0 is the main
// body; states 1 to 4 serve residents with sub-bodies.
struct sStampedFrame
{
    static constexpr uint32_t k_STATES = 5;

    // Each value linearly, each state's matrix by slerp, velocities linearly; the stamp stays.
    void BlendTo(const sStampedFrame& rTarget, float fRatio);

    uint32_t uStamp = 0; // simulation loop the state belongs to
    float m_fFirstValue = 0.0f;
    float m_fSecondValue = 0.0f;
    sPhysicObjectState m_asStates[k_STATES];
};

struct sResidentSound
{
    uint32_t m_uSoundID;
    int32_t m_iPlayStyle; // 0 plays once, 1 loops
    uint8_t m_uRestart;   // restart the sound when it is already playing
    uint8_t m_uStop;      // argument of the sound engine's stop
    P3d m_vOffset;        // in the resident's frame
};

struct sInterfaceObject
{
    uint32_t m_uHUDID;
    uint8_t m_uVisible;
};

// The base of every resident with a body in the world: its atomics placed relative to it, a
// simulation matrix (cResident's: collision and physics) and a display matrix that follows it
// smoothly between simulation steps, attached sounds, HUD objects, shadow casters, and the
// stamped-frame history through which a network client smooths server-driven bodies.
// Lifetime: from the kind's Init to its Close; one map at most. Main thread only.
class cResidentObject : public cResident
{
public:
    // Network smoothing settings (section "Net" of the core rules).
    struct sSmoothing
    {
        float m_fSlideRatio = 0.1f;      // NetSlideRatioLowPing
        float m_fSlideRatioMin = 0.001f; // NetSlideRatioLowPingMin
        uint32_t m_uDelay = 50;          // NetSlideRatioLowPingDelay, simulation loops
        float m_fMaxTeleport = 20.0f;    // NetMaxTeleport, world units
        float m_fNoCorrection = 1.0f;    // NetNoCorrection, world units
    };
    static constexpr uint32_t k_MAX_FRAMES = 1000;

    ~cResidentObject() override; // "close before destroy"
    // The kinds' Close ends with cResidentObject::Close, which releases everything the
    // resident holds in the engines.
    void Close() override = 0;

    virtual void PreInterpolate() {}
    virtual void PostInterpolate() {}
    virtual void UpdateSubObjects(uint32_t uView);
    virtual void GetPhysicState(sPhysicObjectState* pStates) { (void)pStates; }
    virtual bool IsPhysicEnabled() const { return false; }
    virtual void SetPhysicState(const sStampedFrame& rFrame) { (void)rFrame; }
    // The frame to apply when the newest received frame is older than the current loop.
    virtual void Interpolate(const sStampedFrame& rSource1, const sStampedFrame& rSource2,
                             sStampedFrame& rOut);

    // Atomics.
    uint32_t AddAtomic(cAtomicObject* pAtomic); // takes ownership; returns the index
    void AddMeshAtomic(const sParticleDatas& rMesh);
    void AddBillboardAtomic(const sBillboardDatas& rBillboard);
    void AddAnimationBox(const sAnimationDatas& rDatas);
    void UpdateCollisionMatrix(uint32_t uIndex);
    // One atom's collision object onto the resident's matrix, whether or not that matrix
    // changed (its changed flag stays); pAtom is one of this resident's atoms, or null.
    void PushAtomCollision(const cAtomicObject* pAtom);
    void UpdateAtomicMatrix(uint32_t uIndex);
    // What UpdateAtomicMatrix(0) does to the collision objects and the changed flags, in the
    // same order, for a display no view draws: the atoms' world matrices and their graph
    // objects keep what they hold.
    void UpdateAtomicCollisionOnly();
    void SetVisible(bool bVisible);
    // rSettings: the data bank's shadow settings with the caster's own shadow mode.
    void AddShadowCaster(cAtomicObject* pAtomic, uint32_t uShadowStyle,
                         const sShadowSettings& rSettings);
    uint32_t GetAtomicCount() const { return m_apAtomics.GetSize(); }
    cAtomicObject* GetAtomic(uint32_t uIndex) const;
    uint32_t GetShadowCasterCount() const { return m_uShadowCasters; }
    cAtomicObject* GetShadowCaster(uint32_t uIndex) const;

    // The graph object of uObjectID takes the planar reflector (a zero or non-finite record is
    // traced and ignored: it may come from a peer). In the editor a hidden box shape of the
    // reflector's box is made under that id, which ShowReflectorBox shows or hides.
    void SetReflector(const sReflectorDatas& rSettings, uint32_t uObjectID);
    void ShowReflectorBox(bool bVisible);
    uint32_t GetReflectorShapeID() const { return m_uReflectorShapeID; }

    // Sounds; ids come from the engines' sound-id manager, the sound engine plays them.
    void AddSound(const char* pName, const P3d& rOffset, int32_t iPlayStyle, uint8_t uRestart,
                  uint8_t uStop, uint32_t& rSoundID, bool bIgnored, int32_t iLoadArgument);
    void ActivateSound(uint32_t uSoundID, bool bOn, bool bIgnored);
    void UpdateSoundPositions(const P3d& rVelocity);
    uint32_t GetSoundCount() const { return m_asSounds.GetSize(); }

    // Interface objects (HUD ids of the graph engine).
    void AddInterfaceObject(uint32_t uHUDID, bool bVisible);
    void ShowInterfaceObject(uint32_t uHUDID, bool bVisible);
    void DrawInterfaceObjects(uint32_t uView);

    // Once per rendered frame, by the world controllers with their ratio of this frame.
    void InterpolateDisplay(float fRatio);

    // Stamped frames.
    void AddStampedFrame(const sPhysicObjectState* pStates, uint32_t uStamp, float fFirstValue,
                         float fSecondValue);
    // Distance in loops to the next newer stored frame (0 for an exact match or a failure).
    uint32_t GetFrameAtStamp(uint32_t uStamp, sStampedFrame& rOut) const;
    uint32_t GetLastFrameStamp() const;
    void ClearStampedFrames() { m_aFrames.clear(); }
    void UpdateFromStampedFrames(); // once per simulation step
    void ApplyStampedFrame(const sStampedFrame& rTarget);
    void DropFramesBefore(uint32_t uStamp);
    uint32_t GetFrameCount() const { return static_cast<uint32_t>(m_aFrames.size()); }

    const lgMatrix& GetDisplayMatrix() const { return m_mDisplay; }
    const P3d& GetInterpolatedPosition() const { return m_vInterpolated; }
    bool IsStatic() const { return m_bStatic; }
    uint32_t GetCameraAnchor() const { return m_uFirstBuiltIn; }
    uint32_t GetLightAnchor() const { return m_uSecondBuiltIn; }
    uint32_t GetAnimationBoxID() const { return m_uAnimationBoxID; }
    // Places the simulation matrix (collision objects follow at the next push).
    void SetMatrix(const lgMatrix& rMatrix) { m_mMatrix = rMatrix; }

    // Shared steps of the kinds.
    // Payload bytes of an order; false, and nothing written, when the order is too short.
    static bool ReadPayload(const sOrder* pOrder, uint32_t uOffset, void* pOut, uint32_t uSize);
    static void ReportUnmanagedOrder(const sOrder* pOrder);
    // Records embedded in creation orders as bytes in their own layout.
    static lcStringFixed<126> FixedStringOf(const uint8_t (&aBytes)[128]);
    static lgMatrix MatrixOf(const uint8_t (&aBytes)[68]);
    static P3d PointOf(const uint8_t (&aBytes)[12]);
    template <typename tRecord, size_t N> static tRecord RecordOf(const uint8_t (&aBytes)[N])
    {
        static_assert(sizeof(tRecord) == N, "record layout in the order");
        tRecord r;
        std::memcpy(static_cast<void*>(&r), aBytes, N);
        return r;
    }

protected:
    static constexpr uint32_t k_SHADOWCASTER_MAX = 3;

    // uStatic: the resident never moves in the game (its display matrix stays put).
    void Init(cWorldControllers* pWorldControllers, bool bStatic, const lcStringAlloc& rName);
    // Order 113: simulation matrix from the payload, collision objects and sounds follow; the
    // display matrix is left to the interpolation.
    void ProcessSetMatrix(const sOrder* pOrder);
    // Orders 41 and 42: a mesh or a billboard attached from the payload.
    void ProcessAttachMesh(const sOrder* pOrder);
    void ProcessAttachBillboard(const sOrder* pOrder);
    // Order 44: the reflector of the payload given to uObjectID; order 127: its editor box shown
    // or hidden by the byte at 8.
    void ProcessReflector(const sOrder* pOrder, uint32_t uObjectID);
    void ProcessReflectorBox(const sOrder* pOrder);
    // Order 92: the collision object uObjectID switched on or off by the byte at 8.
    void ProcessSwitchCollision(const sOrder* pOrder, uint32_t uObjectID);
    // The kinds' Close: their own flag ("init before close" when clear), then the base's.
    void CloseKind(bool& rbInit);
    // Simulation and display matrix at once, every atomic pushed.
    void Place(const lgMatrix& rMatrix);
    // A new atomic of the resident (creation flags given), appended; returns it.
    cAtomicObject* NewAtomic(bool bFirstFlag, bool bSecondFlag);
    // A mesh atomic of a pick-up kind: CreateMeshEx when animated, else CreateMesh.
    cAtomicObject* AddMeshOf(const char* pFile, bool bTransparency, bool bAnimated,
                             const sCollisionObjectSettings& rSettings);
    cAtomicObject* AddSphereAtomic(const sCollisionObjectSettings& rSettings, const P3d& rCentre,
                                   float fRadius);
    cAtomicObject* AddBoxAtomic(const sCollisionObjectSettings& rSettings, const P3d& rDown,
                                const P3d& rUp); // centred between the corners
    // A looping sound switched on at once; nothing for an empty name. fMinDistance: its 3D
    // minimum distance when not negative.
    void AddLoopingSound(const char* pFile, const P3d& rPosition, uint32_t& rSoundID,
                         float fMinDistance = -1.0f);
    // The shadow style must be below k_SHADOWCASTER_MAX; 0 registers nothing. A shadow mode
    // of -1 keeps the data bank's.
    void AddShadowCasterStyled(cAtomicObject* pAtomic, uint32_t uShadowStyle,
                               int32_t iShadowMode = -1);
    // Physical kinds. A collision primitive of kind eKind (sphere, box, cylinder, capsule)
    // fitted to the bounds of the mesh uMeshID, the shape scaled by fScale and the inertia
    // sizes by fBodyScale; a capsule's axis is turned from z to y. Its inertia goes to
    // rPhysic: a capsule's is a box's when bCapsuleAsBox. False, reported with pUnsupported,
    // for another kind (no shape is made). A cylinder is refused when !bCylinder.
    bool FitBodyPrimitive(cAtomicObject* pBody, const sCollisionObjectSettings& rSettings,
                          uint32_t uMeshID, int32_t eKind, float fScale, float fBodyScale,
                          sPhysicObjectSettings& rPhysic, bool bCapsuleAsBox, bool bCylinder,
                          const char* pUnsupported);
    bool IsBodyEnabled(uint32_t uID) const; // the body exists and is not disabled
    bool HasBody(uint32_t uID) const;       // the physics engine holds a body for the id
    // State 0 from the body uID (nothing without a body).
    void ReadBodyState(uint32_t uID, sPhysicObjectState* pStates) const;
    // The post-step order of a body uID: the display matrix kept in rSaved and set to the
    // simulation matrix for the step, the rotation damped; nothing while the body rests.
    void PostStepBody(uint32_t uID, lgMatrix& rSaved, float fAirFriction);
    // Only rotation is damped: the torque -fAirFriction x angular velocity.
    void DampRotation(uint32_t uID, float fAirFriction);
    // uCount packed body states at uOffset become states 0 to uCount - 1 of a stamped frame of
    // the order's loop; a state that is not finite drops the order.
    void AddPackedBodyStates(const sOrder* pOrder, uint32_t uOffset, uint32_t uCount);
    sSmoothing GetSmoothing() const;
    uint32_t GetSimulationLoop() const;

    lcArray<cAtomicObject*> m_apAtomics;              // owned, in creation order
    cWorldControllers* m_pWorldControllers = nullptr; // borrowed
    lcArray<sInterfaceObject> m_asInterfaceObjects;
    P3d m_vInterpolated = P3d(0.0f, 0.0f, 0.0f);
    std::deque<sStampedFrame> m_aFrames; // ascending stamps, no two alike
    bool m_bLagReported = false;
    lgMatrix m_mDisplay;
    lcArray<cAtomicObject*> m_apShadowCasters; // borrowed from m_apAtomics
    uint32_t m_uShadowCasters = 0;
    bool m_bInit = false;
    uint32_t m_uFirstBuiltIn = 0;  // camera anchor
    uint32_t m_uSecondBuiltIn = 0; // light anchor
    uint32_t m_uReflectorShapeID = 0;
    uint32_t m_uAnimationBoxID = 0;
    bool m_bStatic = false;
    bool m_bUpdateSubObjects = false;
    lcArray<sResidentSound> m_asSounds;

private:
    void PushAtomicToCollision(cEngineODECollision* pCollision, const cAtomicObject* pAtomic);
    // rAllPushed: whether this pass already pushed every atom on the moved resident matrix.
    void PushAtomicWorld(uint32_t uIndex, bool& rAllPushed);
    // An atom whose own placement changed, in a pass over the atoms.
    void PushChangedAtom(uint32_t uIndex, bool& rAllPushed);
    void CloseSounds();
    void CloseInterfaceObjects();
    void CloseShadowCasters();
    void CloseAtomics();
};
