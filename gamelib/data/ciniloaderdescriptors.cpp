/*
 * Turns ini sections that describe level objects into their data structs, one reader for each kind
 * of object. The readers work on the section the caller has selected. The small helpers first move
 * the ini to a key and then read the value there, so nothing may come between the two. An absent
 * key gives a stated default, keeps the field's value or is traced as required, depending on the
 * helper. For track parts, ReadComDatas must run first, because the part's reader then replaces a
 * missing position with one chained to the previous part.
 */
#include "ciniloaderdescriptors.h"

#include <cstdio>
#include <cstdlib>

#include "cresidentgenerictrackpart.h"
#include "lcglobals.h"
#include "lcini.h"
#include "lcinisection.h"
#include "lciniwriter.h"
#include "lcmaths.h"
#include "sdescriptordatas.h"

namespace
{
// Converts the cone angle of lights from degrees to radians.
constexpr float k_PI_FLOAT = 3.1415927f;

// Values 0 to 5 are joints, and 6 is also what an absent key gives. "The end" is found like a
// name, but its 7 lies above the largest accepted value and is reported.
const sEnumName k_aJOINT_TYPE_NAMES[8] = {{0, 0, "BALL"},      {1, 0, "HINGE"},  {2, 0, "SLIDER"},
                                          {3, 0, "UNIVERSAL"}, {4, 0, "HINGE2"}, {5, 0, "FIXED"},
                                          {6, 0, "MAX"},       {7, 0, "The end"}};
// No name gives 2, though ReadJointName is told to accept values up to 2; the marker's 3 is above
// that and is reported.
const sEnumName k_aJOINT_SOUND_EVENT_NAMES[3] = {
    {0, 0, "none"}, {1, 0, "woodramp"}, {3, 0, "The end"}};

// The position of a name here is its index in m_aiProbabilities, so reordering the list would give
// bonuses each other's probabilities.
const char* const k_apBONUS_SECTIONS[12] = {"Rocket", "Oil",      "Boost",    "Refill",
                                            "EMP",    "Trap",     "Obstacle", "Shield",
                                            "Freeze", "Timewarp", "Mortar",   "Flash"};

// This is more than a test: it also makes the key current, and Text and the ini's vector reads
// depend on that.
bool Has(lcIni& rIni, const char* pKey)
{
    return rIni.FindKey(pKey);
}

// Meant to follow directly on a successful Has. After another lookup it would return that key's
// text instead.
const char* Text(lcIni& rIni)
{
    return rIni.GetCurrentValue().GetText();
}

// A missing key clears the field, so a struct that is filled a second time does not keep the
// earlier name.
void ReadString(lcIni& rIni, const char* pKey, lcStringFixed<126>& rOut)
{
    if (Has(rIni, pKey))
    {
        rOut.AssignString(rIni.GetCurrentValue());
    }
    else
    {
        rOut.Clear();
    }
}

// The default is for a missing key only. Text that does not begin with a number reads as 0, and
// "12abc" as 12, as atoi does.
int32_t ReadInt(lcIni& rIni, const char* pKey, int32_t iDefault)
{
    return Has(rIni, pKey) ? static_cast<int32_t>(atoi(Text(rIni))) : iDefault;
}

// Flags are numbers in the file. A word such as "true" has no leading digits and therefore reads
// as false.
bool ReadFlag(lcIni& rIni, const char* pKey, bool bDefault)
{
    return ReadInt(rIni, pKey, bDefault ? 1 : 0) != 0;
}

// atof gives 0 for text that is not a number, but it also accepts "inf" and "nan"; callers that
// cannot take those must check, as ReadMass does.
float ReadFloat(lcIni& rIni, const char* pKey, float fDefault)
{
    return Has(rIni, pKey) ? static_cast<float>(atof(Text(rIni))) : fDefault;
}

// A mass that is not finite or not above 0 would give the body infinite or NaN forces: it is
// reported and replaced by 1.0.
float ReadMass(lcIni& rIni, const char* pKey, float fDefault)
{
    const float fMass = ReadFloat(rIni, pKey, fDefault);
    // The condition is stated as the good range and then negated so that NaN is caught as well,
    // since comparisons with NaN are false. Zero, -5 and infinity end up here too.
    if (!(fMass > 0.0f && fMass <= k_LARGEST_FLOAT))
    {
        LC_ERROR("%s %f in descriptor is not a positive mass, 1.0 used", pKey,
                 static_cast<double>(fMass));
        return 1.0f;
    }
    return fMass;
}

// Absent: the stated value (a reset field).
void ReadVector(lcIni& rIni, const char* pKey, P3d& rOut, const P3d& rDefault)
{
    if (Has(rIni, pKey))
    {
        rIni.ReadVector3(rOut);
    }
    else
    {
        rOut = rDefault;
    }
}

// Absent: the field keeps its value.
void ReadVectorKept(lcIni& rIni, const char* pKey, P3d& rOut)
{
    // The value already in the field acts as the default, so the caller has to set it beforehand
    // or rely on the struct's constructor.
    if (Has(rIni, pKey))
    {
        rIni.ReadVector3(rOut);
    }
}

// A key every descriptor must hold: an absent one reads (0, 0, 0) with a trace naming it.
void ReadVectorRequired(lcIni& rIni, const char* pKey, P3d& rOut)
{
    // The result needs no test: the read below is given a zero vector to fall back on when no key
    // was found.
    rIni.FindKey(pKey);
    rIni.ReadVector3(rOut, P3d());
}

// The table entry a name key names: nullptr when the key is absent (rbGiven false) or the name
// is not in the table.
const sEnumName* FindNamed(lcIni& rIni, const char* pKey, const sEnumName* (*pfnFind)(const char*),
                           bool& rbGiven)
{
    rbGiven = Has(rIni, pKey);
    return rbGiven ? pfnFind(Text(rIni)) : nullptr;
}

// The value of a name key; a name not in the table is reported and gives the key's default.
int32_t ReadCollisionType(lcIni& rIni, const char* pKey, int32_t iDefault)
{
    bool bGiven = false;
    const sEnumName* pE = FindNamed(rIni, pKey, &FindCollisionTypeByName, bGiven);
    // Only a name that is given but unknown trips the assert. An absent key is normal and quietly
    // takes the default.
    LC_ASSERT_AS(!bGiven || pE != nullptr, "pE", "Unknown collision type in descriptor");
    return pE != nullptr ? pE->m_iValue : iDefault;
}

// Works like ReadCollisionType, with the primitive table: an absent key and an unknown name both
// end in iDefault.
int32_t ReadPrimitiveType(lcIni& rIni, const char* pKey, int32_t iDefault)
{
    bool bGiven = false;
    const sEnumName* pE2 = FindNamed(rIni, pKey, &FindPrimitiveByName, bGiven);
    LC_ASSERT_AS(!bGiven || pE2 != nullptr, "pE2", "Unknown primitive type in descriptor");
    return pE2 != nullptr ? pE2->m_iValue : iDefault;
}

// No owner, or an unknown one, gives E_PLAYER_TEAM_MAX, which is past the real teams. bOwnMessage
// selects only the form of the assert and does not change the result.
uint32_t ReadOwner(lcIni& rIni, const char* pKey, bool bOwnMessage)
{
    bool bGiven = false;
    const sEnumName* pE = FindNamed(rIni, pKey, &FindPlayerTeamByName, bGiven);
    if (bOwnMessage)
    {
        LC_ASSERT_AS(!bGiven || pE != nullptr, "pE", "Unknown player type in descriptor");
    }
    else
    {
        LC_ASSERT_AS(!bGiven || pE != nullptr, "pE");
    }
    return static_cast<uint32_t>(pE != nullptr ? pE->m_iValue
                                               : E_PLAYER_TEAMS::E_PLAYER_TEAM_MAX);
}

// Joint types and sound events: the table's end marker is accepted and range-reported.
int32_t ReadJointName(lcIni& rIni, const char* pKey, const sEnumName* pTable, uint32_t uCount,
                      int32_t iDefault, int32_t iLargest, const char* pMessage)
{
    int32_t iValue = iDefault;
    if (Has(rIni, pKey))
    {
        const sEnumName* pE = FindEnumByName(pTable, uCount, Text(rIni));
        // An unknown name is reported and iValue keeps the default set above.
        LC_ASSERT(pE, "%s", pMessage);
        if (pE != nullptr)
        {
            iValue = pE->m_iValue;
        }
    }
    // The report does not change the value. A joint type of "The end" is returned as 7, so the
    // caller still has to cope with it.
    if (iValue > iLargest)
    {
        LC_ERROR("%d is not a valid enum", iValue);
    }
    return iValue;
}

// An absent key leaves pOut as it was, so callers set their defaults first. A count other than 2
// reads four floats, and pOut must then have room for four.
void ReadFloats(lcIni& rIni, const char* pKey, float* pOut, uint32_t uCount)
{
    if (!Has(rIni, pKey))
    {
        return;
    }
    if (uCount == 2)
    {
        rIni.ReadVector2(pOut);
    }
    else
    {
        rIni.ReadVector4(pOut);
    }
}

// Four integers 0..255 packed in memory order; absent: uDefault.
uint32_t ReadColor4(lcIni& rIni, const char* pKey, uint32_t uDefault, int32_t* pSum)
{
    // On this path pSum is left alone, so a caller that looks at the sum must give it a starting
    // value.
    if (!Has(rIni, pKey))
    {
        return uDefault;
    }
    int32_t aiValues[4] = {0, 0, 0, 0};
    rIni.ReadInt4(aiValues);
    uint32_t uColor = 0;
    int32_t iSum = 0;
    for (uint32_t u = 0; u < 4; ++u)
    {
        // The first number goes into the lowest byte: "255 0 0 128" becomes 0x800000FF. Only the
        // low 8 bits of each number are kept, so 256 would count as 0.
        uColor |= (static_cast<uint32_t>(aiValues[u]) & 0xFFu) << (8 * u);
        iSum += aiValues[u];
    }
    if (pSum != nullptr)
    {
        *pSum = iSum;
    }
    return uColor;
}

// "Filename1" to "Filename8" into pOut[0..7]: the per-player models of goals and score zones.
void ReadFileNames1To8(lcIni& rIni, lcStringFixed<126>* pOut)
{
    char aKey[32];
    for (int32_t n = 1; n <= 8; ++n)
    {
        lcSnprintf(aKey, sizeof(aKey), "Filename%d", n);
        // The keys count from 1 and the array from 0, so "Filename8" fills pOut[7].
        ReadString(rIni, aKey, pOut[n - 1]);
    }
}

// Three floats truncated to bytes, alpha 255.
uint32_t ColorFromVector(const P3d& rValue)
{
    // The conversion goes through a signed integer because turning a negative float directly into
    // an unsigned one is undefined. (255, 128, 0) gives 0xFF0080FF, and 255.9 is cut to 255.
    const uint32_t uR = static_cast<uint32_t>(static_cast<int32_t>(rValue.x)) & 0xFFu;
    const uint32_t uG = static_cast<uint32_t>(static_cast<int32_t>(rValue.y)) & 0xFFu;
    const uint32_t uB = static_cast<uint32_t>(static_cast<int32_t>(rValue.z)) & 0xFFu;
    return uR | (uG << 8) | (uB << 16) | 0xFF000000u;
}

// The model, collision mesh and surface keys every kind of track part carries.
template <typename tTrackPartDatas>
void ReadTrackPartSurface(lcIni& rIni, tTrackPartDatas& rOut)
{
    // Works for any struct that has these field names, so a key added here must get its field in
    // the data of plain parts, loopings and checkpoints alike.
    ReadString(rIni, "Filename", rOut.m_sFileName);
    ReadString(rIni, "CollisionMesh", rOut.m_sCollisionMeshFile);
    rOut.m_bMayHaveTransparency = ReadFlag(rIni, "MayHaveTransparency", false);
    rOut.m_uShadowStyle = static_cast<uint32_t>(ReadInt(rIni, "ShadowStyle", 0));
    rOut.m_bDontCastShadowOnLightMap = ReadFlag(rIni, "DontCastShadowOnLightMap", false);
    rOut.m_bCollisionMeshReceiveFX = ReadFlag(rIni, "CollisionMeshReceiveFX", false);
    rOut.m_fRoughness = ReadFloat(rIni, "Roughness", 1.0f);
    rOut.m_bInvert = ReadFlag(rIni, "Invert", false);
}

// How a body answers contacts and the air: mass, bounces and frictions.
template <typename tBodyDatas>
void ReadBodyResponse(lcIni& rIni, tBodyDatas& rOut)
{
    // Mass alone goes through a check, because physics cannot work with zero or NaN here; the
    // other values are taken as they are written.
    rOut.m_fMass = ReadMass(rIni, "Mass", 10.0f);
    rOut.m_fBounce = ReadFloat(rIni, "Bounce", 0.0f);
    // The lowest float sets an absent key apart from a vertical bounce of 0 given on purpose.
    rOut.m_fVerticalBounce = ReadFloat(rIni, "VerticalBounce", -k_LARGEST_FLOAT);
    rOut.m_fFriction = ReadFloat(rIni, "Friction", 1.0f);
    rOut.m_fAirFriction = ReadFloat(rIni, "AirFriction", 0.0f);
}

// The model, collision mesh, sound and surface keys of a fixed object with a collision mesh
// (water, force emitters).
template <typename tSolidDatas>
void ReadSolidObject(lcIni& rIni, tSolidDatas& rOut)
{
    rOut.m_bAnimate = ReadFlag(rIni, "Animate", false);
    ReadString(rIni, "Filename", rOut.m_sFileName);
    ReadString(rIni, "CollisionMesh", rOut.m_sCollisionMeshFile);
    rOut.m_bMayHaveTransparency = ReadFlag(rIni, "MayHaveTransparency", false);
    ReadString(rIni, "Sound", rOut.m_sSoundFile);
    ReadVector(rIni, "SoundPosition", rOut.m_vSoundPosition, P3d());
    // An absent or unknown collision type becomes 2, the same default that ReadDefaultObject and
    // ReadJointPrimitive use.
    rOut.m_eCollisionType = ReadCollisionType(rIni, "CollisionType", 2);
    rOut.m_fRoughness = ReadFloat(rIni, "Roughness", 1.0f);
}

// The keys of a zone that counts what enters its validation box (goals, score zones): the
// neutral model "Filename0" and one model a team in "Filename1" to "Filename8".
template <typename tZoneDatas>
void ReadValidationBoxZone(lcIni& rIni, tZoneDatas& rOut)
{
    rOut.m_bAnimate = ReadFlag(rIni, "Animate", false);
    ReadString(rIni, "Filename0", rOut.m_asFileNames[0]);
    // The two corners have no sensible default. Without them the box shrinks to the origin, so
    // their absence is traced.
    ReadVectorRequired(rIni, "ValidationBoxDownPoint", rOut.m_vValidationBoxDown);
    ReadVectorRequired(rIni, "ValidationBoxUpPoint", rOut.m_vValidationBoxUp);
    rOut.m_bMayHaveTransparency = ReadFlag(rIni, "MayHaveTransparency", false);
    rOut.m_uShadowStyle = static_cast<uint32_t>(ReadInt(rIni, "ShadowStyle", 0));
    ReadString(rIni, "Sound", rOut.m_sSoundFile);
    ReadVector(rIni, "SoundPosition", rOut.m_vSoundPosition, P3d());
    // Passing the address of element 1 makes key number and index agree: "Filename3" lands in
    // m_asFileNames[3], and element 0 keeps the neutral model.
    ReadFileNames1To8(rIni, &rOut.m_asFileNames[1]);
}

// The keys of an object taken by driving into its validation sphere (challenge tokens,
// pick-ups).
template <typename tSphereDatas>
void ReadValidationSphereObject(lcIni& rIni, tSphereDatas& rOut)
{
    rOut.m_bAnimate = ReadFlag(rIni, "Animate", false);
    ReadString(rIni, "Filename", rOut.m_sFileName);
    ReadVector(rIni, "ValidationCenter", rOut.m_vValidationCenter, P3d());
    // Without a radius the sphere has no extent.
    rOut.m_fValidationRadius = ReadFloat(rIni, "ValidationRadius", 0.0f);
    rOut.m_bMayHaveTransparency = ReadFlag(rIni, "MayHaveTransparency", false);
    ReadString(rIni, "Sound", rOut.m_sSoundFile);
    ReadVector(rIni, "SoundPosition", rOut.m_vSoundPosition, P3d());
}

} // namespace

