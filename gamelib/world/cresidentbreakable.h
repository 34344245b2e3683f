#pragma once
#include <cstdint>

#include "cresidentobject.h" // cResidentObject, the base

struct sBreakableDatas;
struct sComDatas;

enum E_BREAKABLE_STATE : int32_t
{
    E_BREAKABLE_STATE_INTACT = 0,
    E_BREAKABLE_STATE_BREAK, // requested, carried out at the next frame order
    E_BREAKABLE_STATE_BROKEN,
    E_BREAKABLE_STATE_MAX // before Init
};

struct sBreakablePiece
{
    cAtomicObject* m_pMeshAtomic;   // hidden while intact
    cAtomicObject* m_pPhysicAtomic; // its collision primitive and rigid body
    lgMatrix m_mRest;               // the body's relative matrix at its dummy
    lgMatrix m_mShapeToMesh;        // undoes the shape's own turn (a capsule's axis)
    int32_t m_eOwner;               // team 0-7; 8 and above: no owner
};

// A world object that stands whole until the rules break it (order 96), then falls apart into
// its rigid pieces, which are built at Init hidden and without physics; a reset (order 113
// with the reset byte) puts everything back. At most five pieces: the stamped frame carries
// five states. Main thread only.
class cResidentBreakable : public cResidentObject
{
public:
    static constexpr uint32_t k_MAX_PIECES = sStampedFrame::k_STATES;

    ~cResidentBreakable() override; // "close before destroy"
    void Init(cWorldControllers* pWorldControllers, const sComDatas& rComDatas,
              const sBreakableDatas& rDatas);
    void Close() override;
    void ProcessOrder(const sOrder* pOrder) override;
    uint32_t GetMainObjectID() const override;
    void GetPhysicState(sPhysicObjectState* pStates) override;
    bool IsPhysicEnabled() const override;
    void SetPhysicState(const sStampedFrame& rFrame) override;

    int32_t GetPieceOwner(uint32_t uPiece) const { return m_asPieces[uPiece].m_eOwner; }
    // A piece's owner is written straight by the rules of this workstation (no order carries it).
    void SetPieceOwner(uint32_t uPiece, int32_t eOwner) { m_asPieces[uPiece].m_eOwner = eOwner; }
    int32_t GetOwner() const { return m_eOwner; }                 // of the intact object
    int32_t GetCreationTag() const { return m_iCreationTag; }     // 5: made by a challenge
    uint32_t GetPieceBodyID(uint32_t uPiece) const;               // its collision object
    uint32_t GetBreakerObjectID() const; // the intact object's primitive whose contacts break it
    bool IsBroken() const { return m_eBreakableState == E_BREAKABLE_STATE_BROKEN; }
    bool HasBody() const { return m_bDynamic; }                   // the intact object moves
    uint32_t GetPieceCount() const { return m_asPieces.GetSize(); }
    const sBreakablePiece& GetPiece(uint32_t uPiece) const { return m_asPieces[uPiece]; }
    E_BREAKABLE_STATE GetState() const { return m_eBreakableState; }
    int32_t GetSoftContactCounter() const { return m_iSoftCounter; }

    void Break();
    void Reset();

private:
    bool BuildBodyPrimitive(cAtomicObject* pAtomic, const sCollisionObjectSettings& rSettings,
                            int32_t eKind, const P3d& rLengths, const lgMatrix& rMatrix);
    void AddBodyPrimitives(const sBreakableDatas& rDatas, const sPhysicObjectSettings& rPhysic);
    void AddPiece(const sBreakableDatas& rDatas, const lcStringAlloc& rStem, uint32_t uNumber);
    void ApplyAirFriction();
    void ProcessIntactState(const sOrder* pOrder); // order 114
    void UpdateFromBodies();
    void EndSoftContacts();
    void ShowOrHide(bool bVisible);
    void EnableCollisions(bool bEnabled);
    void SetPieceSoftness(const sBreakablePiece& rPiece, float fERP, float fCFM);
    uint32_t FirstBodyID() const;

    bool m_bInit = false;
    lgMatrix m_mPhysicToResident;
    lgMatrix m_mSavedDisplayMatrix;
    cAtomicObject* m_pMeshAtomic = nullptr;
    P3d m_vGravityCenter = P3d(0, 0, 0);
    uint32_t m_uBreaker = 0;
    lcArray<cAtomicObject*> m_apBodyAtomics; // borrowed from the atomic list
    lcArray<sBreakablePiece> m_asPieces;
    E_BREAKABLE_STATE m_eBreakableState = E_BREAKABLE_STATE_MAX;
    int32_t m_iSoftCounter = -1; // steps since the break while the pieces are soft
    float m_fPiecesSoftERP = -3.4028235e38f;
    float m_fPiecesSoftCFM = -3.4028235e38f;
    bool m_bPhysicEnabledAtStart = false;
    bool m_bVisible = true;
    bool m_bDynamic = false; // the intact object has a rigid body
    bool m_bFollowed = false;
    float m_fAirFriction = 0.0f;
    float m_fPiecesAirFriction = 0.0f;
    int32_t m_eInitialOwner = 8;
    int32_t m_eOwner = 8;
    int32_t m_iCreationTag = 0;
    uint32_t m_uSound = 0;
};
