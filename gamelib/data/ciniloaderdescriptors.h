#pragma once
#include <cstdint>

class cWorldAccess;
class lcIni;
class lcIniWriter;
class lgMatrix;
class lcStringAlloc;
template <uint32_t N> class lcStringFixed;
struct P3d;
struct sAnimParticleDatas;
struct sAnimationDatas;
struct sParticleDatas;
struct sBillboardDatas;
struct sLensFlareDatas;
struct sReflectorDatas;
struct sFogDatas;
struct sComDatas;
struct sDefaultObjectDatas;
struct sPhysicObjectDatas;
struct sPhysicObjectOwnersDatas;
struct sJointPrimitiveDatas;
struct sBreakableDatas;
struct sLauncherDatas;
struct sWaterDatas;
struct sRisingWaterDatas;
struct sTrackPartDatas;
struct sLoopingDatas;
struct sCheckpointDatas;
struct sGoalDatas;
struct sScoreZoneDatas;
struct sDefiDatas;
struct sPickUpBonusDatas;
struct sLightDatas;
struct sForceEmitterDatas;
struct sAimerDatas;
struct sPovCameraDatas;
struct sZonePrimDatas;

// Readers of the object descriptors ("Bin/Descriptors/") and of the placement of a level
// section. Each takes an opened INI whose current section is the object's section, fills the
// record in place and returns; none opens a file, creates an object or sends anything. Keys
// are looked up in the current section ignoring case; an absent key takes its default. A
// missing INI, a name that is not in its table and an out-of-range value are assertion
// reports; after a report the reader goes on, and a name not in its table leaves the key's
// default. Main thread only.
namespace cIniLoader
{
// Placement (Position, DirectionAT, DirectionUP) and Filename of a level section.
void ReadComDatas(lcIni* pIniObj, sComDatas& rOut);
// Rows 0 to 3 of rOut from a position and an at direction, with an up direction when given.
void BuildPlacementMatrix(const P3d& rPosition, const P3d& rAt, const P3d& rUp, bool bUpGiven,
                          lgMatrix& rOut);
// One section named after the file name: the placement when given, then Filename.
void WritePlacement(lcIniWriter& rWriter, const sComDatas& rDatas);

void ReadAnimation(lcIni& rIni, sAnimationDatas& rOut);
void ReadParticles(lcIni& rIni, sParticleDatas& rOut);
void ReadBillboard(lcIni& rIni, sBillboardDatas& rOut);
void ReadLensFlare(lcIni& rIni, sLensFlareDatas& rOut);
void ReadReflector(lcIni& rIni, sReflectorDatas& rOut);
void ReadFog(lcIni& rIni, sFogDatas& rOut);
// Every display part; the caller constructs the record first.
void ReadAnimParticles(lcIni* pIniObj, sAnimParticleDatas& rOut);
// Decor objects and pure colliders; the caller constructs the record first.
void ReadDefaultObject(lcIni& rIni, sDefaultObjectDatas& rOut);

void ReadPhysicObject(lcIni* pIniObj, sPhysicObjectDatas& rOut);
void ReadPhysicObjectOwners(lcIni* pIniObj, sPhysicObjectOwnersDatas& rOut);
void ReadJointPrimitive(lcIni* pIniObj, sJointPrimitiveDatas& rOut);
void ReadBreakable(lcIni* pIniObj, sBreakableDatas& rOut);
// Expects an empty launchable sequence; a count below 0 or above 1000 is reported and read as 0.
void ReadLauncher(lcIni* pIniObj, sLauncherDatas& rOut);
void ReadWater(lcIni* pIniObj, sWaterDatas& rOut);
void ReadRisingWater(lcIni* pIniObj, sRisingWaterDatas& rOut);

// Chains an unplaced track part to the previous one (resident id, 0 none). Without a world
// access the placement is kept as it is and marked given, after the report of a missing one.
void ChainTrackPartPlacement(cWorldAccess* pWorldAccess, sComDatas& rComDatas,
                             uint32_t uPreviousTrackPart);
void ReadTrackPart(lcIni* pIniObj, cWorldAccess* pWorldAccess, uint32_t uPreviousTrackPart,
                   sComDatas& rComDatas, sTrackPartDatas& rOut);
void ReadLooping(lcIni* pIniObj, cWorldAccess* pWorldAccess, uint32_t uPreviousTrackPart,
                 sComDatas& rComDatas, sLoopingDatas& rOut);
void ReadCheckpoint(lcIni* pIniObj, cWorldAccess* pWorldAccess, uint32_t uPreviousTrackPart,
                    sComDatas& rComDatas, sCheckpointDatas& rOut);
void ReadGoal(lcIni* pIniObj, sGoalDatas& rOut);
void ReadScoreZone(lcIni* pIniObj, sScoreZoneDatas& rOut);
void ReadDefi(lcIni* pIniObj, sDefiDatas& rOut);
// Also reads Proba of the twelve bonus sections; the object's section is current again after.
void ReadPickUpBonus(lcIni* pIniObj, sPickUpBonusDatas& rOut);

void ReadLight(lcIni* pIniObj, sLightDatas& rOut);
void ReadForceEmitter(lcIni* pIniObj, sForceEmitterDatas& rOut);
void ReadAimer(lcIni* pIniObj, sAimerDatas& rOut);
void ReadPovCamera(lcIni* pIniObj, sPovCameraDatas& rOut);
void ReadPrimitive(lcIni& rIni, sZonePrimDatas& rOut);    // default shape NONE
void ReadBoxPrimitive(lcIni& rIni, sZonePrimDatas& rOut); // default shape BOX

// The level loader's own keys. ObjectType: empty when absent.
void ReadObjectType(lcIni& rIni, lcStringAlloc& rOut);
// DetectionBoxDownPoint and DetectionBoxUpPoint ((0, 0, 0) and a trace when absent) and
// ScriptType (1 when absent).
void ReadScriptedCamera(lcIni& rIni, P3d& rBoxDown, P3d& rBoxUp, int32_t& riScriptType);
// Lengths ((0, 0, 0) and a trace when absent) and, when pFileName is given, Filename.
void ReadZoneBox(lcIni& rIni, P3d& rLengths, lcStringFixed<126>* pFileName);
} // namespace cIniLoader
