/*
 * Packs world-building data into fixed-size orders: an Init sets the type and size, then an ID
 * where the order has one, then the fields. Small writers turn vectors, matrices, strings and
 * flags into bytes at a given place. Larger ones apply them to a whole record at the offsets its
 * fields have in memory, so that part of the payload mirrors the record's layout. Some orders
 * carry such a mirrored record, while others spread the fields over members of their own. Text,
 * vectors and matrices are copied by value, so the source may change or go away once Init returns.
 */
#include "screationorders.h"

#include <cstring>

#include "lcglobals.h"
#include "lgcamerasettings.h"
#include "sdescriptordatas.h"

namespace
{
// Writers of the embedded records into a zero-filled payload: every byte they do not write
// (padding, text after the terminator) stays 0, so equal records give equal orders.
void PutBytes(uint8_t* pDest, const void* pSource, size_t uSize)
{
    // Block copy for the camera settings and the fog, which are not taken apart field by field.
    // The destination array must hold at least uSize bytes.
    memcpy(pDest, pSource, uSize);
}

// Takes whole arrays as well as single values: for an array field T is deduced as the array type,
// so sizeof(T) covers all its elements. Copying through memcpy means pDest needs no particular
// alignment.
template <typename T> void PutValue(uint8_t* pDest, const T& rValue)
{
    // Stops the build if a field gets a type that cannot be copied as raw bytes, such as one that
    // owns memory. Strings, vectors and matrices have writers of their own for that reason.
    static_assert(std::is_trivially_copyable_v<T>);
    memcpy(pDest, &rValue, sizeof(T));
}

// Writes exactly 12 bytes, going through a local array so that the result does not depend on how
// P3d lays out its members. The loops over vector arrays below step by the same 12.
void PutVector(uint8_t* pDest, const P3d& rValue)
{
    const float afValues[3] = {rValue.x, rValue.y, rValue.z};
    memcpy(pDest, afValues, sizeof(afValues));
}

// Takes 65 bytes: 64 of matrix data, then the changed flag as 0 or 1. Placements in an array lie
// 68 bytes apart, so bytes 65 to 67 of each are left untouched.
void PutMatrix(uint8_t* pDest, const lgMatrix& rMatrix)
{
    memcpy(pDest, rMatrix.GetData(), 64);
    pDest[64] = rMatrix.IsChanged() ? 1 : 0;
}

// Length word, then the text with its terminator (two bytes when wide).
template <uint32_t N> void PutString(uint8_t* pDest, const lcStringFixed<N>& rText)
{
    // The top bit marks wide text and the lower bits hold the length in characters, not bytes.
    // Five narrow characters give 0x0005 and five wide ones 0x8005. The length must stay below
    // 0x8000 or it would run into the flag.
    uint16_t uWord = static_cast<uint16_t>(rText.GetLength() | (rText.IsWide() ? 0x8000u : 0u));
    PutValue(pDest, uWord);
    // The terminator is counted in: five characters take 6 bytes when narrow and 12 when wide.
    const uint32_t uBytes = rText.IsWide() ? 2 * (rText.GetLength() + 1) : rText.GetLength() + 1;
    // The text is capped at N bytes, so with the length word a field takes at most N + 2, which is
    // 128 for the usual N of 126. Bytes after the terminator are not copied, which keeps leftovers
    // of an earlier, longer text in the source out of the order.
    memcpy(pDest + 2, rText.GetText(), uBytes < N ? uBytes : N);
}

// Writes the part shared by many creations: placement, name and whether a position was given. The
// orders with an m_aComDatas member use it and then add their own data, so a new field in
// sComDatas has to be added here to reach them.
void PutComDatas(uint8_t* pDest, const sComDatas& rDatas)
{
    PutMatrix(pDest + offsetof(sComDatas, mPosition), rDatas.mPosition);
    PutString(pDest + offsetof(sComDatas, m_sFileName), rDatas.m_sFileName);
    pDest[offsetof(sComDatas, bPositionGiven)] = rDatas.bPositionGiven ? 1 : 0;
}

// Writes a clean 0 or 1 into a single byte. The flags that are members of an order are widened to
// 0 or 1 in the Init methods instead.
void PutBool(uint8_t* pDest, bool bValue)
{
    *pDest = bValue ? 1 : 0;
}

// Takes the offset and the value from the same field name, so the two cannot drift apart. It
// relies on the calling function naming its parameters pDest and r, and is undefined again after
// the last record writer.
#define LC_PUT(RECORD, FIELD, WRITER) WRITER(pDest + offsetof(RECORD, FIELD), r.FIELD)

// A field added to the record must get a line here, since nothing else copies it; until then its
// bytes in the payload keep what they held before. The same goes for the record writers below.
void PutDefaultObject(uint8_t* pDest, const sDefaultObjectDatas& r)
{
    LC_PUT(sDefaultObjectDatas, m_vSoundPosition, PutVector);
    LC_PUT(sDefaultObjectDatas, uShadowStyle, PutValue);
    LC_PUT(sDefaultObjectDatas, szMeshFile, PutString);
    LC_PUT(sDefaultObjectDatas, szCollisionMeshFile, PutString);
    LC_PUT(sDefaultObjectDatas, m_sSoundFile, PutString);
    PutValue(pDest + offsetof(sDefaultObjectDatas, eColType), r.eColType.Get());
    // The collision primitive is a record inside the record, so its fields need two offsets: that
    // of the primitive within the object, then that of the field within the primitive.
    uint8_t* pPrim = pDest + offsetof(sDefaultObjectDatas, m_sColPrimDatas);
    PutValue(pPrim + offsetof(sColPrimDatas, eType), r.m_sColPrimDatas.eType.Get());
    PutVector(pPrim + offsetof(sColPrimDatas, m_vRelPosition), r.m_sColPrimDatas.m_vRelPosition);
    PutVector(pPrim + offsetof(sColPrimDatas, m_vLengths), r.m_sColPrimDatas.m_vLengths);
    PutValue(pPrim + offsetof(sColPrimDatas, m_fRadius), r.m_sColPrimDatas.m_fRadius);
    LC_PUT(sDefaultObjectDatas, m_fRoughness, PutValue);
    LC_PUT(sDefaultObjectDatas, m_fVisibleDist, PutValue);
    LC_PUT(sDefaultObjectDatas, m_bAnimate, PutBool);
    LC_PUT(sDefaultObjectDatas, m_bMayHaveTransparency, PutBool);
    LC_PUT(sDefaultObjectDatas, bReceiveFX, PutBool);
    LC_PUT(sDefaultObjectDatas, m_bDontCastShadowOnLightMap, PutBool);
    LC_PUT(sDefaultObjectDatas, m_bDontCollideGroundBody, PutBool);
    LC_PUT(sDefaultObjectDatas, m_bAllowDynamicLighting, PutBool);
    LC_PUT(sDefaultObjectDatas, m_bSeventhFlag, PutBool);
}

// The two enum fields go through Get() so that the plain number is stored. The joint types and
// stops are handed to PutValue as whole fields, while the vectors have to be written one at a
// time.
void PutJointPrimitive(uint8_t* pDest, const sJointPrimitiveDatas& r)
{
    PutValue(pDest + offsetof(sJointPrimitiveDatas, m_eCollisionType), r.m_eCollisionType.Get());
    PutValue(pDest + offsetof(sJointPrimitiveDatas, m_ePrimitiveType), r.m_ePrimitiveType.Get());
    LC_PUT(sJointPrimitiveDatas, m_fPrimitiveScale, PutValue);
    LC_PUT(sJointPrimitiveDatas, m_sFileName, PutString);
    LC_PUT(sJointPrimitiveDatas, m_vGravityCenter, PutVector);
    LC_PUT(sJointPrimitiveDatas, m_fMass, PutValue);
    LC_PUT(sJointPrimitiveDatas, m_fBodyScale, PutValue);
    LC_PUT(sJointPrimitiveDatas, m_fBounce, PutValue);
    LC_PUT(sJointPrimitiveDatas, m_fVerticalBounce, PutValue);
    LC_PUT(sJointPrimitiveDatas, m_fFriction, PutValue);
    LC_PUT(sJointPrimitiveDatas, m_fAirFriction, PutValue);
    LC_PUT(sJointPrimitiveDatas, m_aiJointTypes, PutValue);
    // Anchors and axes are two parallel arrays of two vectors, 12 bytes per vector: the second
    // anchor lands 12 bytes after the first, and the second axis likewise in its own array.
    for (uint32_t u = 0; u < 2; ++u)
    {
        PutVector(pDest + offsetof(sJointPrimitiveDatas, m_avJointAnchors) + 12 * u,
                  r.m_avJointAnchors[u]);
        PutVector(pDest + offsetof(sJointPrimitiveDatas, m_avJointAxes) + 12 * u,
                  r.m_avJointAxes[u]);
    }
    LC_PUT(sJointPrimitiveDatas, m_afJointLowStops, PutValue);
    LC_PUT(sJointPrimitiveDatas, m_afJointHighStops, PutValue);
    LC_PUT(sJointPrimitiveDatas, m_iJointSoundEvent, PutValue);
    // Copied although the name calls it unused, so two records that differ only here still give
    // different orders.
    LC_PUT(sJointPrimitiveDatas, m_uUnused, PutValue);
    LC_PUT(sJointPrimitiveDatas, m_bReceiveFX, PutBool);
    LC_PUT(sJointPrimitiveDatas, m_bDontCollideGround, PutBool);
    LC_PUT(sJointPrimitiveDatas, m_bReceiveForce, PutBool);
    LC_PUT(sJointPrimitiveDatas, m_bEnablePhysicAtStart, PutBool);
}

// Holds two groups of physics values: those of the intact object first, then the m_fPieces fields
// for what it breaks into. They have near-identical names, so take care to edit the right group.
void PutBreakable(uint8_t* pDest, const sBreakableDatas& r)
{
    LC_PUT(sBreakableDatas, m_sFileName, PutString);
    LC_PUT(sBreakableDatas, m_bReplayObject, PutBool);
    LC_PUT(sBreakableDatas, m_sSoundFile, PutString);
    LC_PUT(sBreakableDatas, m_vSoundPosition, PutVector);
    LC_PUT(sBreakableDatas, m_uOwner, PutValue);
    LC_PUT(sBreakableDatas, m_bIntactStatic, PutBool);
    LC_PUT(sBreakableDatas, m_bEnablePhysicAtStart, PutBool);
    LC_PUT(sBreakableDatas, m_fMass, PutValue);
    LC_PUT(sBreakableDatas, m_vGravityCenter, PutVector);
    LC_PUT(sBreakableDatas, m_fBounce, PutValue);
    LC_PUT(sBreakableDatas, m_fVerticalBounce, PutValue);
    LC_PUT(sBreakableDatas, m_fFriction, PutValue);
    LC_PUT(sBreakableDatas, m_fAirFriction, PutValue);
    LC_PUT(sBreakableDatas, uBreakerPrimitive, PutValue);
    // Three parallel arrays, one entry per collision primitive, with steps of 4, 68 and 12 bytes.
    // For u = 2 the type goes to +8, the placement to +136 and the lengths to +24 in their arrays.
    // The steps must equal the element sizes in sBreakableDatas, or entries after the first would
    // land in the wrong place. All entries are written, whether or not the object uses them.
    for (uint32_t u = 0; u < k_BOBJECT_MAX_COL_PRIMITIVES; ++u)
    {
        PutValue(pDest + offsetof(sBreakableDatas, m_aePrimitiveTypes) + 4 * u,
                 r.m_aePrimitiveTypes[u].Get());
        PutMatrix(pDest + offsetof(sBreakableDatas, m_amPrimitivePlacements) + 68 * u,
                  r.m_amPrimitivePlacements[u]);
        PutVector(pDest + offsetof(sBreakableDatas, m_avPrimitiveLengths) + 12 * u,
                  r.m_avPrimitiveLengths[u]);
    }
    LC_PUT(sBreakableDatas, m_fPiecesMass, PutValue);
    LC_PUT(sBreakableDatas, m_fPiecesBounce, PutValue);
    LC_PUT(sBreakableDatas, m_fPiecesVerticalBounce, PutValue);
    LC_PUT(sBreakableDatas, m_fPiecesFriction, PutValue);
    LC_PUT(sBreakableDatas, m_fPiecesAirFriction, PutValue);
    LC_PUT(sBreakableDatas, m_fPiecesSoftERP, PutValue);
    LC_PUT(sBreakableDatas, m_fPiecesSoftCFM, PutValue);
    LC_PUT(sBreakableDatas, m_bPiecesGround, PutBool);
    LC_PUT(sBreakableDatas, m_uNumberOfPieces, PutValue);
    PutValue(pDest + offsetof(sBreakableDatas, m_ePiecesPrimitiveType),
             r.m_ePiecesPrimitiveType.Get());
    LC_PUT(sBreakableDatas, m_auUnused, PutValue);
}

// Besides the common name, which travels in sComDatas, this record brings its own mesh, collision
// mesh and sound names, each written with its own length word.
void PutWater(uint8_t* pDest, const sWaterDatas& r)
{
    LC_PUT(sWaterDatas, m_vSoundPosition, PutVector);
    LC_PUT(sWaterDatas, m_sFileName, PutString);
    LC_PUT(sWaterDatas, m_sCollisionMeshFile, PutString);
    LC_PUT(sWaterDatas, m_sSoundFile, PutString);
    PutValue(pDest + offsetof(sWaterDatas, m_eCollisionType), r.m_eCollisionType.Get());
    LC_PUT(sWaterDatas, m_fRoughness, PutValue);
    LC_PUT(sWaterDatas, m_fSoftCFM, PutValue);
    LC_PUT(sWaterDatas, m_fSoftERP, PutValue);
    LC_PUT(sWaterDatas, m_bFreeze, PutBool);
    LC_PUT(sWaterDatas, m_bAnimate, PutBool);
    LC_PUT(sWaterDatas, m_bMayHaveTransparency, PutBool);
    LC_PUT(sWaterDatas, m_bFourthFlag, PutBool);
}

void PutLight(uint8_t* pDest, const sLightSettings& r)
{
    LC_PUT(sLightSettings, m_fConeAngle, PutValue);
    LC_PUT(sLightSettings, m_fRadius, PutValue);
    LC_PUT(sLightSettings, m_vLengths, PutVector);
    LC_PUT(sLightSettings, m_uColor, PutValue);
    LC_PUT(sLightSettings, m_uSpecularColor, PutValue);
    // The shape and lighting method are stored as they lie in the record, without Get(), so their
    // own types must pass the trivially-copyable check in PutValue.
    LC_PUT(sLightSettings, m_eLightShape, PutValue);
    LC_PUT(sLightSettings, m_eLightingMethod, PutValue);
    LC_PUT(sLightSettings, m_bDontCastShadow, PutBool);
    LC_PUT(sLightSettings, m_bLightAnimate, PutBool);
    LC_PUT(sLightSettings, m_uUnused, PutValue);
    // The two strings are written by hand because PutString takes one string at a time; 128 is the
    // step from one to the next, a 2-byte length word plus 126 bytes of text.
    PutString(pDest + offsetof(sLightSettings, m_asUnused), r.m_asUnused[0]);
    PutString(pDest + offsetof(sLightSettings, m_asUnused) + 128, r.m_asUnused[1]);
}

// The box corners, force direction and sound position are written as they stand in the record;
// nothing is normalised or moved by the placement here.
void PutForceEmitter(uint8_t* pDest, const sForceEmitterDatas& r)
{
    LC_PUT(sForceEmitterDatas, m_vSpecialBoxDown, PutVector);
    LC_PUT(sForceEmitterDatas, m_vSpecialBoxUp, PutVector);
    LC_PUT(sForceEmitterDatas, m_uShadowStyle, PutValue);
    LC_PUT(sForceEmitterDatas, m_sFileName, PutString);
    LC_PUT(sForceEmitterDatas, m_sCollisionMeshFile, PutString);
    LC_PUT(sForceEmitterDatas, m_vForceDirection, PutVector);
    LC_PUT(sForceEmitterDatas, m_fForcePower, PutValue);
    PutValue(pDest + offsetof(sForceEmitterDatas, m_eCollisionType), r.m_eCollisionType.Get());
    LC_PUT(sForceEmitterDatas, m_fRoughness, PutValue);
    LC_PUT(sForceEmitterDatas, m_vSoundPosition, PutVector);
    LC_PUT(sForceEmitterDatas, m_sSoundFile, PutString);
    LC_PUT(sForceEmitterDatas, m_bMayHaveTransparency, PutBool);
    LC_PUT(sForceEmitterDatas, m_bAnimate, PutBool);
    LC_PUT(sForceEmitterDatas, m_bReceiveFX, PutBool);
}

#undef LC_PUT
} // namespace

