#pragma once
#include <cstdint>

#include "lcarray.h" // collision mesh lists in the interface

struct lgReflector;
class lcStringAlloc;
class lgMatrix;
class lgObjectMain;
struct P3d;
struct sTriangleList;

// Lighting settings of one placed object.
struct sObjectLighting
{
    enum : uint8_t
    {
        k_LATE_ALPHA = 0x2,     // drawn late among transparent objects
        k_NO_LIGHTMAP = 0x8,    // not lightmapped
        k_LIT = 0x10,           // lit by dynamic lights besides the lightmap
        k_LIGHTING_FLAG0 = 0x20
    };
    uint8_t m_uFlags = 0;
    uint8_t m_uRangedLights = 1;
    float m_fVisibleDistance = 3.4028235e38f;
};

// One placed instance of an object definition. Made by the definition for the resource cache,
// deleted by the device. The destructor takes the instance out of its definition's list.
class lgObject
{
public:
    enum : uint16_t
    {
        k_STATE_BILLBOARD = 0x1,
        k_STATE_LENS_FLARE = 0x2,
        k_STATE_MATERIAL_ANIM = 0x4,
        k_STATE_PARTICLES = 0x8,
        k_STATE_ALPHA = 0x10,
        k_STATE_SHOWN = 0x40,
        k_STATE_IN_VIEW = 0x80,
        k_STATE_MERGEABLE = 0x100,
        k_STATE_SUPEROBJECT = 0x200,
        k_STATE_STATIC = 0x400
    };

    lgObject() = default;
    virtual ~lgObject();
    lgObject(const lgObject&) = delete;
    lgObject& operator=(const lgObject&) = delete;

    virtual bool Init(lgObjectMain* pDefinition); // borrowed definition
    virtual void SetFlags(uint32_t uMask, bool bOn);
    // The atomics' animation clock advances by the step (wrapping at the definition's period)
    // and each animated atomic takes its frame; false without atomic animations.
    virtual bool AnimateAtomics(float fStep) = 0;
    virtual bool AnimateMaterials(float fStep) = 0;
    virtual void SetMatrix(const lgMatrix& rMatrix) = 0;
    virtual void GetMatrix(lgMatrix& rOut) const = 0;
    virtual int32_t FindDummy(const lcStringAlloc& rName) const = 0;
    virtual void GetDummyMatrix(uint32_t uNode, lgMatrix& rOut) const = 0;
    virtual bool SetLighting(const sObjectLighting& rSettings) = 0;
    virtual uint32_t BuildCollisionMesh(lcArray<sTriangleList*>& rList) = 0;
    virtual void GetBoundingSphere(P3d& rCentre, float& rRadius) const = 0;
    virtual void GetBoundingBox(P3d& rMin, P3d& rMax) const = 0;
    virtual void SetShown(bool bShown);
    virtual void UpdateRenderFlags();
    // Render flags the game sets on an object (k_RENDER_WARP_LOOK: it keeps its look while the
    // time warp blurs the screen). An object without render flags keeps none.
    static constexpr uint32_t k_RENDER_WARP_LOOK = 1;
    virtual void SetRenderFlag(uint32_t uFlag, bool bOn) { (void)uFlag, (void)bOn; }
    virtual bool HasRenderFlag(uint32_t uFlag) const { return (void)uFlag, false; }
    // Particle systems advance by the step (seconds) at the object's matrix; false without any.
    virtual bool UpdateParticles(float fTime)
    {
        (void)fTime;
        return false;
    }
    virtual void ResetParticles() {}
    // A lens flare's visibility (0 to 1) in the view about to be drawn; false for an object that
    // is not a lens flare.
    virtual bool SetLensFlareIntensity(float fIntensity)
    {
        (void)fIntensity;
        return false;
    }
    // The object faces each view's camera; false for an object that cannot.
    virtual bool SetBillboard() { return false; }
    // Two RGBA byte colours (R in the low byte): a car-paint object's first and third paint
    // colours. An object that draws no paint ignores them.
    virtual void SetLensFlareColors(uint32_t uFirst, uint32_t uSecond)
    {
        (void)uFirst, (void)uSecond;
    }
    // A planar mirror in the object's plane (the Direct3D object registers it); false when it
    // cannot have one.
    virtual bool SetReflector(const lgReflector& rSettings)
    {
        (void)rSettings;
        return false;
    }

    lgObjectMain* GetMainObject() const { return m_pMainObject; }
    int32_t GetCachePosition() const { return m_iCachePosition; }
    void SetCachePosition(int32_t iPosition) { m_iCachePosition = iPosition; }
    int32_t GetUserId() const { return m_iUserId; }
    void SetUserId(int32_t iId) { m_iUserId = iId; }
    uint32_t GetUserFlags() const { return m_uUserFlags; }
    uint16_t GetState() const { return m_uState; }
    bool HasState(uint16_t uBits) const { return (m_uState & uBits) == uBits; }
    void SetStatic(bool bStatic); // by the collision engine for objects that never move

protected:
    void SetState(uint16_t uBits, bool bOn);

    int32_t m_iCachePosition = -1;
    int32_t m_iUserId = -1;
    uint32_t m_uUserFlags = 0;
    lgObjectMain* m_pMainObject = nullptr; // borrowed: outlives its instances
    uint16_t m_uState = k_STATE_MERGEABLE;
};
