/*
 * Runs an object that exists in two forms, one whole mesh with its collision primitives and a set
 * of numbered pieces, both built in Init so that breaking creates nothing. Orders drive it through
 * ProcessOrder: the break order only moves the state from INTACT to BREAK, and the next physics
 * step updates the matrices and then calls Break, which swaps the forms and sets BROKEN. Reset
 * leads back to INTACT. In each physics step the queued network frames go into the bodies first,
 * and the bodies are then read back into the matrices. The state decides whether body states mean
 * the whole or the pieces, so queued frames are dropped when it changes.
 */
#include "cresidentbreakable.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

#include "catomicobject.h"
#include "cdatabank.h"
#include "cengineodecollision.h"
#include "cengineodephysics.h"
#include "cengines.h"
#include "cworldcontrollers.h"
#include "lcglobals.h"
#include "lcmaths.h"
#include "lcmemorymanager.h"
#include "sdescriptordatas.h"
#include "ownerorder.h"
#include "sorder.h"

namespace
{
// A piece whose shape was refused at creation has no body nor collision object: its report was
// made then.
void EnablePieceBody(cEngines* pEngines, uint32_t uID, bool bEnabled)
{
    if (pEngines->GetPhysics()->HasPhysicObject(uID))
    {
        pEngines->SetPhysicObjectEnabled(uID, bEnabled);
    }
}

void EnablePieceCollision(cEngines* pEngines, uint32_t uID, bool bEnabled)
{
    if (pEngines->GetCollision()->HasObject(uID))
    {
        pEngines->GetCollision()->EnableObject(uID, bEnabled);
    }
}

// The file name less its folders and extension: geometry/vase.ldo gives vase.
lcStringAlloc StemOf(const char* pFile)
{
    const char* pSlash = std::strrchr(pFile, '/');
    const char* pDot = std::strrchr(pFile, '.');
    const char* pStart = pSlash != nullptr ? pSlash + 1 : pFile;
    LC_ASSERT_AS(pDot == nullptr || pSlash == nullptr || pSlash < pDot, "p<q");
    // A name without a dot runs to its terminator, so geometry/vase also gives vase. A dot in a
    // folder name, as in a.b/vase, trips the check above and is ignored here because it lies
    // before pStart.
    const char* pEnd = pDot != nullptr && pDot >= pStart ? pDot : pFile + std::strlen(pFile);
    lcStringAlloc s;
    s.AppendRaw(pStart, static_cast<uint32_t>(pEnd - pStart), 1);
    return s;
}
} // namespace

cResidentBreakable::~cResidentBreakable()
{
    LC_ASSERT_AS(m_bInit == false, "m_bInit==false", "close before destroy");
    m_apBodyAtomics.FreeAll();
    m_asPieces.FreeAll();
}