void sOrderCameraCreate::Init(uint32_t uID, const lcStringFixed<126>& rDescriptor,
                              int32_t iScriptType, const lgMatrix& rPlacement,
                              const sAimerDatas& rAimer, const P3d& rBoxDown, const P3d& rBoxUp,
                              const lgCameraSettings& rCamera)
{
    // sizeof(*this) and k_TYPE are those of the class whose Init is running, which is why each
    // Init makes this call itself instead of leaving it to shared code.
    SetTypeAndSize(k_TYPE, sizeof(*this));
    m_uID = uID;
    PutString(m_aDescriptor, rDescriptor);
    // A constant, not taken from any argument. The primitive order sets a field of the same name
    // in the same way.
    m_uOne = 1;
    m_iScriptType = iScriptType;
    PutMatrix(m_aPlacement, rPlacement);
    // The aimer is spread over separate members rather than mirrored as one record, and the
    // detection box comes from the arguments. A new aimer field therefore needs both a member in
    // the order and a line here.
    m_fRadius = rAimer.m_fRadius;
    PutVector(m_aAimPoint, rAimer.m_vAimPoint);
    m_fStrength = rAimer.m_fStrength;
    PutVector(m_aDetectionBoxDown, rBoxDown);
    PutVector(m_aDetectionBoxUp, rBoxUp);
    m_fDistanceMin = rAimer.m_fDistanceMin;
    PutBytes(m_aCameraSettings, &rCamera, sizeof(lgCameraSettings));
    m_fMaxAimingDistance = rAimer.m_fMaxAimingDistance;
}