// --- Placement and display parts ---

void cIniLoader::BuildPlacementMatrix(const P3d& rPosition, const P3d& rAt, const P3d& rUp,
                                      bool bUpGiven, lgMatrix& rOut)
{
    // The rows of the result are side (0), up (1), forward (2) and position (3). WritePlacement
    // and the track part chaining work on matrices with this layout.
    const P3d& _at = rAt;
    const P3d& _up = rUp;
    LC_ASSERT(lcMaths::fNorme(_at) != 0, "Invalid At vector");
    if (bUpGiven)
    {
        LC_ASSERT(lcMaths::fNorme(_up) != 0, "Invalid Up vector");
        // The test uses the vectors as given, before they are normalized, so the tolerance depends
        // on their lengths. At (0, 0, 10) with up (0, 1, 0.002) gives 0.02 and trips it, although
        // the two are almost at right angles.
        LC_ASSERT(lcMaths::fDotProduct(_up, _at) < 0.01f && lcMaths::fDotProduct(_up, _at) > -0.01f,
                  "Wrong coordinate system given");
        P3d vAt = _at;
        P3d vUp = _up;
        vAt.Normalize();
        vUp.Normalize();
        rOut.SetRow(2, vAt);
        rOut.SetRow(1, vUp);
        // Up comes first in the product: (0, 1, 0) and (0, 0, 1) give (1, 0, 0), the identity
        // rotation. Swapped operands would give -1 there and mirror the object.
        rOut.SetRow(0, lcMaths::CrossProduct(vUp, vAt));
    }
    else
    {
        LC_ASSERT(lcMaths::fNorme(_at) > 0.f);
        P3d vForward;
        P3d vThird;
        P3d vSide;
        // With no up vector, the two other axes are derived from the forward direction alone,
        // which therefore must not be zero.
        lcMaths::BuildBasis(_at, vForward, vThird, vSide);
        rOut.SetRow(2, vForward);
        rOut.SetRow(1, vThird);
        rOut.SetRow(0, vSide);
    }
    rOut.SetRow(3, rPosition);
    rOut.SetChanged(true);
}