void cResidentBreakable::Init(cWorldControllers* pWorldControllers, const sComDatas& rComDatas,
                              const sBreakableDatas& rDatas)
{
    if (m_bInit)
    {
        Close();
    }
    cResidentObject::Init(pWorldControllers, false, lcStringAlloc(rComDatas.m_sFileName.GetText()));
    m_apBodyAtomics.RemoveAll();
    m_asPieces.RemoveAll();
    const char* pMesh = rDatas.m_sFileName.GetText();
    // Set before the test for an empty name, so that an inert resident has no mesh, is not
    // followed and is not dynamic. ProcessOrder returns on the null mesh, and Close tests the two
    // flags.
    m_pMeshAtomic = nullptr;
    m_bFollowed = false;
    m_bDynamic = false;
    m_eBreakableState = E_BREAKABLE_STATE_INTACT;
    if (rDatas.m_sFileName.GetLength() == 0)
    {
        LC_ERROR("Can't init resident breakable without a valid mesh");
        m_bInit = true; // an inert resident: nothing to collide, no body, no pieces
        return;
    }
    // The m_auUnused array is read in spite of its name: slot 1 is the creation tag, and slot 0
    // sets the report bits of the breaker primitive and the report flags of the pieces.
    m_iCreationTag = static_cast<int32_t>(rDatas.m_auUnused[1]);
    m_eBreakableState = E_BREAKABLE_STATE_INTACT;
    m_uBreaker = rDatas.uBreakerPrimitive;
    m_fPiecesSoftERP = rDatas.m_fPiecesSoftERP;
    m_fPiecesSoftCFM = rDatas.m_fPiecesSoftCFM;
    m_fAirFriction = rDatas.m_fAirFriction;
    m_fPiecesAirFriction = rDatas.m_fPiecesAirFriction;
    m_bPhysicEnabledAtStart = rDatas.m_bEnablePhysicAtStart;
    // -1 means that no soft contact period is running; Break starts one by writing 0.
    m_iSoftCounter = -1;
    m_uSound = 0;
    m_eInitialOwner = m_eOwner = static_cast<int32_t>(rDatas.m_uOwner);
    m_bVisible = true;
    m_bDynamic = !rDatas.m_bIntactStatic;
    const lcStringAlloc sStem = StemOf(pMesh);
    sCollisionObjectSettings sNone;
    // The mesh comes before the rest: the inertia below is measured on its bounds, and AddPiece
    // looks up its dummies and fits the pieces from the same file.
    m_pMeshAtomic = NewAtomic(false, false);
    m_pMeshAtomic->CreateMesh(sNone, pMesh, sStem.GetText(), true, true, nullptr, 0, true, false,
                              FLT_MAX);
    sPhysicObjectSettings sPhysic;
    if (m_bDynamic)
    {
        // The gravity centre is brought from the resident's frame into that of primitive 0, which
        // carries the body. With primitive 0 placed at (0, 0, 1) and no rotation, a centre of (0,
        // 0, 1.5) becomes (0, 0, 0.5). Pushes use the converted point too.
        lgMatrix mInverse;
        rDatas.m_amPrimitivePlacements[0].Invert(mInverse);
        m_vGravityCenter = mInverse.TransformCoord(rDatas.m_vGravityCenter);
        sPhysic.m_fCenterOffset = m_vGravityCenter;
        sPhysic.m_fMass = rDatas.m_fMass;
        sPhysic.m_eAutoDisableMode = 1;
        sPhysic.m_bWakeOnForce = true;
        P3d c, d;
        float r = 0.0f;
        // Only the type of primitive 0 chooses the formula, while the size comes from the mesh's
        // bounds. Types other than the sphere, the capsule included, take the inertia of a box.
        if (rDatas.m_aePrimitiveTypes[0] == E_PRIMITIVES::E_PRIMITIVE_SPHERE)
        {
            m_pEngines->GetCollision()->GetBoundingSphere(m_pMeshAtomic->GetObjectID(), c, r);
            sPhysic.m_mInertia = cEngineODEPhysics::GetSphereInertia(rDatas.m_fMass, r);
        }
        else
        {
            m_pEngines->GetCollision()->GetBoundingBox(m_pMeshAtomic->GetObjectID(), c, d);
            sPhysic.m_mInertia = cEngineODEPhysics::GetBoxInertia(d, rDatas.m_fMass);
        }
    }
    AddBodyPrimitives(rDatas, sPhysic);
    uint32_t uPieces = rDatas.m_uNumberOfPieces;
    if (uPieces > k_MAX_PIECES)
    {
        LC_ERROR("%s: %u pieces, a breakable keeps %u", pMesh, uPieces, k_MAX_PIECES);
        uPieces = k_MAX_PIECES;
    }
    // Pieces count from 1 because the number is part of the names looked up in the mesh file: for
    // vase.ldo, piece 1 is vase1 at Dummy1. It is stored at index 0 of m_asPieces.
    for (uint32_t k = 1; k <= uPieces; ++k)
    {
        AddPiece(rDatas, sStem, k);
    }
    // Index 0 exists here even when its shape was refused, since AddBodyPrimitives does not skip
    // slot 0. The inverse of its placement turns the body's matrix back into the resident's in
    // UpdateFromBodies.
    m_apBodyAtomics[0]->m_mRelativePosition.Invert(m_mPhysicToResident);
    m_bFollowed = rDatas.m_bReplayObject;
    if (m_bFollowed)
    {
        m_pWorldControllers->AddObjectToFollow(m_pMeshAtomic->GetObjectID());
    }
    Place(rComDatas.mPosition);
    // Without a sound file m_uSound stays 0, which Break takes as no sound. Otherwise the sound is
    // made now and left inactive until Break activates it.
    if (rDatas.m_sSoundFile.GetLength() != 0)
    {
        AddSound(rDatas.m_sSoundFile.GetText(), rDatas.m_vSoundPosition, 0, 0, 1, m_uSound, false,
                 0);
        ActivateSound(m_uSound, false, false);
        UpdateSoundPositions(P3d(0, 0, 0));
    }
    m_bInit = true;
}

bool cResidentBreakable::BuildBodyPrimitive(cAtomicObject* pAtomic,
                                            const sCollisionObjectSettings& rSettings,
                                            int32_t eKind, const P3d& rLengths,
                                            const lgMatrix& rMatrix)
{
    const P3d c = rMatrix.GetPosition();
    switch (eKind)
    {
    case E_PRIMITIVES::E_PRIMITIVE_SPHERE:
        // The radius is half the norm of the three lengths, not half of one side: lengths of (2,
        // 2, 1) have a norm of 3 and give a radius of 1.5.
        pAtomic->CreateCollisionSphere(rSettings, c, 0.5f * lcMaths::fNorme(rLengths));
        break;
    case E_PRIMITIVES::E_PRIMITIVE_BOX:
        pAtomic->CreateCollisionBox(rSettings, c, rLengths);
        break;
    case E_PRIMITIVES::E_PRIMITIVE_CAPSULE:
        // The capsule runs along z and takes the larger of x and y as its diameter: lengths of
        // (0.4, 0.6, 1) give a radius of 0.3 and a length of 1.
        pAtomic->CreateCollisionCapsule(rSettings, c, 0.5f * std::max(rLengths.x, rLengths.y),
                                        rLengths.z);
        break;
    default:
        // The atomic stays without a shape and its relative position is not written; the false
        // result keeps AddBodyPrimitives from giving it a body or binding it to one.
        LC_ERROR("Unmanaged primitive");
        return false;
    }
    pAtomic->m_mRelativePosition = rMatrix;
    pAtomic->m_mRelativePosition.SetChanged(true);
    return true;
}