// Combines the common record with five floats copied singly, so only these values of
// sPovCameraDatas reach the order.
void sOrderPOVCameraCreate::Init(uint32_t uID, const sComDatas& rComDatas,
                                 const sPovCameraDatas& rDatas)
{
    SetTypeAndSize(k_TYPE, sizeof(*this));
    m_uID = uID;
    PutComDatas(m_aComDatas, rComDatas);
    m_fPOVIndex = rDatas.m_fPOVIndex;
    m_fAimDist = rDatas.m_fAimDist;
    m_fUpRange = rDatas.m_fUpRange;
    m_fAngleRange = rDatas.m_fAngleRange;
    m_fSpeed = rDatas.m_fSpeed;
}

void sOrderLightCreate::Init(uint32_t uID, const lgMatrix& rPlacement, const sLightSettings& rLight,
                             const lcStringFixed<126>& rDescriptor)
{
    SetTypeAndSize(k_TYPE, sizeof(*this));
    m_uID = uID;
    // Only two rows of the placement are kept: row 3, the translation, as the position and row 2,
    // the local z axis, as the direction. An unrotated light moved to (10, 0, 5) gives position
    // (10, 0, 5) and direction (0, 0, 1). Any turn around that axis is lost.
    PutVector(m_aPosition, rPlacement.GetRow(3));
    PutVector(m_aDirection, rPlacement.GetRow(2));
    PutLight(m_aLight, rLight);
    PutString(m_aDescriptor, rDescriptor);
}