// Reads where an object stands and which file it uses. A null ini leaves an identity matrix and no
// position, so the caller still gets defined values.
void cIniLoader::ReadComDatas(lcIni* pIniObj, sComDatas& rOut)
{
    LC_ASSERT(pIniObj);
    rOut.mPosition.SetIdentity();
    rOut.bPositionGiven = false;
    if (pIniObj == nullptr)
    {
        return;
    }
    lcIni& rIni = *pIniObj;
    P3d vPosition;
    // Without this key the object is placed at the origin, but bPositionGiven stays false.
    // ChainTrackPartPlacement relies on that to attach a track part to the one before it.
    if (Has(rIni, "Position"))
    {
        rIni.ReadVector3(vPosition);
        rOut.bPositionGiven = true;
    }
    P3d vAt;
    // The default looks along positive z, which together with an absent up vector still gives
    // BuildPlacementMatrix a valid direction.
    ReadVector(rIni, "DirectionAT", vAt, P3d(0.0f, 0.0f, 1.0f));
    P3d vUp;
    // Whether the key was there is kept apart from its value, because it decides how
    // BuildPlacementMatrix finds the remaining axes.
    const bool bUpGiven = Has(rIni, "DirectionUP");
    if (bUpGiven)
    {
        rIni.ReadVector3(vUp);
    }
    ReadString(rIni, "Filename", rOut.m_sFileName);
    BuildPlacementMatrix(vPosition, vAt, vUp, bUpGiven, rOut.mPosition);
}

// The counterpart of ReadComDatas, with the file name as the section name. Row 0 is not written,
// as BuildPlacementMatrix derives it from rows 1 and 2.
void cIniLoader::WritePlacement(lcIniWriter& rWriter, const sComDatas& rDatas)
{
    rWriter.WriteSection(rDatas.m_sFileName.GetText());
    // An object without a position of its own gets no placement keys. A track part that went
    // through ChainTrackPartPlacement counts as placed, so its computed placement is written out.
    if (rDatas.bPositionGiven)
    {
        rWriter.WriteVector3("Position", rDatas.mPosition.GetRow(3));
        rWriter.WriteVector3("DirectionAT", rDatas.mPosition.GetRow(2));
        rWriter.WriteVector3("DirectionUp", rDatas.mPosition.GetRow(1));
    }
    rWriter.WriteString("Filename", rDatas.m_sFileName.GetText());
}

// The key prefix lets these values share a section with the object's own "Filename" and with the
// particle, reflector, billboard and lens flare keys.
void cIniLoader::ReadAnimation(lcIni& rIni, sAnimationDatas& rOut)
{
    ReadString(rIni, "AnimFileName", rOut.m_sFileName);
    ReadVector(rIni, "AnimBoxCenter", rOut.m_vBoxCenter, P3d());
    ReadVector(rIni, "AnimBoxLengths", rOut.m_vBoxLengths, P3d());
}

