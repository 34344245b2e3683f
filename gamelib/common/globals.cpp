/*
 * Holds name tables for enum values, lookups in them and two default constructors. Each lookup
 * passes its table with the full row count, end row included, to the shared searches of
 * globalsbase, so that count has to change with the table.
 */
#include "globals.h"

#include <cfloat>

const sEnumName k_aCHEAT_CODE_NAMES[7] = {
    {-1, 0, ""},         {0, 0, "FastRocket"}, {1, 0, "GoldenRide"}, {2, 0, "VoiceSounds"},
    {3, 0, "TurboPack"}, {4, 0, "Max"},        {5, 0, "The end"}};

const sEnumName k_aCOLLISION_TYPE_NAMES[5] = {
    {0, 0, "NONE"}, {1, 0, "IMMATERIAL"}, {2, 0, "SOLID"}, {3, 0, "MAX"}, {4, 0, "The end"}};

const sEnumName k_aPRIMITIVE_NAMES[11] = {{0, 0, "NONE"},    {1, 0, "SPHERE"},   {2, 0, "BOX"},
                                          {3, 0, "PLANE"},   {4, 0, "CYLINDER"}, {5, 0, "CONE"},
                                          {6, 0, "CAPSULE"}, {7, 0, "RAY"},      {8, 0, "DUMMY"},
                                          {9, 0, "MAX"},     {10, 0, "The end"}};

// Rows 0 to 10 stand at the index of their own value, while the row at index 11 holds 12. The
// folder table has the same layout, so one language value indexes both.
const sEnumName k_aLANGUAGE_NAMES[12] = {
    {0, 0, "Default"},  {1, 0, "French"},     {2, 0, "English"},  {3, 0, "German"},
    {4, 0, "Spanish"},  {5, 0, "Italian"},    {6, 0, "Japanese"}, {7, 0, "Korean"},
    {8, 0, "Tchinese"}, {9, 0, "Portuguese"}, {10, 0, "Dutch"},   {12, 0, "The end"}};

const sEnumName k_aLANGUAGE_FOLDERS[12] = {
    {0, 0, ""},    {1, 0, "FR/"}, {2, 0, ""},    {3, 0, "DE/"}, {4, 0, "SP/"},  {5, 0, "IT/"},
    {6, 0, "JP/"}, {7, 0, "KR/"}, {8, 0, "CH/"}, {9, 0, "PT/"}, {10, 0, "NL/"}, {12, 0, "The end"}};

// The closing rows are searched too: 9 gives "MAX", 10 gives "The end" and 11 gives null.
const char* GetPrimitiveName(int32_t iPrimitive)
{
    return GetEnumName(k_aPRIMITIVE_NAMES, 11, iPrimitive);
}

const sEnumName* FindPrimitiveByName(const char* pName)
{
    return FindEnumByName(k_aPRIMITIVE_NAMES, 11, pName);
}

const sEnumName* FindCollisionTypeByName(const char* pName)
{
    return FindEnumByName(k_aCOLLISION_TYPE_NAMES, 5, pName);
}

sGraphNodeInfo::sGraphNodeInfo()
{
    for (uint32_t& u : m_auWords)
    {
        u = 0;
    }
    for (float& f : m_afLimits)
    {
        f = FLT_MAX;
    }
}

sLevelRules::sLevelRules()
{
    for (int32_t i = 0; i < 8; ++i)
    {
        // One team per slot, which matches the defaults of eight teams with one player each.
        m_aeTeams[i] = E_PLAYER_TEAMS(i);
    }
}