// The name and placement travel in the common part and the rest in m_aDatas, which must be large
// enough for the furthest field that PutDefaultObject writes.
void sOrderDefaultObjectCreate::Init(uint32_t uID, const sComDatas& rComDatas,
                                     const sDefaultObjectDatas& rDatas)
{
    SetTypeAndSize(k_TYPE, sizeof(*this));
    m_uID = uID;
    PutComDatas(m_aComDatas, rComDatas);
    PutDefaultObject(m_aDatas, rDatas);
}

// Unlike the joint primitive and breakable orders, this one does not mirror its record:
// descriptor, name, placement and each physics value have members of their own.
void sOrderPrimitiveCreate::Init(uint32_t uID, const lcStringFixed<126>& rDescriptor,
                                 const lgMatrix& rPlacement, const sPhysicObjectDatas& rDatas)
{
    SetTypeAndSize(k_TYPE, sizeof(*this));
    m_uID = uID;
    PutString(m_aDescriptor, rDescriptor);
    PutString(m_aFileName, rDatas.m_sFileName);
    PutMatrix(m_aPlacement, rPlacement);
    m_uOne = 1;
    // The casts here only change the type to the order's signed one. For the owner below, an
    // unsigned 32-bit 0xFFFFFFFF would be stored as -1, the same bits.
    m_iShadowStyle = static_cast<int32_t>(rDatas.m_uShadowStyle);
    m_iPrimitiveType = rDatas.m_ePrimitiveType.Get();
    m_fPrimitiveScale = rDatas.m_fPrimitiveScale;
    // Fixed at zero, like m_iZero2 at the end, whatever the record holds.
    m_iZero = 0;
    PutVector(m_aGravityCenter, rDatas.m_vGravityCenter);
    m_fMass = rDatas.m_fMass;
    m_fBounce = rDatas.m_fBounce;
    m_fVerticalBounce = rDatas.m_fVerticalBounce;
    m_fFriction = rDatas.m_fFriction;
    m_fAirFriction = rDatas.m_fAirFriction;
    m_iOwner = static_cast<int32_t>(rDatas.uOwner);
    // Flags become a full 0 or 1 in the member, so the whole field is defined and equal settings
    // compare equal byte for byte.
    m_uReplayObject = rDatas.m_bReplayObject ? 1 : 0;
    m_uEnablePhysicAtStart = rDatas.m_bEnablePhysicAtStart ? 1 : 0;
    m_iShadowMode = static_cast<int32_t>(rDatas.m_uShadowMode);
    m_iZero2 = 0;
}