void cResidentBreakable::AddBodyPrimitives(const sBreakableDatas& rDatas,
                                           const sPhysicObjectSettings& rPhysic)
{
    for (uint32_t i = 0; i < k_BOBJECT_MAX_COL_PRIMITIVES; ++i)
    {
        // Empty slots are passed over except slot 0, whose atomic must exist because FirstBodyID
        // and Init read index 0. The breaker has to be a filled slot, which the check inside
        // demands.
        if (i > 0 && rDatas.m_aePrimitiveTypes[i] == E_PRIMITIVES::E_PRIMITIVE_NONE)
        {
            LC_ASSERT_AS(rDatas.uBreakerPrimitive != i, "sDatas.uBreakerPrimitive != i");
            continue;
        }
        sCollisionObjectSettings s;
        s.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_SOLID;
        s.m_uCategoryBits = i == 0 ? 0x10000004u : 4u;
        s.m_uCollideBits = 7;
        s.m_fFriction = rDatas.m_fFriction;
        s.m_fBounce = rDatas.m_fBounce;
        s.m_fSecondBounce = rDatas.m_fVerticalBounce;
        // Only the breaker primitive is given report flags and bits here; the others keep the
        // defaults of the settings. A non-zero slot 0 of m_auUnused widens the bits from 3 (1 + 2)
        // to 7 (1 + 2 + 4).
        if (m_uBreaker == i)
        {
            s.m_uReportFlags = 2;
            s.m_uReportBits = rDatas.m_auUnused[0] != 0 ? 7u : 3u;
        }
        cAtomicObject* pAtomic = LC_NEW(cAtomicObject)();
        pAtomic->Init(m_pEngines, m_uResidentID, false, false);
        const bool bShape =
            BuildBodyPrimitive(pAtomic, s, rDatas.m_aePrimitiveTypes[i],
                               rDatas.m_avPrimitiveLengths[i], rDatas.m_amPrimitivePlacements[i]);
        if (i == 0 && !bShape)
        {
            m_bDynamic = false; // no shape to carry the body
        }
        // Primitive 0 owns the single rigid body of the whole. Its own id is used because it joins
        // m_apBodyAtomics only at the end of this pass, so FirstBodyID would still give 0.
        if (bShape && m_bDynamic && i == 0)
        {
            m_pEngines->GetPhysics()->AddPhysicObject(pAtomic->GetObjectID(), rPhysic);
            m_pEngines->SetPhysicObjectAutoDisableThresholds(pAtomic->GetObjectID(), 0.1f, 0.5f,
                                                             0.1f);
            m_pEngines->SetPhysicObjectEnabled(pAtomic->GetObjectID(), m_bPhysicEnabledAtStart);
        }
        else if (bShape && m_bDynamic)
        {
            // By now primitive 0 is in the array, so FirstBodyID names the body. Binding makes
            // this shape move with it instead of getting a body of its own.
            m_pEngines->BindCollisionObjectToPhysicObject(pAtomic->GetObjectID(), FirstBodyID());
        }
        AddAtomic(pAtomic);
        m_apBodyAtomics.Add(pAtomic);
    }
}