void cIniLoader::ReadParticles(lcIni& rIni, sParticleDatas& rOut)
{
    ReadString(rIni, "ParticleFileName", rOut.m_sFileName);
    ReadVector(rIni, "ParticlePosition", rOut.m_vPosition, P3d());
    ReadVector(rIni, "ParticleDirection", rOut.m_vDirection, P3d(0.0f, 0.0f, 1.0f));
    // Without a distance the particles have no practical limit of visibility.
    rOut.m_fVisibleDist = ReadFloat(rIni, "ParticleVisibleDist", k_LARGEST_FLOAT);
}

void cIniLoader::ReadReflector(lcIni& rIni, sReflectorDatas& rOut)
{
    // The reads below keep a field when its key is absent, so the struct is first put back to its
    // defaults; otherwise values from an earlier read would survive.
    rOut = sReflectorDatas();
    if (Has(rIni, "ReflectorNormal"))
    {
        rIni.ReadVector3(rOut.m_vNormal);
        rOut.m_vNormal.Normalize();
    }
    // Starts at 1 because ReadColor4 does not touch the sum for an absent key. The default colour
    // then passes the assert, while an explicit "0 0 0 0" does not.
    int32_t iSum = 1;
    rOut.m_uBlendColor = ReadColor4(rIni, "ReflectorBlendColor", rOut.m_uBlendColor, &iSum);
    LC_ASSERT(iSum > 0, "Reflector blend colour is black");
    ReadVectorKept(rIni, "ReflectorBoxDown", rOut.m_vBoxDown);
    ReadVectorKept(rIni, "ReflectorBoxUp", rOut.m_vBoxUp);
}

void cIniLoader::ReadBillboard(lcIni& rIni, sBillboardDatas& rOut)
{
    // The lengths must be set before ReadFloats, which leaves them alone when the key is missing.
    rOut.m_afLengths[0] = 10.0f;
    rOut.m_afLengths[1] = 10.0f;
    if (Has(rIni, "BillBoardFilename"))
    {
        rOut.m_sFileName.AssignString(rIni.GetCurrentValue());
    }
    else
    {
        rOut.m_sFileName.Clear();
    }
    // Billboards count as transparent unless the file says otherwise, the opposite of the
    // "MayHaveTransparency" default for models.
    rOut.m_bHasTransparency = ReadFlag(rIni, "BillBoardHasTransparency", true);
    ReadFloats(rIni, "BillBoardLengths", rOut.m_afLengths, 2);
}

void cIniLoader::ReadLensFlare(lcIni& rIni, sLensFlareDatas& rOut)
{
    ReadString(rIni, "LensFlareFilename", rOut.m_sFileName);
    rOut.m_fConeAngle = ReadFloat(rIni, "LensFlareConeAngle", 60.0f);
    // Set ahead of the read for the same reason as in ReadBillboard, here with 1 by 1.
    rOut.m_afLengths[0] = 1.0f;
    rOut.m_afLengths[1] = 1.0f;
    ReadFloats(rIni, "LensFlareLengths", rOut.m_afLengths, 2);
    rOut.m_uColor = ReadColor4(rIni, "LensFlareColor", 0xffffffffu, nullptr);
    P3d vPosition;
    P3d vDirection(0.0f, 0.0f, 1.0f);
    ReadVectorKept(rIni, "LensFlarePosition", vPosition);
    ReadVectorKept(rIni, "LensFlareDirection", vDirection);
    // The default direction has a length, so only a zero vector written in the file gets to the
    // other branch. It cannot define a rotation, so the flare keeps its position and gets none.
    if (lcMaths::fNorme(vDirection) > 0.0f)
    {
        rOut.m_mPlacement.SetFromDirection(vDirection, vPosition);
    }
    else
    {
        rOut.m_mPlacement.SetIdentity();
        rOut.m_mPlacement.SetPosition(vPosition);
    }
}

void cIniLoader::ReadFog(lcIni& rIni, sFogDatas& rOut)
{
    // A fresh struct supplies the defaults, so they are stated in one place, its definition, and a
    // fog struct filled a second time goes back to them.
    const sFogDatas sDefault;
    rOut.m_iType = ReadInt(rIni, "Type", sDefault.m_iType);
    rOut.m_fDensity = ReadFloat(rIni, "Density", sDefault.m_fDensity);
    rOut.m_fZDensity = ReadFloat(rIni, "ZDensity", sDefault.m_fZDensity);
    rOut.m_fZStart = ReadFloat(rIni, "ZStart", sDefault.m_fZStart);
    rOut.m_iMinLocalViews = ReadInt(rIni, "MinLocalViews", sDefault.m_iMinLocalViews);
    rOut.m_fMinFarClip = ReadFloat(rIni, "MinFarClip", sDefault.m_fMinFarClip);
    rOut.m_uColor = sDefault.m_uColor;
    // The fog colour is three floats and its alpha becomes 255, unlike the four integers that
    // reflectors and lens flares use.
    if (Has(rIni, "Color"))
    {
        P3d vColor;
        rIni.ReadVector3(vColor);
        rOut.m_uColor = ColorFromVector(vColor);
    }
}

// The five parts read from the same section and differ in key prefix, so their order is free. A
// null ini leaves rOut as it was.
void cIniLoader::ReadAnimParticles(lcIni* pIniObj, sAnimParticleDatas& rOut)
{
    LC_ASSERT(pIniObj);
    if (pIniObj == nullptr)
    {
        return;
    }
    ReadAnimation(*pIniObj, rOut.m_sAnimation);
    ReadParticles(*pIniObj, rOut.m_sParticles);
    ReadReflector(*pIniObj, rOut.m_sReflector);
    ReadBillboard(*pIniObj, rOut.m_sBillboard);
    ReadLensFlare(*pIniObj, rOut.m_sLensFlare);
}

void cIniLoader::ReadDefaultObject(lcIni& rIni, sDefaultObjectDatas& rOut)
{
    rOut.m_bAnimate = ReadFlag(rIni, "Animate", false);
    ReadString(rIni, "Filename", rOut.szMeshFile);
    ReadString(rIni, "CollisionMesh", rOut.szCollisionMeshFile);
    rOut.m_bMayHaveTransparency = ReadFlag(rIni, "MayHaveTransparency", false);
    // Fixed objects receive effects unless told otherwise; joint primitives and force emitters
    // have the opposite default.
    rOut.bReceiveFX = ReadFlag(rIni, "ReceiveFX", true);
    rOut.uShadowStyle = static_cast<uint32_t>(ReadInt(rIni, "ShadowStyle", 0));
    rOut.m_bDontCollideGroundBody = ReadFlag(rIni, "DontCollideGroundBody", false);
    rOut.m_bDontCastShadowOnLightMap = ReadFlag(rIni, "DontCastShadowOnLightMap", false);
    rOut.m_bAllowDynamicLighting = ReadFlag(rIni, "AllowDynamicLighting", false);
    ReadString(rIni, "Sound", rOut.m_sSoundFile);
    ReadVector(rIni, "SoundPosition", rOut.m_vSoundPosition, P3d());
    rOut.eColType = ReadCollisionType(rIni, "CollisionType", 2);
    rOut.m_fRoughness = ReadFloat(rIni, "Roughness", 1.0f);
    rOut.m_fVisibleDist = ReadFloat(rIni, "VisibleDist", k_LARGEST_FLOAT);
    rOut.m_sColPrimDatas.eType = ReadPrimitiveType(rIni, "CollisionPrimitiveType", 0);
    // Offset and lengths keep the struct's values when absent, while the radius just below goes
    // back to 0.
    ReadVectorKept(rIni, "PrimitiveRelPosition", rOut.m_sColPrimDatas.m_vRelPosition);
    ReadVectorKept(rIni, "PrimitiveLengths", rOut.m_sColPrimDatas.m_vLengths);
    rOut.m_sColPrimDatas.m_fRadius = ReadFloat(rIni, "PrimitiveRadius", 0.0f);
}