void sOrderJointPrimitiveCreate::Init(uint32_t uID, const sComDatas& rComDatas,
                                      const sJointPrimitiveDatas& rDatas)
{
    SetTypeAndSize(k_TYPE, sizeof(*this));
    m_uID = uID;
    PutComDatas(m_aComDatas, rComDatas);
    PutJointPrimitive(m_aDatas, rDatas);
}

// The breakable's own m_sFileName goes into m_aDatas and is separate from the name in the common
// part; both are sent.
void sOrderBreakableCreate::Init(uint32_t uID, const sComDatas& rComDatas,
                                 const sBreakableDatas& rDatas)
{
    SetTypeAndSize(k_TYPE, sizeof(*this));
    m_uID = uID;
    PutComDatas(m_aComDatas, rComDatas);
    PutBreakable(m_aDatas, rDatas);
}

// Carries the visible mesh and the collision mesh as two names. An empty name is written like any
// other, with length 0 and a terminator.
void sOrderTrackPartCreate::Init(uint32_t uID, const lcStringFixed<126>& rDescriptor,
                                 const lgMatrix& rPlacement, const sTrackPartDatas& rDatas)
{
    SetTypeAndSize(k_TYPE, sizeof(*this));
    m_uID = uID;
    PutString(m_aDescriptor, rDescriptor);
    PutString(m_aFileName, rDatas.m_sFileName);
    PutString(m_aCollisionMesh, rDatas.m_sCollisionMeshFile);
    PutMatrix(m_aPlacement, rPlacement);
    m_uMayHaveTransparency = rDatas.m_bMayHaveTransparency ? 1 : 0;
    m_iShadowStyle = static_cast<int32_t>(rDatas.m_uShadowStyle);
    m_uCollisionMeshReceiveFX = rDatas.m_bCollisionMeshReceiveFX ? 1 : 0;
    m_uDontCastShadowOnLightMap = rDatas.m_bDontCastShadowOnLightMap ? 1 : 0;
    m_fRoughness = rDatas.m_fRoughness;
    m_uInvert = rDatas.m_bInvert ? 1 : 0;
    m_uAllowDynamicLighting = rDatas.m_bAllowDynamicLighting ? 1 : 0;
}

void sOrderLoopingCreate::Init(uint32_t uID, const lcStringFixed<126>& rDescriptor,
                               const lgMatrix& rPlacement, const sLoopingDatas& rDatas)
{
    const float fLoopForceFactor = rDatas.m_fLoopForceFactor;
    // Checked before anything is written. Zero passes; a negative factor or a NaN fails the
    // comparison.
    LC_ASSERT(fLoopForceFactor >= 0, "Loop force factor should be positive");
    SetTypeAndSize(k_TYPE, sizeof(*this));
    m_uID = uID;
    PutString(m_aDescriptor, rDescriptor);
    PutString(m_aFileName, rDatas.m_sFileName);
    PutString(m_aCollisionMesh, rDatas.m_sCollisionMeshFile);
    PutMatrix(m_aPlacement, rPlacement);
    // The special box is copied corner by corner as given; the two corners are neither compared
    // nor swapped, so the caller has to pass them the right way round.
    PutVector(m_aSpecialBoxDown, rDatas.m_vSpecialBoxDown);
    PutVector(m_aSpecialBoxUp, rDatas.m_vSpecialBoxUp);
    m_iShadowStyle = static_cast<int32_t>(rDatas.m_uShadowStyle);
    m_fRoughness = rDatas.m_fRoughness;
    m_fLoopForceFactor = fLoopForceFactor;
    m_uMayHaveTransparency = rDatas.m_bMayHaveTransparency ? 1 : 0;
    m_uCollisionMeshReceiveFX = rDatas.m_bCollisionMeshReceiveFX ? 1 : 0;
    m_uDontCastShadowOnLightMap = rDatas.m_bDontCastShadowOnLightMap ? 1 : 0;
    m_uPlaySound = rDatas.m_bPlaySound ? 1 : 0;
    m_uInvert = rDatas.m_bInvert ? 1 : 0;
}