// Builds one piece as two atomics: a mesh named after the stem and number, placed at its dummy,
// and a body whose shape is fitted to that mesh. Both get placements relative to the resident, and
// the piece waits disabled until Break.
void cResidentBreakable::AddPiece(const sBreakableDatas& rDatas, const lcStringAlloc& rStem,
                                  uint32_t uNumber)
{
    lcStringAlloc sPiece;
    sPiece.Format("%s%u", rStem.GetText(), uNumber);
    lcStringAlloc sDummy;
    sDummy.Format("Dummy%u", uNumber);
    lgMatrix mDummy;
    const int32_t iPart =
        m_pEngines->GetGraphObjectAtomicIndex(m_pMeshAtomic->GetObjectID(), sDummy.GetText());
    if (iPart >= 0)
    {
        m_pEngines->GetGraphObjectAtomicMatrix(m_pMeshAtomic->GetObjectID(), iPart, mDummy);
    }
    else
    {
        // A missing dummy is only traced: the piece is still built, with mDummy as it was
        // constructed, so that piece numbers and indices keep matching.
        LC_TRACE("Dummy %s not found on breakable mesh %s", sDummy.GetText(),
                 rDatas.m_sFileName.GetText());
    }
    sCollisionObjectSettings sNone;
    cAtomicObject* pMesh = NewAtomic(false, false);
    pMesh->CreateMesh(sNone, rDatas.m_sFileName.GetText(), sPiece.GetText(), true, true, nullptr, 0,
                      false, false, FLT_MAX);
    pMesh->m_mRelativePosition = mDummy;
    pMesh->m_mRelativePosition.SetChanged(true);
    cAtomicObject* pBody = LC_NEW(cAtomicObject)();
    pBody->Init(m_pEngines, m_uResidentID, false, false);
    sPhysicObjectSettings sPhysic;
    sPhysic.m_fMass = rDatas.m_fPiecesMass;
    sPhysic.m_eAutoDisableMode = 1;
    sCollisionObjectSettings s;
    s.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_SOLID;
    // Ground pieces leave the 4 out of their collide bits (3 = 1 + 2) and ask for no report bits;
    // other pieces use 7 = 1 + 2 + 4 and report on 4.
    s.m_uCategoryBits = rDatas.m_bPiecesGround ? 2u : 4u;
    s.m_uCollideBits = rDatas.m_bPiecesGround ? 3u : 7u;
    s.m_uReportBits = rDatas.m_bPiecesGround ? 0u : 4u;
    s.m_fBounce = rDatas.m_fPiecesBounce;
    s.m_fSecondBounce = rDatas.m_fPiecesVerticalBounce;
    s.m_fFriction = rDatas.m_fPiecesFriction;
    s.m_uReportFlags = rDatas.m_auUnused[0];
    s.m_fSoftERP = rDatas.m_fPiecesSoftERP;
    s.m_fSoftCFM = rDatas.m_fPiecesSoftCFM;
    const bool bShape =
        FitBodyPrimitive(pBody, s, pMesh->GetObjectID(), rDatas.m_ePiecesPrimitiveType, 1.0f, 1.0f,
                         sPhysic, true, false, "Unsupported piece primitive");
    // Taken before the dummy is multiplied in, while the relative position is still the fit alone,
    // the shape within its mesh. Only the rotation is kept, so UpdateFromBodies turns the mesh
    // back by the fit but puts it exactly at the body's position.
    lgMatrix mShapeToMesh;
    pBody->m_mRelativePosition.Invert(mShapeToMesh);
    mShapeToMesh.SetPosition(P3d(0, 0, 0));
    if (bShape)
    {
        m_pEngines->GetPhysics()->AddPhysicObject(pBody->GetObjectID(), sPhysic);
        m_pEngines->SetPhysicObjectAutoDisableThresholds(pBody->GetObjectID(), 0.1f, 0.5f, 0.1f);
    }
    // The left factor applies first: shape in mesh, then mesh in resident. The product is also
    // stored below as the rest placement that Reset restores, so it must be final before the
    // record is made.
    pBody->m_mRelativePosition = pBody->m_mRelativePosition * mDummy;
    pBody->m_mRelativePosition.SetChanged(true);
    // The piece has a body and a collision object from creation on, but takes no part in the
    // simulation while the whole is intact.
    if (bShape)
    {
        m_pEngines->SetPhysicObjectEnabled(pBody->GetObjectID(), false);
        m_pEngines->GetCollision()->EnableObject(pBody->GetObjectID(), false);
    }
    AddAtomic(pBody);
    sBreakablePiece sRecord = {pMesh, pBody, pBody->m_mRelativePosition, mShapeToMesh,
                               static_cast<int32_t>(rDatas.m_uOwner)};
    m_asPieces.Add(sRecord);
}

uint32_t cResidentBreakable::FirstBodyID() const
{
    // An inert resident has no primitives and answers 0, as GetMainObjectID then does.
    return m_apBodyAtomics.GetSize() != 0 ? m_apBodyAtomics[0]->GetObjectID() : 0;
}

uint32_t cResidentBreakable::GetPieceBodyID(uint32_t uPiece) const
{
    // The caller must keep uPiece below the number of pieces built, which Init caps at
    // k_MAX_PIECES.
    return m_asPieces[uPiece].m_pPhysicAtomic->GetObjectID();
}

uint32_t cResidentBreakable::GetBreakerObjectID() const
{
    // An index past the primitives built falls back on primitive 0, and with none built the result
    // is 0.
    return m_uBreaker < m_apBodyAtomics.GetSize() ? m_apBodyAtomics[m_uBreaker]->GetObjectID()
                                                  : FirstBodyID();
}

uint32_t cResidentBreakable::GetMainObjectID() const
{
    return FirstBodyID();
}

void cResidentBreakable::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    if (m_bInit)
    {
        m_bInit = false;
        // Everything here finds its object through the id of an atomic, so it has to run before
        // the base class's Close at the end.
        if (m_bFollowed)
        {
            m_pWorldControllers->RemoveObjectToFollow(m_pMeshAtomic->GetObjectID());
        }
        cEngineODEPhysics* pPhysics = m_pEngines->GetPhysics();
        if (m_bDynamic && pPhysics->HasPhysicObject(FirstBodyID()))
        {
            pPhysics->RemovePhysicObject(FirstBodyID());
        }
        for (uint32_t i = 0; i < m_asPieces.GetSize(); ++i)
        {
            const uint32_t uID = m_asPieces[i].m_pPhysicAtomic->GetObjectID();
            // A piece whose shape was refused never got a body, so there may be nothing to remove.
            if (pPhysics->HasPhysicObject(uID))
            {
                pPhysics->RemovePhysicObject(uID);
            }
        }
    }
    m_apBodyAtomics.RemoveAll();
    m_asPieces.RemoveAll();
    cResidentObject::Close();
}