// --- Physical objects, breakables, launchers, water ---

void cIniLoader::ReadPhysicObject(lcIni* pIniObj, sPhysicObjectDatas& rOut)
{
    LC_ASSERT(pIniObj);
    if (pIniObj == nullptr)
    {
        return;
    }
    // From here on the section selected by the caller is read. With a null ini the function has
    // already returned, and rOut holds what it held before.
    lcIni& rIni = *pIniObj;
    rOut.m_ePrimitiveType = ReadPrimitiveType(rIni, "PrimitiveType", 0);
    ReadString(rIni, "Filename", rOut.m_sFileName);
    rOut.uOwner = ReadOwner(rIni, "Owner", true);
    rOut.m_fPrimitiveScale = ReadFloat(rIni, "PrimitiveScale", 1.0f);
    rOut.m_uShadowStyle = static_cast<uint32_t>(ReadInt(rIni, "ShadowStyle", 0));
    ReadVector(rIni, "GravityCenter", rOut.m_vGravityCenter, P3d());
    // Shared with joint primitives and breakables, so a changed default there affects all three.
    ReadBodyResponse(rIni, rOut);
    rOut.m_bReplayObject = ReadFlag(rIni, "ReplayObject", false);
    rOut.m_uShadowMode = static_cast<uint32_t>(ReadInt(rIni, "ShadowMode", 1));
    rOut.m_bEnablePhysicAtStart = ReadFlag(rIni, "EnablePhysicAtStart", false);
}

void cIniLoader::ReadPhysicObjectOwners(lcIni* pIniObj, sPhysicObjectOwnersDatas& rOut)
{
    ReadPhysicObject(pIniObj, rOut.m_sPhysic);
    // ReadPhysicObject returns on null by itself but cannot report it, so the test is needed again
    // before the pointer is used.
    if (pIniObj == nullptr)
    {
        return;
    }
    char aKey[32];
    for (int32_t n = 1; n <= 8; ++n)
    {
        lcSnprintf(aKey, sizeof(aKey), "%dPGameOwner", n);
        // "1PGameOwner" fills m_auOwners[0] and "8PGameOwner" m_auOwners[7]. A missing key leaves
        // that entry at E_PLAYER_TEAM_MAX.
        rOut.m_auOwners[n - 1] = ReadOwner(*pIniObj, aKey, false);
    }
    // "Filename1" lands in element 0 here, not in element 1 as with goals, because the neutral
    // model has its own field, read from "Filename".
    ReadFileNames1To8(*pIniObj, rOut.m_asFileNames);
}

void cIniLoader::ReadJointPrimitive(lcIni* pIniObj, sJointPrimitiveDatas& rOut)
{
    LC_ASSERT(pIniObj);
    if (pIniObj == nullptr)
    {
        return;
    }
    lcIni& rIni = *pIniObj;
    rOut.m_eCollisionType = ReadCollisionType(rIni, "CollisionType", 2);
    rOut.m_ePrimitiveType = ReadPrimitiveType(rIni, "PrimitiveType", 0);
    ReadString(rIni, "Filename", rOut.m_sFileName);
    rOut.m_fPrimitiveScale = ReadFloat(rIni, "PrimitiveScale", 1.0f);
    rOut.m_fBodyScale = ReadFloat(rIni, "BodyScale", 1.0f);
    ReadVector(rIni, "GravityCenter", rOut.m_vGravityCenter, P3d());
    ReadBodyResponse(rIni, rOut);
    rOut.m_bEnablePhysicAtStart = ReadFlag(rIni, "EnablePhysicAtStart", false);
    char aKey[32];
    // Each primitive can carry two joints, with keys ending in 1 and 2 and stored at 0 and 1. A
    // joint without a type key gets 6, the "MAX" entry.
    for (int32_t n = 1; n <= 2; ++n)
    {
        lcSnprintf(aKey, sizeof(aKey), "JointType%d", n);
        rOut.m_aiJointTypes[n - 1] = ReadJointName(rIni, aKey, k_aJOINT_TYPE_NAMES, 8, 6, 6,
                                                   "Unknown joint type in descriptor");
        lcSnprintf(aKey, sizeof(aKey), "JointAnchor%d", n);
        ReadVector(rIni, aKey, rOut.m_avJointAnchors[n - 1], P3d());
        lcSnprintf(aKey, sizeof(aKey), "JointAxis%d", n);
        ReadVector(rIni, aKey, rOut.m_avJointAxes[n - 1], P3d());
        lcSnprintf(aKey, sizeof(aKey), "JointHiStop%d", n);
        // The stops default to the largest and the lowest float, so a joint without these keys has
        // no practical limit in either direction.
        rOut.m_afJointHighStops[n - 1] = ReadFloat(rIni, aKey, k_LARGEST_FLOAT);
        lcSnprintf(aKey, sizeof(aKey), "JointLowStop%d", n);
        rOut.m_afJointLowStops[n - 1] = ReadFloat(rIni, aKey, -k_LARGEST_FLOAT);
    }
    rOut.m_bReceiveFX = ReadFlag(rIni, "ReceiveFX", false);
    rOut.m_bDontCollideGround = ReadFlag(rIni, "DontCollideGround", false);
    rOut.m_bReceiveForce = ReadFlag(rIni, "ReceiveForce", false);
    // An absent key means 0, "none".
    rOut.m_iJointSoundEvent = ReadJointName(rIni, "JointSoundEvent", k_aJOINT_SOUND_EVENT_NAMES, 3,
                                            0, 2, "Unknown joint sound event type in descriptor");
}