void sOrderForceEmitterCreate::Init(uint32_t uID, const sComDatas& rComDatas,
                                    const sForceEmitterDatas& rDatas)
{
    SetTypeAndSize(k_TYPE, sizeof(*this));
    m_uID = uID;
    PutComDatas(m_aComDatas, rComDatas);
    PutForceEmitter(m_aDatas, rDatas);
}

// The bonus type and amount come from the caller, not from the record, which holds only the looks,
// the sound, the validation sphere and the reload time.
void sOrderPickUpBonusCreate::Init(uint32_t uID, const lcStringFixed<126>& rDescriptor,
                                   const lgMatrix& rPlacement, const sPickUpBonusDatas& rDatas,
                                   int32_t iBonusType, int32_t iAmount)
{
    SetTypeAndSize(k_TYPE, sizeof(*this));
    m_uID = uID;
    PutString(m_aDescriptor, rDescriptor);
    PutString(m_aFileName, rDatas.m_sFileName);
    PutMatrix(m_aPlacement, rPlacement);
    // The centre and radius describe the sphere together and are passed on as they are, without
    // being transformed by the placement.
    PutVector(m_aValidationCenter, rDatas.m_vValidationCenter);
    m_fValidationRadius = rDatas.m_fValidationRadius;
    m_uMayHaveTransparency = rDatas.m_bMayHaveTransparency ? 1 : 0;
    m_uAnimate = rDatas.m_bAnimate ? 1 : 0;
    m_iShadowStyle = static_cast<int32_t>(rDatas.m_uShadowStyle);
    PutString(m_aSound, rDatas.m_sSoundFile);
    PutVector(m_aSoundPosition, rDatas.m_vSoundPosition);
    m_iBonusType = iBonusType;
    m_iAmount = iAmount;
    m_dReloadTime = rDatas.m_dReloadTime;
}

void sOrderWaterCreate::Init(uint32_t uID, const sComDatas& rComDatas, const sWaterDatas& rDatas)
{
    SetTypeAndSize(k_TYPE, sizeof(*this));
    m_uID = uID;
    PutComDatas(m_aComDatas, rComDatas);
    PutWater(m_aDatas, rDatas);
}

// Of the zone record only the primitive type and lengths are used; where the zone lies comes from
// the common part. The zone kind is the caller's choice, so one record type can serve several
// kinds.
void sOrderAIDetectCreate::Init(uint32_t uID, const sComDatas& rComDatas,
                                const sZonePrimDatas& rZone, int32_t iZoneKind)
{
    SetTypeAndSize(k_TYPE, sizeof(*this));
    m_uID = uID;
    PutComDatas(m_aComDatas, rComDatas);
    m_iPrimitiveType = rZone.m_ePrimitiveType.Get();
    PutVector(m_aLengths, rZone.m_vLengths);
    m_iOne = 1;
    m_iZoneKind = iZoneKind;
}

// Has two names: the one in the common part and rFileName, which is stored in a member of its own.
void sOrderMinimapCreate::Init(uint32_t uID, const sComDatas& rComDatas, const P3d& rLengths,
                               const lcStringFixed<126>& rFileName)
{
    SetTypeAndSize(k_TYPE, sizeof(*this));
    m_uID = uID;
    PutComDatas(m_aComDatas, rComDatas);
    PutVector(m_aLengths, rLengths);
    PutString(m_aFileName, rFileName);
}

void sOrderFogCreate::Init(uint32_t uID, const sComDatas& rComDatas, const sFogDatas& rFog)
{
    SetTypeAndSize(k_TYPE, sizeof(*this));
    m_uID = uID;
    PutComDatas(m_aComDatas, rComDatas);
    // Copied as one block, so m_aFog has to be at least as large as sFogDatas and must follow any
    // change to that record.
    PutBytes(m_aFog, &rFog, sizeof(sFogDatas));
}

// Sends lengths but no primitive type, unlike the AI detection and camera area orders.
void sOrderGameAreaCreate::Init(uint32_t uID, const sComDatas& rComDatas, const P3d& rLengths)
{
    SetTypeAndSize(k_TYPE, sizeof(*this));
    m_uID = uID;
    PutComDatas(m_aComDatas, rComDatas);
    PutVector(m_aLengths, rLengths);
}

