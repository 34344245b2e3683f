/*
 * Extends a generic track part with an immaterial validation box and an optional looping sound.
 * Init lets the base build the part, then adds the box and brings the matrices up to date; orders
 * go straight to the base's generic handling. The box ID and the challenge value are only stored
 * here, for others to read.
 */
#include "cresidentcheckpoint.h"

#include "catomicobject.h"
#include "cengineodecollision.h"
#include "cengines.h"
#include "lcglobals.h"

cResidentCheckpoint::~cResidentCheckpoint()
{
    LC_ASSERT_AS(m_bInit == false, "m_bInit==false", "close before destroy");
}

void cResidentCheckpoint::Init(cWorldControllers* pWorldControllers, const lcStringAlloc& rName,
                               const char* pMeshFile, const char* pCollisionMeshFile,
                               const lgMatrix& rPlacement, const P3d& rBoxDown, const P3d& rBoxUp,
                               bool bTransparency, uint32_t uShadowStyle, bool bLightmapShadow,
                               bool bCollisionMeshReceiveFX, const char* pSoundFile,
                               const P3d& rSoundPosition, float fRoughness, bool bInverted,
                               bool bHidden, uint32_t uChallengeValue)
{
    if (m_bInit)
    {
        Close();
    }
    // The base must come first: the steps below use its main object and its matrix. The hidden
    // flag is passed on inverted.
    cResidentGenericTrackPart::Init(pWorldControllers, rName, pMeshFile, pCollisionMeshFile,
                                    rPlacement, bTransparency, uShadowStyle, bLightmapShadow,
                                    bCollisionMeshReceiveFX, fRoughness, bInverted, !bHidden,
                                    false);
    m_uChallengeValue = uChallengeValue;
    if (bHidden)
    {
        // A hidden checkpoint is expected to come without a collision mesh, since its main
        // object's collision is switched off just below.
        LC_ASSERT(pCollisionMeshFile == nullptr || pCollisionMeshFile[0] == 0,
                  "szCollisionMeshFile.GetLength() == 0");
        m_pEngines->GetCollision()->EnableObject(m_uMainObjectID, false);
    }
    sCollisionObjectSettings sBox;
    sBox.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_IMMATERIAL;
    sBox.m_uCategoryBits = 1u << 30;
    sBox.m_uCollideBits = 4;
    m_uValidationBoxID = AddBoxAtomic(sBox, rBoxDown, rBoxUp)->GetObjectID();
    // The base received the placement before the box existed. Flagging the matrix as changed and
    // running both updates now carries the placement to the box as well.
    m_mMatrix.SetChanged(true);
    UpdateCollisionMatrix(0);
    UpdateAtomicMatrix(0);
    // Cleared first, so that an ID from an earlier Init cannot linger when no new sound is set.
    m_uSound = 0;
    AddLoopingSound(pSoundFile, rSoundPosition, m_uSound);
    m_bInit = true;
}

void cResidentCheckpoint::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    // This class keeps its own flag beside the base's state; the destructor checks it, so it must
    // be cleared here before the base closes the rest.
    m_bInit = false;
    cResidentGenericTrackPart::Close();
}

void cResidentCheckpoint::ProcessOrder(const sOrder* pOrder)
{
    LC_ASSERT(m_bInit);
    // A checkpoint adds no orders of its own: what the base does not recognise is reported.
    if (!ProcessGenericOrder(pOrder))
    {
        ReportUnmanagedOrder(pOrder);
    }
}