void cResidentBreakable::GetPhysicState(sPhysicObjectState* pStates)
{
    // Intact, one state goes to slot 0, or none when the object is static; otherwise slot i
    // belongs to piece i, so the caller needs room for all the pieces. BREAK already counts as
    // pieces, although Break has not run yet.
    if (m_eBreakableState == E_BREAKABLE_STATE_INTACT)
    {
        if (m_bDynamic)
        {
            m_pEngines->GetPhysics()->GetPhysicObjectState(FirstBodyID(), pStates[0]);
        }
        return;
    }
    for (uint32_t i = 0; i < m_asPieces.GetSize(); ++i)
    {
        m_pEngines->GetPhysics()->GetPhysicObjectState(m_asPieces[i].m_pPhysicAtomic->GetObjectID(),
                                                       pStates[i]);
    }
}

bool cResidentBreakable::IsPhysicEnabled() const
{
    if (m_eBreakableState == E_BREAKABLE_STATE_INTACT)
    {
        // A static whole has no body and so counts as disabled; once broken, a single enabled
        // piece is enough for true.
        return m_bDynamic && IsBodyEnabled(FirstBodyID());
    }
    for (uint32_t i = 0; i < m_asPieces.GetSize(); ++i)
    {
        if (IsBodyEnabled(m_asPieces[i].m_pPhysicAtomic->GetObjectID()))
        {
            return true;
        }
    }
    return false;
}

void cResidentBreakable::SetPhysicState(const sStampedFrame& rFrame)
{
    // Reads slots as GetPhysicState fills them, by the state at the time of applying. A frame
    // queued for the whole would put its slot 0 on piece 0 if it outlived the change of state,
    // which is why the break clears the queue.
    if (m_eBreakableState == E_BREAKABLE_STATE_INTACT)
    {
        if (m_bDynamic)
        {
            m_pEngines->SetPhysicObjectState(FirstBodyID(), rFrame.m_asStates[0]);
        }
        return;
    }
    for (uint32_t i = 0; i < m_asPieces.GetSize(); ++i)
    {
        m_pEngines->SetPhysicObjectState(m_asPieces[i].m_pPhysicAtomic->GetObjectID(),
                                         rFrame.m_asStates[i]);
    }
}

void cResidentBreakable::ApplyAirFriction()
{
    // The enabled test picks the bodies without looking at the state: pieces stay disabled until
    // Break, which disables the whole body in turn.
    if (m_bDynamic && IsBodyEnabled(FirstBodyID()))
    {
        DampRotation(FirstBodyID(), m_fAirFriction);
    }
    for (uint32_t i = 0; i < m_asPieces.GetSize(); ++i)
    {
        const uint32_t uID = m_asPieces[i].m_pPhysicAtomic->GetObjectID();
        if (IsBodyEnabled(uID))
        {
            DampRotation(uID, m_fPiecesAirFriction);
        }
    }
}

void cResidentBreakable::UpdateFromBodies()
{
    if (m_eBreakableState == E_BREAKABLE_STATE_INTACT)
    {
        if (m_bDynamic)
        {
            lgMatrix mBody;
            m_pEngines->GetCollision()->GetObjectMatrix(FirstBodyID(), mBody);
            // Takes the body's matrix back to the resident's origin. With primitive 0 placed at
            // (0, 0, 1) and no rotation, a body at (5, 0, 3) puts the resident at (5, 0, 2).
            m_mMatrix = m_mPhysicToResident * mBody;
        }
    }
    else
    {
        // From the break on, m_mMatrix stands still and the pieces move relative to it. For a
        // resident at (5, 0, 2) without rotation, a piece body at (6, 0, 2) gets the relative
        // position (1, 0, 0).
        lgMatrix mInverse;
        m_mMatrix.Invert(mInverse);
        for (uint32_t i = 0; i < m_asPieces.GetSize(); ++i)
        {
            const sBreakablePiece& r = m_asPieces[i];
            lgMatrix mBody;
            m_pEngines->GetCollision()->GetObjectMatrix(r.m_pPhysicAtomic->GetObjectID(), mBody);
            r.m_pPhysicAtomic->m_mRelativePosition = mBody * mInverse;
            r.m_pPhysicAtomic->m_mRelativePosition.SetChanged(true);
            r.m_pMeshAtomic->m_mRelativePosition =
                r.m_mShapeToMesh * r.m_pPhysicAtomic->m_mRelativePosition;
            r.m_pMeshAtomic->m_mRelativePosition.SetChanged(true);
        }
    }
    m_mMatrix.SetChanged(true);
    UpdateCollisionMatrix(0);
    UpdateSoundPositions(P3d(0, 0, 0));
    // The pre-step order put the simulation matrix into m_mDisplay for the length of the step; the
    // saved one comes back here. A physics step without a pre-step of its own would bring back an
    // older display matrix.
    m_mDisplay = m_mSavedDisplayMatrix;
    m_mDisplay.SetChanged(true);
    UpdateAtomicMatrix(0);
    // The break waits until this step's matrices are written, so the pieces' meshes already sit on
    // their bodies when Break shows them. The soft counter starts counting with the next step.
    if (m_eBreakableState == E_BREAKABLE_STATE_BREAK)
    {
        Break();
    }
    else if (m_eBreakableState == E_BREAKABLE_STATE_BROKEN && m_iSoftCounter >= 0)
    {
        ++m_iSoftCounter;
        // The soft period lasts 0.2 in the units of the loop delay, turned into steps. A delay of
        // 0.015625 gives a limit of 12.8, so the 13th step after the break ends it.
        if (static_cast<double>(m_iSoftCounter) >=
            static_cast<double>(0.2f) / m_pEngines->GetDataBank()->GetLoopDelaySim())
        {
            EndSoftContacts();
        }
    }
}