// Built from the same zone record as the AI detection order, but without a zone kind or the
// constant 1.
void sOrderCameraAreaCreate::Init(uint32_t uID, const sComDatas& rComDatas,
                                  const sZonePrimDatas& rZone)
{
    SetTypeAndSize(k_TYPE, sizeof(*this));
    m_uID = uID;
    PutComDatas(m_aComDatas, rComDatas);
    m_iPrimitiveType = rZone.m_ePrimitiveType.Get();
    PutVector(m_aLengths, rZone.m_vLengths);
}

// The number m_iDefi comes from the record, while the marker kind is passed in, so the same record
// can give different markers.
void sOrderDefiCreate::Init(uint32_t uID, const sComDatas& rComDatas, const sDefiDatas& rDatas,
                            int32_t iMarkerKind)
{
    SetTypeAndSize(k_TYPE, sizeof(*this));
    m_uID = uID;
    PutComDatas(m_aComDatas, rComDatas);
    PutVector(m_aValidationCenter, rDatas.m_vValidationCenter);
    m_fValidationRadius = rDatas.m_fValidationRadius;
    PutVector(m_aSoundPosition, rDatas.m_vSoundPosition);
    m_uAnimate = rDatas.m_bAnimate ? 1 : 0;
    m_uMayHaveTransparency = rDatas.m_bMayHaveTransparency ? 1 : 0;
    PutString(m_aFileName, rDatas.m_sFileName);
    PutString(m_aSound, rDatas.m_sSoundFile);
    m_iDefi = rDatas.m_iDefi;
    m_iMarkerKind = iMarkerKind;
}

// First of the attach orders. They use SetResidentID in place of the m_uID of the creation orders,
// because they add something to a resident instead of naming a new object; the ID passed must be
// that of the resident to extend.
void sOrderAnimationAttach::Init(uint32_t uResidentID, const sAnimationDatas& rDatas)
{
    SetTypeAndSize(k_TYPE, sizeof(*this));
    SetResidentID(uResidentID);
    PutString(m_aFileName, rDatas.m_sFileName);
    PutVector(m_aBoxCenter, rDatas.m_vBoxCenter);
    PutVector(m_aBoxLengths, rDatas.m_vBoxLengths);
}

void sOrderParticlesAttach::Init(uint32_t uResidentID, const sParticleDatas& rDatas)
{
    SetTypeAndSize(k_TYPE, sizeof(*this));
    SetResidentID(uResidentID);
    PutString(m_aFileName, rDatas.m_sFileName);
    // Position and direction are sent as stored, with no placement beside them and no normalising
    // of the direction.
    PutVector(m_aPosition, rDatas.m_vPosition);
    PutVector(m_aDirection, rDatas.m_vDirection);
    m_fVisibleDist = rDatas.m_fVisibleDist;
}

void sOrderBillboardAttach::Init(uint32_t uResidentID, const sBillboardDatas& rDatas)
{
    SetTypeAndSize(k_TYPE, sizeof(*this));
    SetResidentID(uResidentID);
    // The order keeps the two lengths as a float array, so they are assigned one by one rather
    // than through a byte writer.
    m_afLengths[0] = rDatas.m_afLengths[0];
    m_afLengths[1] = rDatas.m_afLengths[1];
    PutString(m_aFileName, rDatas.m_sFileName);
    m_uHasTransparency = rDatas.m_bHasTransparency ? 1 : 0;
}

void sOrderLensFlareAttach::Init(uint32_t uResidentID, const sLensFlareDatas& rDatas)
{
    SetTypeAndSize(k_TYPE, sizeof(*this));
    SetResidentID(uResidentID);
    PutString(m_aFileName, rDatas.m_sFileName);
    m_afLengths[0] = rDatas.m_afLengths[0];
    m_afLengths[1] = rDatas.m_afLengths[1];
    m_uColor = rDatas.m_uColor;
    m_fConeAngle = rDatas.m_fConeAngle;
    // The placement goes out with its changed flag as the record has it; the checkpoint and
    // validation box orders force that flag instead.
    PutMatrix(m_aPlacement, rDatas.m_mPlacement);
}

// The plane is given by its normal alone, with the box corners bounding it; none of the vectors is
// altered here.
void sOrderReflectorAttach::Init(uint32_t uResidentID, const sReflectorDatas& rDatas)
{
    SetTypeAndSize(k_TYPE, sizeof(*this));
    SetResidentID(uResidentID);
    PutVector(m_aNormal, rDatas.m_vNormal);
    PutVector(m_aBoxDown, rDatas.m_vBoxDown);
    PutVector(m_aBoxUp, rDatas.m_vBoxUp);
    m_uBlendColor = rDatas.m_uBlendColor;
}

// Carries no object or resident ID, only two counters, which are neither range-checked nor
// compared with each other.
void sOrderLoadingProgress::Init(int32_t iPhase, int32_t iStepCount)
{
    SetTypeAndSize(k_TYPE, sizeof(*this));
    m_iPhase = iPhase;
    m_iStepCount = iStepCount;
}

