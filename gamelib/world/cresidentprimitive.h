#pragma once
#include <cstdint>

#include "cresidentobject.h" // cResidentObject, the base

struct sOrderPrimitiveCreate;

// A free rigid body of the world: a visible mesh and one collision primitive fitted to the
// mesh's bounds, with mass and inertia, moved by the physics engine; challenges push, hide,
// re-own and re-place it through orders. Main thread only.
class cResidentPrimitive : public cResidentObject
{
public:
    static constexpr int32_t k_OWNER_NONE = 8;

    ~cResidentPrimitive() override; // "close before destroy"
    void Init(cWorldControllers* pWorldControllers, const sOrderPrimitiveCreate& rOrder);
    void Close() override;
    void ProcessOrder(const sOrder* pOrder) override;
    uint32_t GetMainObjectID() const override;
    void GetPhysicState(sPhysicObjectState* pStates) override;
    bool IsPhysicEnabled() const override;
    void SetPhysicState(const sStampedFrame& rFrame) override;

    int32_t GetOwner() const { return m_eOwner; }
    int32_t GetCreationTag() const { return m_iCreationTag; } // 5: made by a challenge

private:
    bool HasBody() const; // false for a primitive without mesh or of an unsupported kind
    void FrameUpdate();
    void ProcessSetMatrixReset(const sOrder* pOrder);

    bool m_bInit = false;
    lgMatrix m_mPhysicToResident;
    lgMatrix m_mSavedDisplayMatrix;
    cAtomicObject* m_pMeshAtomic = nullptr;   // owned through the atomic list
    cAtomicObject* m_pPhysicAtomic = nullptr; // owned through the atomic list; carries the body
    P3d m_vGravityCenter = P3d(0, 0, 0);
    bool m_bPhysicEnabledAtStart = false;
    bool m_bFollowed = false;
    float m_fAirFriction = 0.0f;
    int32_t m_eInitialOwner = k_OWNER_NONE;
    int32_t m_eOwner = k_OWNER_NONE;
    int32_t m_iCreationTag = 0;
    bool m_bHeightClamp = false;
    float m_fHeightLimit = 0.0f;
};