void cIniLoader::ReadBreakable(lcIni* pIniObj, sBreakableDatas& rOut)
{
    LC_ASSERT(pIniObj);
    if (pIniObj == nullptr)
    {
        return;
    }
    lcIni& rIni = *pIniObj;
    ReadString(rIni, "Filename", rOut.m_sFileName);
    rOut.m_bReplayObject = ReadFlag(rIni, "ReplayObject", false);
    rOut.m_uOwner = ReadOwner(rIni, "Owner", true);
    rOut.m_bEnablePhysicAtStart = ReadFlag(rIni, "EnablePhysicAtStart", false);
    rOut.m_bIntactStatic = ReadFlag(rIni, "IntactStatic", false);
    // Unlike in ReadPhysicObject, an absent gravity centre keeps the value that is already in the
    // struct.
    ReadVectorKept(rIni, "GravityCenter", rOut.m_vGravityCenter);
    ReadBodyResponse(rIni, rOut);
    // The file counts primitives from 1 and the struct from 0, so the default 1 is stored as 0. A
    // 0 in the file becomes -1, a huge number once unsigned, and fails the range check below.
    rOut.uBreakerPrimitive = static_cast<uint32_t>(ReadInt(rIni, "BreakerPrimitive", 1) - 1);
    LC_ASSERT(rOut.uBreakerPrimitive < k_BOBJECT_MAX_COL_PRIMITIVES);
    char aKey[40];
    // All slots are filled, used or not. One without keys gets primitive type 0 and a placement at
    // the origin looking along z.
    for (uint32_t n = 1; n <= k_BOBJECT_MAX_COL_PRIMITIVES; ++n)
    {
        lcSnprintf(aKey, sizeof(aKey), "ColPrimitiveType_%u", n);
        rOut.m_aePrimitiveTypes[n - 1] = ReadPrimitiveType(rIni, aKey, 0);
        P3d vPosition;
        P3d vAt;
        P3d vUp;
        lcSnprintf(aKey, sizeof(aKey), "ColPrimitiveRelPos_%u", n);
        ReadVector(rIni, aKey, vPosition, P3d());
        lcSnprintf(aKey, sizeof(aKey), "ColPrimitiveRelAt_%u", n);
        ReadVector(rIni, aKey, vAt, P3d(0.0f, 0.0f, 1.0f));
        lcSnprintf(aKey, sizeof(aKey), "ColPrimitiveRelUp_%u", n);
        // The up vector is optional for each primitive, with the same effect on the axes as in
        // ReadComDatas.
        const bool bUpGiven = Has(rIni, aKey);
        if (bUpGiven)
        {
            rIni.ReadVector3(vUp);
        }
        BuildPlacementMatrix(vPosition, vAt, vUp, bUpGiven, rOut.m_amPrimitivePlacements[n - 1]);
        lcSnprintf(aKey, sizeof(aKey), "ColPrimitiveLengths_%u", n);
        ReadVectorKept(rIni, aKey, rOut.m_avPrimitiveLengths[n - 1]);
    }
    // The pieces have their own set of body values, and their mass passes the same check as that
    // of the whole object.
    rOut.m_fPiecesMass = ReadMass(rIni, "PiecesMass", 10.0f);
    rOut.m_fPiecesBounce = ReadFloat(rIni, "PiecesBounce", 0.0f);
    rOut.m_fPiecesVerticalBounce = ReadFloat(rIni, "PiecesVerticalBounce", -k_LARGEST_FLOAT);
    rOut.m_fPiecesFriction = ReadFloat(rIni, "PiecesFriction", 1.0f);
    rOut.m_fPiecesAirFriction = ReadFloat(rIni, "PiecesAirFriction", 0.0f);
    // The lowest float stands for a key that was not given, as with the vertical bounce; 0 can
    // then be set on purpose.
    rOut.m_fPiecesSoftERP = ReadFloat(rIni, "PiecesSoftERP", -k_LARGEST_FLOAT);
    rOut.m_fPiecesSoftCFM = ReadFloat(rIni, "PiecesSoftCFM", -k_LARGEST_FLOAT);
    rOut.m_bPiecesGround = ReadFlag(rIni, "PiecesGround", false);
    rOut.m_uNumberOfPieces = static_cast<uint32_t>(ReadInt(rIni, "NumberOfPieces", 0));
    rOut.m_ePiecesPrimitiveType = ReadPrimitiveType(rIni, "PiecesPrimitiveType", 0);
    ReadString(rIni, "Sound", rOut.m_sSoundFile);
    ReadVector(rIni, "SoundPosition", rOut.m_vSoundPosition, P3d());
}

void cIniLoader::ReadLauncher(lcIni* pIniObj, sLauncherDatas& rOut)
{
    LC_ASSERT(pIniObj);
    if (pIniObj == nullptr)
    {
        return;
    }
    lcIni& rIni = *pIniObj;
    rOut.m_fLaunchPower = ReadFloat(rIni, "LaunchPower", 0.0f);
    rOut.m_fLaunchedSpeedFactor = ReadFloat(rIni, "LaunchedSpeedFactor", 0.0f);
    // Read directly instead of through ReadFloat, so the double field is not first rounded to
    // float precision.
    rOut.m_dInterval = Has(rIni, "Interval") ? atof(Text(rIni)) : 0.0;
    rOut.m_fLaunchingRange = ReadFloat(rIni, "LaunchingRange", 0.0f);
    rOut.m_uMaxLaunched = static_cast<uint32_t>(ReadInt(rIni, "MaxLaunched", 0));
    // A negative or huge count would grow the sequence by billions of entries.
    int32_t iCount = ReadInt(rIni, "NumLaunchables", 0);
    // 1000 is still accepted. 1001 and -1 are reported and read as 0, which keeps the launcher
    // loadable with nothing to launch.
    if (iCount < 0 || iCount > 1000)
    {
        LC_ERROR("NumLaunchables %d out of range 0..1000, read as 0", iCount);
        iCount = 0;
    }
    rOut.m_uNumLaunchables = static_cast<uint32_t>(iCount);
    // A launcher with nothing to launch is asserted, whether its count was absent, 0 or just
    // refused.
    LC_ASSERT(rOut.m_uNumLaunchables > 0);
    // The list may already hold entries, and the new ones go behind them. With 2 present and 3
    // read, "Launchable_1" to "Launchable_3" fill elements 2 to 4.
    const uint32_t uFirst = rOut.m_aLaunchables.GetSize();
    // All entries are added before the next loop takes references into the array, so no reference
    // is held while the array grows.
    for (uint32_t u = 0; u < rOut.m_uNumLaunchables; ++u)
    {
        rOut.m_aLaunchables.Add(sLaunchableDatas());
    }
    char aKey[32];
    for (uint32_t n = 1; n <= rOut.m_uNumLaunchables; ++n)
    {
        sLaunchableDatas& rEntry = rOut.m_aLaunchables[uFirst + n - 1];
        lcSnprintf(aKey, sizeof(aKey), "Launchable_%u", n);
        ReadString(rIni, aKey, rEntry.m_sFileName);
        // Zero is set here because the read below keeps the field when its key is absent.
        rEntry.m_vAngle = P3d();
        lcSnprintf(aKey, sizeof(aKey), "LaunchableAngle_%u", n);
        ReadVectorKept(rIni, aKey, rEntry.m_vAngle);
    }
}

void cIniLoader::ReadWater(lcIni* pIniObj, sWaterDatas& rOut)
{
    LC_ASSERT(pIniObj);
    if (pIniObj == nullptr)
    {
        return;
    }
    lcIni& rIni = *pIniObj;
    ReadSolidObject(rIni, rOut);
    // As in ReadBreakable, the lowest float marks both softness values as not given.
    rOut.m_fSoftCFM = ReadFloat(rIni, "SoftCFM", -k_LARGEST_FLOAT);
    rOut.m_fSoftERP = ReadFloat(rIni, "SoftERP", -k_LARGEST_FLOAT);
    rOut.m_bFreeze = ReadFlag(rIni, "Freeze", false);
}

void cIniLoader::ReadRisingWater(lcIni* pIniObj, sRisingWaterDatas& rOut)
{
    ReadWater(pIniObj, rOut.m_sWater);
    // ReadWater has already asserted on null and returned, so this only protects the reads that
    // follow.
    if (pIniObj == nullptr)
    {
        return;
    }
    rOut.m_fStartSpeed = ReadFloat(*pIniObj, "StartSpeed", 0.0f);
    rOut.m_fMaxSpeed = ReadFloat(*pIniObj, "MaxSpeed", 0.0f);
    rOut.m_fAcceleration = ReadFloat(*pIniObj, "Acceleration", 0.0f);
    // Speeds and acceleration default to 0, so water without these keys does not rise; the range
    // defaults to 1.
    rOut.m_fRange = ReadFloat(*pIniObj, "Range", 1.0f);
}