void cResidentBreakable::SetPieceSoftness(const sBreakablePiece& rPiece, float fERP, float fCFM)
{
    cEngineODECollision* pCollision = m_pEngines->GetCollision();
    const uint32_t uID = rPiece.m_pPhysicAtomic->GetObjectID();
    if (!pCollision->HasObject(uID))
    {
        return;
    }
    // The settings are read, changed and written back whole, so friction, bounce and the category
    // bits survive.
    sCollisionObjectSettings s = pCollision->GetCollisionObjectSettings(uID);
    s.m_fSoftERP = fERP;
    s.m_fSoftCFM = fCFM;
    pCollision->SetObjectSettings(uID, s);
}

void cResidentBreakable::EndSoftContacts()
{
    for (uint32_t i = 0; i < m_asPieces.GetSize(); ++i)
    {
        // Overwrites the soft values the pieces were created with; Reset writes them back for the
        // next break.
        SetPieceSoftness(m_asPieces[i], -FLT_MAX, -FLT_MAX);
    }
    m_iSoftCounter = -1;
}

void cResidentBreakable::Break()
{
    LC_ASSERT(m_eBreakableState == E_BREAKABLE_STATE_BREAK, "Object already broken");
    if (m_eBreakableState != E_BREAKABLE_STATE_BREAK)
    {
        return;
    }
    cEngineODEPhysics* pPhysics = m_pEngines->GetPhysics();
    m_pEngines->SetGraphObjectVisible(m_pMeshAtomic->GetObjectID(), false);
    if (m_bDynamic)
    {
        m_pEngines->SetPhysicObjectEnabled(FirstBodyID(), false);
        pPhysics->SetAutoDisable(FirstBodyID(), 0, false, false);
    }
    // The pieces start at their dummies on this mesh, so the shapes of the whole must be off when
    // the pieces go live, or the two would meet in the next collision pass.
    for (uint32_t i = 0; i < m_apBodyAtomics.GetSize(); ++i)
    {
        m_pEngines->GetCollision()->EnableObject(m_apBodyAtomics[i]->GetObjectID(), false);
    }
    for (uint32_t i = 0; i < m_asPieces.GetSize(); ++i)
    {
        const sBreakablePiece& r = m_asPieces[i];
        const uint32_t uID = r.m_pPhysicAtomic->GetObjectID();
        m_pEngines->SetGraphObjectVisible(r.m_pMeshAtomic->GetObjectID(), true);
        // A piece without a body is shown all the same but has nothing to enable.
        if (pPhysics->HasPhysicObject(uID))
        {
            m_pEngines->SetPhysicObjectEnabled(uID, true);
            pPhysics->SetAutoDisable(uID, 0, true, true);
            m_pEngines->GetCollision()->EnableObject(uID, true);
        }
    }
    if (m_uSound != 0)
    {
        ActivateSound(m_uSound, true, false);
        UpdateSoundPositions(P3d(0, 0, 0));
    }
    m_iSoftCounter = 0;
    m_eBreakableState = E_BREAKABLE_STATE_BROKEN;
    // Frames that came in between the order and this step are dropped too, so the pieces start
    // from their own placement.
    ClearStampedFrames();
}