void sOrderCheckpointCreate::Init(
    uint32_t uID, const lcStringFixed<126>& rName, const lcStringFixed<126>& rFileName,
    const lcStringFixed<126>& rCollisionMesh, const lgMatrix& rMatrix, const P3d& rBoxDown,
    const P3d& rBoxUp, bool bTransparency, uint32_t uShadowStyle, bool bDontCastShadowOnLightMap,
    bool bCollisionMeshReceiveFX, const lcStringFixed<126>& rSound, const P3d& rSoundPosition,
    float fRoughness, bool bInvert, bool bHidden, uint32_t uCheckpointKind)
{
    SetTypeAndSize(k_TYPE, sizeof(*this));
    m_uID = uID;
    PutString(m_aName, rName);
    PutString(m_aFileName, rFileName);
    PutString(m_aCollisionMesh, rCollisionMesh);
    // Works on a copy because the caller's matrix is const. Setting the flag makes byte 64 of the
    // stored placement 1 even if the caller's matrix was marked unchanged.
    lgMatrix mChanged = rMatrix;
    mChanged.SetChanged(true);
    PutMatrix(m_aPlacement, mChanged);
    // These members are float arrays rather than byte arrays, hence the cast; each must have room
    // for the three floats, 12 bytes, that PutVector writes.
    PutVector(reinterpret_cast<uint8_t*>(m_afValidationBoxDown), rBoxDown);
    PutVector(reinterpret_cast<uint8_t*>(m_afValidationBoxUp), rBoxUp);
    m_uMayHaveTransparency = bTransparency ? 1 : 0;
    m_uShadowStyle = uShadowStyle;
    m_uDontCastShadowOnLightMap = bDontCastShadowOnLightMap ? 1 : 0;
    m_uCollisionMeshReceiveFX = bCollisionMeshReceiveFX ? 1 : 0;
    PutString(m_aSound, rSound);
    PutVector(reinterpret_cast<uint8_t*>(m_afSoundPosition), rSoundPosition);
    m_fRoughness = fRoughness;
    m_uInvert = bInvert ? 1 : 0;
    m_uHidden = bHidden ? 1 : 0;
    // The checkpoint kind is stored under another name here, so look for m_uChallengeValue when
    // following it.
    m_uChallengeValue = uCheckpointKind;
}

namespace
{
// A name cut to the 58 characters of the short form, with the fixed string's own trace.
void PutShortName(uint8_t* pDest, const lcStringFixed<126>& rText)
{
    lcStringFixed<58> sShort;
    sShort.AssignText(rText.GetText());
    // With N = 58 the writer touches at most 60 bytes, 2 for the length word and 58 for the text,
    // against 128 for a full name. Members filled this way must not be filled with the 126 form,
    // which could run past their end.
    PutString(pDest, sShort);
}
} // namespace

void sOrderValidationBoxCreate::Init(uint32_t uID, const lcStringFixed<126>& rName,
                                     const lcStringFixed<126>& rSecondName,
                                     const lcStringFixed<126>* pFileNames, const lgMatrix& rMatrix,
                                     const P3d& rBoxDown, const P3d& rBoxUp, bool bTransparency,
                                     bool bAnimate, uint32_t uShadowStyle,
                                     const lcStringFixed<126>& rSound, const P3d& rSoundPosition,
                                     uint32_t uOwnerTeam, uint32_t uCreationOrigin)
{
    SetTypeAndSize(k_TYPE, sizeof(*this));
    m_uID = uID;
    PutShortName(m_aName, rName);
    PutShortName(m_aSecondName, rSecondName);
    // Reads k_FILE_NAMES consecutive strings, so pFileNames must point to an array of at least
    // that many; a null pointer or a shorter array is not allowed. An unused name should be an
    // empty string.
    for (uint32_t u = 0; u < k_FILE_NAMES; ++u)
    {
        PutShortName(m_aaFileNames[u], pFileNames[u]);
    }
    lgMatrix mChanged = rMatrix;
    // As for checkpoints, the copy is marked changed so that the stored flag is 1 whatever the
    // caller's matrix says.
    mChanged.SetChanged(true);
    PutMatrix(m_aPlacement, mChanged);
    PutVector(reinterpret_cast<uint8_t*>(m_afValidationBoxDown), rBoxDown);
    PutVector(reinterpret_cast<uint8_t*>(m_afValidationBoxUp), rBoxUp);
    m_uMayHaveTransparency = bTransparency ? 1 : 0;
    m_uAnimate = bAnimate ? 1 : 0;
    m_uShadowStyle = uShadowStyle;
    // The sound name is shortened as well, so names that differ only beyond the cut become the
    // same in this order.
    PutShortName(m_aSound, rSound);
    PutVector(reinterpret_cast<uint8_t*>(m_afSoundPosition), rSoundPosition);
    // Owner team and creation origin are passed through without a check, so any special value the
    // caller uses arrives as it is.
    m_uOwnerTeam = uOwnerTeam;
    m_uCreationOrigin = uCreationOrigin;
}

// Addresses a resident by ID as the attach orders do, but sends the file name in its full 126
// form, not the short one of the validation box.
void sOrderPreload::Init(uint32_t uResidentID, const lcStringFixed<126>& rFileName, bool bFlag)
{
    SetTypeAndSize(k_TYPE, sizeof(*this));
    SetResidentID(uResidentID);
    PutString(m_aFileName, rFileName);
    m_uFlag = bFlag ? 1 : 0;
}