// --- Track parts, zones, pick-ups ---

void cIniLoader::ChainTrackPartPlacement(cWorldAccess* pWorldAccess, sComDatas& rComDatas,
                                         uint32_t uPreviousTrackPart)
{
    // A position from the file wins over chaining. The flag is set at the end, so a second call
    // for the same part changes nothing.
    if (rComDatas.bPositionGiven)
    {
        return;
    }
    // 0 is the value for no previous part. The first part of a track should therefore give its own
    // position.
    const bool bExist = uPreviousTrackPart != 0;
    LC_ASSERT_AS(bExist, "lastTrackPartRes.Exist()",
                 "Position was not given for trackpart object and there's no previous "
                 "trackpart to follow");
    if (bExist)
    {
        // The result goes into a local matrix first, so a failed computation leaves the placement
        // from the section intact.
        lgMatrix mChained;
        if (cResidentGenericTrackPart::ComputeChainedMatrix(pWorldAccess, mChained,
                                                            uPreviousTrackPart))
        {
            // The whole matrix is replaced, so a direction given without a position has no effect
            // on a chained part.
            rComDatas.mPosition = mChained;
        }
    }
    // Without a part to follow the part stays where the section put it (the origin).
    rComDatas.bPositionGiven = true;
}

// rComDatas must already have been filled by ReadComDatas. Chaining comes before the null check,
// so the part is placed even when there is no ini to read.
void cIniLoader::ReadTrackPart(lcIni* pIniObj, cWorldAccess* pWorldAccess,
                               uint32_t uPreviousTrackPart, sComDatas& rComDatas,
                               sTrackPartDatas& rOut)
{
    LC_ASSERT(pIniObj && pWorldAccess);
    ChainTrackPartPlacement(pWorldAccess, rComDatas, uPreviousTrackPart);
    if (pIniObj == nullptr)
    {
        return;
    }
    lcIni& rIni = *pIniObj;
    ReadTrackPartSurface(rIni, rOut);
    rOut.m_bAllowDynamicLighting = ReadFlag(rIni, "AllowDynamicLighting", false);
}

// Places the part as ReadTrackPart does, then adds the special box and the loop force. Both box
// corners are required and traced when absent.
void cIniLoader::ReadLooping(lcIni* pIniObj, cWorldAccess* pWorldAccess,
                             uint32_t uPreviousTrackPart, sComDatas& rComDatas, sLoopingDatas& rOut)
{
    LC_ASSERT(pIniObj && pWorldAccess);
    ChainTrackPartPlacement(pWorldAccess, rComDatas, uPreviousTrackPart);
    if (pIniObj == nullptr)
    {
        return;
    }
    lcIni& rIni = *pIniObj;
    ReadVectorRequired(rIni, "SpecialBoxDownPoint", rOut.m_vSpecialBoxDown);
    ReadVectorRequired(rIni, "SpecialBoxUpPoint", rOut.m_vSpecialBoxUp);
    ReadTrackPartSurface(rIni, rOut);
    rOut.m_fLoopForceFactor = ReadFloat(rIni, "LoopForceFactor", 0.0f);
    rOut.m_bPlaySound = ReadFlag(rIni, "PlaySound", true);
}

// A track part with a validation box and a sound. Placement follows the same chaining rule as the
// other parts, so rComDatas can be changed here.
void cIniLoader::ReadCheckpoint(lcIni* pIniObj, cWorldAccess* pWorldAccess,
                                uint32_t uPreviousTrackPart, sComDatas& rComDatas,
                                sCheckpointDatas& rOut)
{
    LC_ASSERT(pIniObj && pWorldAccess);
    ChainTrackPartPlacement(pWorldAccess, rComDatas, uPreviousTrackPart);
    if (pIniObj == nullptr)
    {
        return;
    }
    lcIni& rIni = *pIniObj;
    ReadVectorRequired(rIni, "ValidationBoxDownPoint", rOut.m_vValidationBoxDown);
    ReadVectorRequired(rIni, "ValidationBoxUpPoint", rOut.m_vValidationBoxUp);
    ReadVector(rIni, "SoundPosition", rOut.m_vSoundPosition, P3d());
    ReadString(rIni, "Sound", rOut.m_sSoundFile);
    ReadTrackPartSurface(rIni, rOut);
    rOut.m_bHidden = ReadFlag(rIni, "Hidden", false);
}

void cIniLoader::ReadGoal(lcIni* pIniObj, sGoalDatas& rOut)
{
    LC_ASSERT(pIniObj);
    if (pIniObj == nullptr)
    {
        return;
    }
    // Shared with score zones; what a goal adds is its owner.
    ReadValidationBoxZone(*pIniObj, rOut);
    // A goal without a known owner gets E_PLAYER_TEAM_MAX.
    rOut.m_uOwner = ReadOwner(*pIniObj, "Owner", false);
}

void cIniLoader::ReadScoreZone(lcIni* pIniObj, sScoreZoneDatas& rOut)
{
    LC_ASSERT(pIniObj);
    if (pIniObj == nullptr)
    {
        return;
    }
    // Reads the same keys as a goal, but a score zone has a computing mode in place of an owner.
    ReadValidationBoxZone(*pIniObj, rOut);
    rOut.m_iScoreComputingMode = ReadInt(*pIniObj, "ScoreComputingMode", 0);
}

void cIniLoader::ReadDefi(lcIni* pIniObj, sDefiDatas& rOut)
{
    LC_ASSERT(pIniObj);
    if (pIniObj == nullptr)
    {
        return;
    }
    ReadValidationSphereObject(*pIniObj, rOut);
    // The end value stands for an absent key, as 0 could be taken for a real number.
    rOut.m_iDefi = ReadInt(*pIniObj, "Defi", k_DEFI_MAX);
}

void cIniLoader::ReadPickUpBonus(lcIni* pIniObj, sPickUpBonusDatas& rOut)
{
    LC_ASSERT(pIniObj);
    if (pIniObj == nullptr)
    {
        return;
    }
    lcIni& rIni = *pIniObj;
    // The probabilities below lie in other sections, and looking them up moves the ini away from
    // the object's own. Its index is kept for the way back.
    const int32_t iObjectSection = rIni.GetCurrentSectionIndex();
    ReadValidationSphereObject(rIni, rOut);
    rOut.m_uShadowStyle = static_cast<uint32_t>(ReadInt(rIni, "ShadowStyle", 0));
    // A pick-up that names no bonus is of the random type.
    rOut.m_iBonusType = ReadInt(rIni, "BonusType", k_PICKUP_RANDOM_TYPE);
    rOut.m_iAmount = ReadInt(rIni, "Amount", 0);
    // Must be read before the loop below: Has searches the current section, which the loop
    // changes.
    rOut.m_dReloadTime = Has(rIni, "ReloadTime") ? atof(Text(rIni)) : 0.0;
    for (uint32_t u = 0; u < 12; ++u)
    {
        // A missing section or key gives probability 0. The array index is the position in
        // k_apBONUS_SECTIONS.
        rOut.m_aiProbabilities[u] = rIni.GetIntDefault(k_apBONUS_SECTIONS[u], "Proba", 0);
    }
    rIni.SelectSection(static_cast<uint32_t>(iObjectSection)); // the caller reads on from it
}