void cResidentBreakable::Reset()
{
    cEngineODEPhysics* pPhysics = m_pEngines->GetPhysics();
    // Only a finished break needs the whole rebuilt. In the other states Break has switched
    // nothing, so stopping the body and restoring its starting switch is enough.
    if (m_eBreakableState == E_BREAKABLE_STATE_BROKEN)
    {
        for (uint32_t i = 0; i < m_asPieces.GetSize(); ++i)
        {
            const sBreakablePiece& r = m_asPieces[i];
            const uint32_t uID = r.m_pPhysicAtomic->GetObjectID();
            m_pEngines->SetGraphObjectVisible(r.m_pMeshAtomic->GetObjectID(), false);
            if (pPhysics->HasPhysicObject(uID))
            {
                m_pEngines->SetPhysicObjectEnabled(uID, false);
                pPhysics->SetAutoDisable(uID, 0, false, false);
                // Clears the motion left from this break, which the piece would otherwise carry
                // into the next one.
                pPhysics->StopObject(uID);
                m_pEngines->GetCollision()->EnableObject(uID, false);
            }
            // The mesh atomic needs no such step: UpdateFromBodies works out its placement from
            // the body in the step that breaks, before the piece is shown again.
            r.m_pPhysicAtomic->m_mRelativePosition = r.m_mRest;
            r.m_pPhysicAtomic->m_mRelativePosition.SetChanged(true);
            SetPieceSoftness(r, m_fPiecesSoftERP, m_fPiecesSoftCFM);
        }
        m_iSoftCounter = -1;
        m_pEngines->SetGraphObjectVisible(m_pMeshAtomic->GetObjectID(), true);
        if (m_bDynamic)
        {
            pPhysics->StopObject(FirstBodyID());
            m_pEngines->SetPhysicObjectEnabled(FirstBodyID(), m_bPhysicEnabledAtStart);
            pPhysics->SetAutoDisable(FirstBodyID(), 0, true, true);
        }
        // The whole comes back at m_mMatrix, which did not move while it was broken. To reset it
        // elsewhere the new matrix must be set first, as sOrderSetMatrix does.
        EnableCollisions(true);
        m_mMatrix.SetChanged(true);
        m_mDisplay.SetChanged(true);
        UpdateCollisionMatrix(0);
        UpdateAtomicMatrix(0);
    }
    else if (m_bDynamic)
    {
        pPhysics->StopObject(FirstBodyID());
        m_pEngines->SetPhysicObjectEnabled(FirstBodyID(), m_bPhysicEnabledAtStart);
    }
    m_eOwner = m_eInitialOwner;
    for (uint32_t i = 0; i < m_asPieces.GetSize(); ++i)
    {
        m_asPieces[i].m_eOwner = m_eInitialOwner;
    }
    // This also cancels a break that was ordered but not yet carried out.
    m_eBreakableState = E_BREAKABLE_STATE_INTACT;
}

void cResidentBreakable::EnableCollisions(bool bEnabled)
{
    // Covers the primitives of the whole only; pieces are switched one by one through
    // EnablePieceCollision.
    for (uint32_t i = 0; i < m_apBodyAtomics.GetSize(); ++i)
    {
        m_pEngines->GetCollision()->EnableObject(m_apBodyAtomics[i]->GetObjectID(), bEnabled);
    }
}

void cResidentBreakable::ShowOrHide(bool bVisible)
{
    m_bVisible = bVisible;
    // Hiding also takes the current form out of physics and collision, so a hidden object can't be
    // hit. The other form is left alone.
    if (m_eBreakableState == E_BREAKABLE_STATE_INTACT)
    {
        m_pEngines->SetGraphObjectVisible(m_pMeshAtomic->GetObjectID(), bVisible);
        if (m_bDynamic)
        {
            m_pEngines->SetPhysicObjectEnabled(FirstBodyID(), bVisible);
        }
        EnableCollisions(bVisible);
        return;
    }
    for (uint32_t i = 0; i < m_asPieces.GetSize(); ++i)
    {
        const uint32_t uID = m_asPieces[i].m_pPhysicAtomic->GetObjectID();
        m_pEngines->SetGraphObjectVisible(m_asPieces[i].m_pMeshAtomic->GetObjectID(), bVisible);
        EnablePieceBody(m_pEngines, uID, bVisible);
        EnablePieceCollision(m_pEngines, uID, bVisible);
    }
}

