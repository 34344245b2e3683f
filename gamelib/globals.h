/*
 * Wraps plain integers in enum types that share ReportInvalidEnumGlobals as their report function,
 * and declares the name tables and lookups that lead from such values to text or back. The first
 * template argument of each type equals its MAX enumerator, so the two must change together when a
 * value is added.
 */
#pragma once
#include <cstdint>

#include "globalsbase.h"   // cEnumValue, sEnumName

inline void ReportInvalidEnumGlobals(int32_t iValue) { LC_ERROR("%d is not a valid enum", iValue); }

class E_CHEAT_CODES : public cEnumValue<4, ReportInvalidEnumGlobals>
{
public:
    using cEnumValue::cEnumValue;
    // This enum starts at -1, so the codes proper run from 0 to 3 and MAX comes out as 4.
    enum { E_CHEAT_CODE_NONE = -1, E_CHEAT_CODE_FASTROCKET = 0, E_CHEAT_CODE_GOLDENRIDE,
           E_CHEAT_CODE_VOICESOUNDS, E_CHEAT_CODE_TURBOPACK, E_CHEAT_CODE_MAX };
};

class E_PRIMITIVES : public cEnumValue<9, ReportInvalidEnumGlobals>
{
public:
    using cEnumValue::cEnumValue;
    enum { E_PRIMITIVE_NONE = 0, E_PRIMITIVE_SPHERE, E_PRIMITIVE_BOX, E_PRIMITIVE_PLANE,
           E_PRIMITIVE_CYLINDER, E_PRIMITIVE_CONE, E_PRIMITIVE_CAPSULE, E_PRIMITIVE_RAY,
           E_PRIMITIVE_DUMMY, E_PRIMITIVE_MAX };
};

class E_COLLISION_TYPES : public cEnumValue<3, ReportInvalidEnumGlobals>
{
public:
    using cEnumValue::cEnumValue;
    enum { E_COLLISION_TYPE_NONE = 0, E_COLLISION_TYPE_IMMATERIAL, E_COLLISION_TYPE_SOLID,
           E_COLLISION_TYPE_MAX };
};

// Each length is the enumerator count plus one: 6 + 1 here, 4 + 1 and 10 + 1 below.
extern const sEnumName k_aCHEAT_CODE_NAMES[7];
extern const sEnumName k_aCOLLISION_TYPE_NAMES[5];
extern const sEnumName k_aPRIMITIVE_NAMES[11];
// Language names and picture folders, indexed by the E_LANGUAGES values 0-10; end value 12.
extern const sEnumName k_aLANGUAGE_NAMES[12];
extern const sEnumName k_aLANGUAGE_FOLDERS[12];

const char* GetPrimitiveName(int32_t iPrimitive);                 // null when unknown
const sEnumName* FindPrimitiveByName(const char* pName);          // ignoring case
const sEnumName* FindCollisionTypeByName(const char* pName);      // ignoring case

// Record attached to each road-graph node.
struct sGraphNodeInfo
{
    sGraphNodeInfo();

    uint32_t m_auWords[15];
    float m_afLimits[3];   // largest finite float until set
};