// --- Lights, cameras, force emitters, zone shapes ---

void cIniLoader::ReadLight(lcIni* pIniObj, sLightDatas& rOut)
{
    LC_ASSERT(pIniObj);
    if (pIniObj == nullptr)
    {
        return;
    }
    lcIni& rIni = *pIniObj;
    sLightSettings& rLi = rOut.sLi;
    ReadVector(rIni, "Lengths", rLi.m_vLengths, P3d());
    // The file gives degrees and the struct holds radians: 90 becomes about 1.5708.
    rLi.m_fConeAngle = ReadFloat(rIni, "ConeAngle", 0.0f) * k_PI_FLOAT / 180.0f;
    rLi.m_fRadius = ReadFloat(rIni, "Radius", 0.0f);
    P3d vColor;
    ReadVectorRequired(rIni, "RGBColor", vColor);
    rLi.m_uColor = ColorFromVector(vColor);
    // vColor still holds the main colour, so an absent specular colour makes both the same. The
    // order of these reads matters for that.
    ReadVectorKept(rIni, "SpecularColor", vColor);
    rLi.m_uSpecularColor = ColorFromVector(vColor);
    rLi.m_eLightingMethod = ReadInt(rIni, "LightingMethod", 0);
    rLi.m_eLightShape = ReadInt(rIni, "LightShape", 0);
    rLi.m_bDontCastShadow = ReadFlag(rIni, "DontCastShadow", false);
    rLi.m_bLightAnimate = ReadFlag(rIni, "LightAnimate", false);
    sLightDatas& out = rOut;
    // An animated light must be dynamic. This is checked before the method can be changed below,
    // so an animated, dynamic, ambient light passes.
    LC_ASSERT(!out.sLi.m_bLightAnimate || out.sLi.m_eLightingMethod == E_LIGHTINGMETHOD_DYNAMIC,
              "%s", "");
    // An ambient light is not kept as a dynamic one: its method is set to 0, the same value an
    // absent key gives.
    if (rLi.m_eLightShape == E_LIGHTSHAPE_AMBIENT &&
        rLi.m_eLightingMethod == E_LIGHTINGMETHOD_DYNAMIC)
    {
        rLi.m_eLightingMethod = 0;
    }
}

void cIniLoader::ReadForceEmitter(lcIni* pIniObj, sForceEmitterDatas& rOut)
{
    LC_ASSERT(pIniObj);
    if (pIniObj == nullptr)
    {
        return;
    }
    lcIni& rIni = *pIniObj;
    ReadVectorRequired(rIni, "SpecialBoxDownPoint", rOut.m_vSpecialBoxDown);
    ReadVectorRequired(rIni, "SpecialBoxUpPoint", rOut.m_vSpecialBoxUp);
    // Required like the box corners: an absent direction is traced and leaves a zero vector. The
    // vector is stored with the length it has in the file.
    ReadVectorRequired(rIni, "ForceDirection", rOut.m_vForceDirection);
    // Shared with water, so both take their mesh, sound, collision type and roughness from the
    // same keys.
    ReadSolidObject(rIni, rOut);
    rOut.m_uShadowStyle = static_cast<uint32_t>(ReadInt(rIni, "ShadowStyle", 0));
    rOut.m_fForcePower = ReadFloat(rIni, "ForcePower", 100.0f);
    rOut.m_bReceiveFX = ReadFlag(rIni, "ReceiveFX", false);
}

void cIniLoader::ReadAimer(lcIni* pIniObj, sAimerDatas& rOut)
{
    LC_ASSERT(pIniObj);
    if (pIniObj == nullptr)
    {
        return;
    }
    lcIni& rIni = *pIniObj;
    rOut.m_fRadius = ReadFloat(rIni, "Radius", 0.0f);
    // The largest float in all three coordinates marks an absent aim point, because the origin
    // would be a possible target.
    ReadVector(rIni, "AimPoint", rOut.m_vAimPoint,
               P3d(k_LARGEST_FLOAT, k_LARGEST_FLOAT, k_LARGEST_FLOAT));
    rOut.m_fStrength = ReadFloat(rIni, "Strength", 0.5f);
    rOut.m_fDistanceMin = ReadFloat(rIni, "DistanceMin", 20.0f);
    rOut.m_fMaxAimingDistance = ReadFloat(rIni, "MaxAimingDistance", 80.0f);
}

void cIniLoader::ReadPovCamera(lcIni* pIniObj, sPovCameraDatas& rOut)
{
    LC_ASSERT(pIniObj);
    if (pIniObj == nullptr)
    {
        return;
    }
    lcIni& rIni = *pIniObj;
    // The index is kept as a float, so a fractional value in the file is not cut off.
    rOut.m_fPOVIndex = ReadFloat(rIni, "POVIndex", 0.0f);
    rOut.m_fAimDist = ReadFloat(rIni, "AimDist", 1.0f);
    rOut.m_fUpRange = ReadFloat(rIni, "UpRange", 0.0f);
    rOut.m_fAngleRange = ReadFloat(rIni, "AngleRange", 0.0f);
    rOut.m_fSpeed = ReadFloat(rIni, "Speed", 0.0f);
}

// Differs from ReadBoxPrimitive only in the default type, 0 here. Absent lengths keep what the
// caller put into the struct.
void cIniLoader::ReadPrimitive(lcIni& rIni, sZonePrimDatas& rOut)
{
    rOut.m_ePrimitiveType = ReadPrimitiveType(rIni, "PrimitiveType", 0);
    ReadVectorKept(rIni, "Lengths", rOut.m_vLengths);
}

void cIniLoader::ReadBoxPrimitive(lcIni& rIni, sZonePrimDatas& rOut)
{
    // An absent or unknown type gives 2 here, so the choice between the two readers matters only
    // for sections without a valid type.
    rOut.m_ePrimitiveType = ReadPrimitiveType(rIni, "PrimitiveType", 2);
    ReadVectorKept(rIni, "Lengths", rOut.m_vLengths);
}

// Without the key the string is released, so a caller that uses the same string again does not see
// the previous object's type.
void cIniLoader::ReadObjectType(lcIni& rIni, lcStringAlloc& rOut)
{
    if (Has(rIni, "ObjectType"))
    {
        rOut.Assign(rIni.GetCurrentValue());
    }
    else
    {
        rOut.Free();
    }
}

// Both corners are required and traced when absent. The script type is optional and defaults to 1.
void cIniLoader::ReadScriptedCamera(lcIni& rIni, P3d& rBoxDown, P3d& rBoxUp, int32_t& riScriptType)
{
    ReadVectorRequired(rIni, "DetectionBoxDownPoint", rBoxDown);
    ReadVectorRequired(rIni, "DetectionBoxUpPoint", rBoxUp);
    riScriptType = ReadInt(rIni, "ScriptType", 1);
}

void cIniLoader::ReadZoneBox(lcIni& rIni, P3d& rLengths, lcStringFixed<126>* pFileName)
{
    ReadVectorRequired(rIni, "Lengths", rLengths);
    // A null pointer means the caller has no use for a file name, and the key is then not looked
    // up.
    if (pFileName != nullptr)
    {
        ReadString(rIni, "Filename", *pFileName);
    }
}