void cResidentBreakable::ProcessOrder(const sOrder* pOrder)
{
    LC_ASSERT(m_bInit);
    if (m_pMeshAtomic == nullptr)
    {
        return; // built without a mesh: nothing to show, move or break
    }
    uint8_t uByte = 0;
    P3d vForce;
    lgMatrix m;
    switch (pOrder->GetType())
    {
    case sOrderResidentPreStep::k_TYPE:
        m_mSavedDisplayMatrix = m_mDisplay;
        m_mDisplay = m_mMatrix;
        UpdateAtomicMatrix(0);
        break;
    case sOrderResidentPrePhysics::k_TYPE:
        ApplyAirFriction();
        break;
    case sOrderPhysicsStep::k_TYPE:
        // Received states go into the bodies first, so that the matrices read from them just after
        // belong to the same step.
        UpdateFromStampedFrames();
        UpdateFromBodies();
        break;
    case sOrderPush::k_TYPE:
        if (const sOrderPush* pPush = OrderAs<sOrderPush>(pOrder); pPush != nullptr && m_bDynamic)
        {
            std::memcpy(static_cast<void*>(&vForce), pPush->m_afForce, sizeof(vForce));
            m_pEngines->GetPhysics()->AddForceAtRelPos(FirstBodyID(), vForce, m_vGravityCenter);
        }
        break;
    case sOrderPhysicsEnable::k_TYPE:
        if (const sOrderPhysicsEnable* pEnable = OrderAs<sOrderPhysicsEnable>(pOrder))
        {
            uByte = pEnable->m_uEnabled;
            if (m_eBreakableState == E_BREAKABLE_STATE_INTACT)
            {
                if (m_bDynamic)
                    m_pEngines->SetPhysicObjectEnabled(FirstBodyID(), uByte != 0);
            }
            else
            {
                for (uint32_t i = 0; i < m_asPieces.GetSize(); ++i)
                    EnablePieceBody(m_pEngines, m_asPieces[i].m_pPhysicAtomic->GetObjectID(),
                                    uByte != 0);
            }
        }
        break;
    case sOrderTriggerEnable::k_TYPE:
        if (const sOrderTriggerEnable* pSwitch = OrderAs<sOrderTriggerEnable>(pOrder))
        {
            uByte = pSwitch->m_uOn;
            if (m_eBreakableState == E_BREAKABLE_STATE_INTACT)
            {
                EnableCollisions(uByte != 0);
            }
            else
            {
                for (uint32_t i = 0; i < m_asPieces.GetSize(); ++i)
                    EnablePieceCollision(m_pEngines, m_asPieces[i].m_pPhysicAtomic->GetObjectID(),
                                         uByte != 0);
            }
        }
        break;
    case sOrder94::k_TYPE:
        if (const sOrder94* pShow = OrderAs<sOrder94>(pOrder))
        {
            ShowOrHide(pShow->m_uShown != 0);
        }
        break;
    case sOrderOwner::k_TYPE:
        // An order that is too short or names an owner out of range changes nothing. The pieces
        // follow the resident's owner until Reset returns all of them to the initial one.
        if (const sOrderOwner* pOwner = OrderAs<sOrderOwner>(pOrder);
            pOwner != nullptr && IsOwnerInRange(pOwner, k_OWNER_TEAM_NONE))
        {
            m_eOwner = pOwner->m_iOwner;
            for (uint32_t i = 0; i < m_asPieces.GetSize(); ++i)
                m_asPieces[i].m_eOwner = m_eOwner;
        }
        break;
    case sOrderBreak::k_TYPE:
        // A second break order finds the state no longer INTACT and does nothing. Frames queued so
        // far describe the whole and go before the state changes.
        if (m_eBreakableState == E_BREAKABLE_STATE_INTACT)
        {
            ClearStampedFrames();
            m_eBreakableState = E_BREAKABLE_STATE_BREAK;
        }
        break;
    case sOrderSetMatrix::k_TYPE:
        if (const sOrderSetMatrix* pSet = OrderAs<sOrderSetMatrix>(pOrder))
        {
            m = MatrixOf(pSet->m_aMatrix);
            uByte = pSet->m_uReset;
            m_mMatrix = m;
            m_mMatrix.SetChanged(true);
            // Without the reset flag m_mDisplay keeps its old placement; with it, the display
            // jumps along with the simulation.
            if (uByte != 0)
            {
                m_mDisplay = m;
                m_mDisplay.SetChanged(true);
            }
            UpdateCollisionMatrix(0);
            UpdateAtomicMatrix(0);
            UpdateSoundPositions(P3d(0, 0, 0));
            if (uByte != 0)
            {
                // Must follow the matrix updates above, since Reset rebuilds the whole at
                // m_mMatrix.
                Reset();
            }
            // States queued for the old placement would pull the bodies back there at the next
            // physics step.
            ClearStampedFrames();
        }
        break;
    case sOrderObjectState::k_TYPE:
        ProcessIntactState(pOrder);
        break;
    case sOrderObjectState4::k_TYPE:
        // Unlike sOrderObjectState, these two orders are queued without a test of state or sender
        // here.
        AddPackedBodyStates(pOrder, 16, 4);
        break;
    case sOrderObjectState5::k_TYPE:
        AddPackedBodyStates(pOrder, 16, 5);
        break;
    default:
        LC_TRACE("unmanaged order%d", static_cast<int32_t>(pOrder->GetType()));
        break;
    }
}

void cResidentBreakable::ProcessIntactState(const sOrder* pOrder)
{
    const sOrderObjectState* pState = OrderAs<sOrderObjectState>(pOrder);
    if (pState == nullptr)
    {
        return;
    }
    const int32_t iWorkstation = pState->m_iWorkstation;
    // Workstations are compared only in a network game; solo, the sender's number is not looked
    // at.
    if (m_pEngines->nGetNetStatus() != E_NET_STATUS_SOLO &&
        iWorkstation == m_pEngines->nGetMyWorkstationID())
    {
        return; // this workstation sent it
    }
    // A state of the whole that arrives after the break is dropped, because SetPhysicState would
    // give it to piece 0.
    if (m_eBreakableState == E_BREAKABLE_STATE_INTACT)
    {
        AddPackedBodyStates(pOrder, 8, 1);
    }
}
