/*
 * Ties input names and scan codes to the numbers of the input enumerations. Three constant tables
 * pair each enumeration value with its name, and each has a count that includes the closing "The
 * end" row. A fourth table, filled by a constexpr function during compilation, turns the scan code
 * of a Windows key message into a key. lwScanCodeToKey takes the index from the message's lParam
 * and reads that table, with lkNULL for a position that has no key. Nothing here changes at run
 * time, so the lookups need no set-up call.
 */
#include "lckeys.h"

#include "lcglobals.h"

// Kept out of line so that the lwEnumValue template in the header can report without pulling in
// the logging header. The constructor has stored the value before it calls this, so nothing is
// rejected: E_KEYS(170) is reported and still holds 170. Negative values are not reported, as the
// constructor tests the upper bound alone.
void lwReportInvalidEnum(int32_t iValue)
{
    LC_ERROR("%d is not a valid enum", iValue);
}

// Search this table by m_iValue, not by position. Row and value agree up to row 149 (lkPAD_LEFT),
// but the alias lkPAD_FIRST takes row 150 with value 149 again, so lkPAD_RIGHT, value 150, sits in
// row 151. A new key needs the same number here as in E_KEYS, because nothing checks the two
// against each other.
const sKeyName k_aKeyNames[] = {
    {0, 0, "lkNULL"},
    {1, 0, "lkESC"},
    {2, 0, "lkF1"},
    {3, 0, "lkF2"},
    {4, 0, "lkF3"},
    {5, 0, "lkF4"},
    {6, 0, "lkF5"},
    {7, 0, "lkF6"},
    {8, 0, "lkF7"},
    {9, 0, "lkF8"},
    {10, 0, "lkF9"},
    {11, 0, "lkF10"},
    {12, 0, "lkF11"},
    {13, 0, "lkF12"},
    {14, 0, "lkTILD"},
    {15, 0, "lk1"},
    {16, 0, "lk2"},
    {17, 0, "lk3"},
    {18, 0, "lk4"},
    {19, 0, "lk5"},
    {20, 0, "lk6"},
    {21, 0, "lk7"},
    {22, 0, "lk8"},
    {23, 0, "lk9"},
    {24, 0, "lk0"},
    {25, 0, "lkMINUS"},
    {26, 0, "lkEQUALS"},
    {27, 0, "lkBACKSP"},
    {28, 0, "lkTAB"},
    {29, 0, "lkQ"},
    {30, 0, "lkW"},
    {31, 0, "lkE"},
    {32, 0, "lkR"},
    {33, 0, "lkT"},
    {34, 0, "lkY"},
    {35, 0, "lkU"},
    {36, 0, "lkI"},
    {37, 0, "lkO"},
    {38, 0, "lkP"},
    {39, 0, "lkLBRACKET"},
    {40, 0, "lkRBRACKET"},
    {41, 0, "lkENTER"},
    {42, 0, "lkCAPSLK"},
    {43, 0, "lkA"},
    {44, 0, "lkS"},
    {45, 0, "lkD"},
    {46, 0, "lkF"},
    {47, 0, "lkG"},
    {48, 0, "lkH"},
    {49, 0, "lkJ"},
    {50, 0, "lkK"},
    {51, 0, "lkL"},
    {52, 0, "lkSEMICOLON"},
    {53, 0, "lkAPOSTROPHE"},
    {54, 0, "lkGRAVE"},
    {55, 0, "lkLSHIFT"},
    {56, 0, "lkBACKSLASH"},
    {57, 0, "lkZ"},
    {58, 0, "lkX"},
    {59, 0, "lkC"},
    {60, 0, "lkV"},
    {61, 0, "lkB"},
    {62, 0, "lkN"},
    {63, 0, "lkM"},
    {64, 0, "lkCOMMA"},
    {65, 0, "lkPERIOD"},
    {66, 0, "lkSLASH"},
    {67, 0, "lkRSHIFT"},
    {68, 0, "lkLCTRL"},
    {69, 0, "lkLWIN"},
    {70, 0, "lkLALT"},
    {71, 0, "lkSPACE"},
    {72, 0, "lkRALT"},
    {73, 0, "lkRWIN"},
    {74, 0, "lkWINMENU"},
    {75, 0, "lkRCTRL"},
    {76, 0, "lkSYSTEM"},
    {77, 0, "lkSTOPSCROLL"},
    {78, 0, "lkPAUSE"},
    {79, 0, "lkINS"},
    {80, 0, "lkHOME"},
    {81, 0, "lkPGUP"},
    {82, 0, "lkDEL"},
    {83, 0, "lkEND"},
    {84, 0, "lkPGDN"},
    {85, 0, "lkUP"},
    {86, 0, "lkDOWN"},
    {87, 0, "lkLEFT"},
    {88, 0, "lkRIGHT"},
    {89, 0, "lkPADNUMLOCK"},
    {90, 0, "lkPADDIVIDE"},
    {91, 0, "lkPADTIMES"},
    {92, 0, "lkPADMINUS"},
    {93, 0, "lkPADHOME"},
    {94, 0, "lkPADUP"},
    {95, 0, "lkPADPGUP"},
    {96, 0, "lkPADPLUS"},
    {97, 0, "lkPADLEFT"},
    {98, 0, "lkPAD5"},
    {99, 0, "lkPADRIGHT"},
    {100, 0, "lkPADEND"},
    {101, 0, "lkPADDOWN"},
    {102, 0, "lkPADPGDN"},
    {103, 0, "lkPADENTER"},
    {104, 0, "lkPADINS"},
    {105, 0, "lkPADDEL"},
    {106, 0, "lkOEM102"},
    {107, 0, "lkF13"},
    {108, 0, "lkF14"},
    {109, 0, "lkF15"},
    {110, 0, "lkKANA"},
    {111, 0, "lkABNT_C1"},
    {112, 0, "lkCONVERT"},
    {113, 0, "lkNOCONVERT"},
    {114, 0, "lkYEN"},
    {115, 0, "lkABNT_C2"},
    {116, 0, "lkNUMPADEQUALS"},
    {117, 0, "lkPREVTRACK"},
    {118, 0, "lkAT"},
    {119, 0, "lkCOLON"},
    {120, 0, "lkUNDERLINE"},
    {121, 0, "lkKANJI"},
    {122, 0, "lkSTOP"},
    {123, 0, "lkAX"},
    {124, 0, "lkUNLABELED"},
    {125, 0, "lkNEXTTRACK"},
    {126, 0, "lkMUTE"},
    {127, 0, "lkCALCULATOR"},
    {128, 0, "lkPLAYPAUSE"},
    {129, 0, "lkMEDIASTOP"},
    {130, 0, "lkVOLUMEDOWN"},
    {131, 0, "lkVOLUMEUP"},
    {132, 0, "lkWEBHOME"},
    {133, 0, "lkWEBSEARCH"},
    {134, 0, "lkWEBFAVORITES"},
    {135, 0, "lkWEBREFRESH"},
    {136, 0, "lkWEBSTOP"},
    {137, 0, "lkWEBFORWARD"},
    {138, 0, "lkWEBBACK"},
    {139, 0, "lkMYCOMPUTER"},
    {140, 0, "lkMAIL"},
    {141, 0, "lkMEDIASELECT"},
    {142, 0, "lkPOWER"},
    {143, 0, "lkSLEEP"},
    {144, 0, "lkWAKE"},
    {145, 0, "lkMOUSE_LEFTBUTTON"},
    {146, 0, "lkMOUSE_RIGHTBUTTON"},
    {147, 0, "lkMOUSE_MIDDLEBUTTON"},
    {148, 0, "lkMOUSE_WHEEL"},
    {149, 0, "lkPAD_LEFT"},
    {149, 0, "lkPAD_FIRST"},
    {150, 0, "lkPAD_RIGHT"},
    {151, 0, "lkPAD_UP"},
    {152, 0, "lkPAD_DOWN"},
    {153, 0, "lkPAD_BACK"},
    {153, 0, "lkPAD_SELECT"},
    {154, 0, "lkPAD_START"},
    {155, 0, "lkPAD_A"},
    {155, 0, "lkPAD_CROSS"},
    {156, 0, "lkPAD_B"},
    {156, 0, "lkPAD_CIRCLE"},
    {157, 0, "lkPAD_X"},
    {157, 0, "lkPAD_SQUARE"},
    {158, 0, "lkPAD_Y"},
    {158, 0, "lkPAD_TRIANGLE"},
    {159, 0, "lkPAD_L1"},
    {160, 0, "lkPAD_R1"},
    {161, 0, "lkPAD_L2"},
    {162, 0, "lkPAD_R2"},
    {163, 0, "lkPAD_LEFTANALOGBUTTON"},
    {164, 0, "lkPAD_RIGHTANALOGBUTTON"},
    {165, 0, "lkPAD_LEFTANALOGUP"},
    {166, 0, "lkPAD_LEFTANALOGDOWN"},
    {167, 0, "lkPAD_LEFTANALOGLEFT"},
    {168, 0, "lkPAD_LEFTANALOGRIGHT"},    {170, 0, "The end"},
};
// Counts the closing row too: 175 names and "The end" make 176. The division has to stand in this
// file, since the header declares the array without a size and sizeof would not compile there. The
// extern declaration in the header also gives these const objects external linkage, which they
// would otherwise lack.
const uint32_t k_uKeyNameCount = sizeof(k_aKeyNames) / sizeof(k_aKeyNames[0]);

// Holds single modifiers, not sums: Shift with Ctrl gives 1 + 2 = 3, which has no row, so a
// combination must be split into its bits first. From 8 upwards the values are pad numbers rather
// than bits; 9 means the second pad, not pad plus Shift.
const sKeyName k_aKeyModiferNames[] = {
    {0, 0, "E_KEYMODIFER_NONE"},      {1, 0, "E_KEYMODIFER_SHIFT"},
    {2, 0, "E_KEYMODIFER_CTRL"},      {4, 0, "E_KEYMODIFER_ALT"},
    {8, 0, "E_KEYMODIFER_PAD_START"}, {8, 0, "E_KEYMODIFER_PAD1"},
    {9, 0, "E_KEYMODIFER_PAD2"},      {10, 0, "E_KEYMODIFER_PAD3"},
    {11, 0, "E_KEYMODIFER_PAD4"},     {13, 0, "The end"},
};
// 9 names and the closing row give 10.
const uint32_t k_uKeyModiferNameCount = sizeof(k_aKeyModiferNames) / sizeof(k_aKeyModiferNames[0]);

// Starts at value 1, so row 0 holds event 1 and position is always one less than the value among
// the named rows. E_INPUTEVENT_NONE has no name here.
const sKeyName k_aInputEventNames[] = {
    {1, 0, "E_INPUTEVENT_MOUSE_MOVE"},
    {2, 0, "E_INPUTEVENT_MOUSE_WHEELMOVE"},
    {3, 0, "E_INPUTEVENT_MOUSE_BUTTONDOWN"},
    {4, 0, "E_INPUTEVENT_MOUSE_BUTTONUP"},
    {5, 0, "E_INPUTEVENT_MOUSE_DOUBLE_CLICK"},
    {6, 0, "E_INPUTEVENT_KEY_DOWN"},
    {7, 0, "E_INPUTEVENT_KEY_UP"},
    {8, 0, "E_INPUTEVENT_CHAR"},
    {9, 0, "E_INPUTEVENT_PAD_BUTTONDOWN"},
    {10, 0, "E_INPUTEVENT_PAD_BUTTONUP"},
    {11, 0, "E_INPUTEVENT_PAD_ANALOGLEFT"},
    {12, 0, "E_INPUTEVENT_PAD_ANALOGLEFTRESET"},
    {13, 0, "E_INPUTEVENT_PAD_ANALOGRIGHT"},
    {14, 0, "E_INPUTEVENT_PAD_ANALOGRIGHTRESET"},
    {15, 0, "E_INPUTEVENT_PAD_TRIGGERLEFT"},
    {16, 0, "E_INPUTEVENT_PAD_TRIGGERRIGHT"},
    {17, 0, "E_INPUTEVENT_PAD_REMOVED"},
    {18, 0, "E_INPUTEVENT_PAD_PLUGGED"},
    {20, 0, "The end"},
};
// 18 names and the closing row give 19.
const uint32_t k_uInputEventNameCount = sizeof(k_aInputEventNames) / sizeof(k_aInputEventNames[0]);

namespace
{
// Wraps the array in a struct because a function cannot return a bare array, and BuildScanTable
// has to return the whole table by value.
struct sScanTable
{
    // Key numbers by scan code, with 0x80 added for extended keys. Plain integers are used because
    // the converting constructor of E_KEYS is not constexpr.
    int32_t m_aKeys[256];
};

// Fills the runs of neighbouring scan codes with loops and the scattered ones from a list. The
// ranges do not overlap, so the order of the blocks does not matter.
constexpr sScanTable BuildScanTable()
{
    // The zero fill is what makes an unassigned index read as lkNULL, whose value is 0.
    sScanTable tTable = {};
    // The digit row has 0 after 9, as on the keyboard: i = 0 puts lk1 at 0x02 and i = 9 puts lk0
    // at 0x0B.
    constexpr int32_t k_aDigits[] = {E_KEYS::lk1, E_KEYS::lk2, E_KEYS::lk3, E_KEYS::lk4,
                                     E_KEYS::lk5, E_KEYS::lk6, E_KEYS::lk7, E_KEYS::lk8,
                                     E_KEYS::lk9, E_KEYS::lk0};
    for (int32_t i = 0; i < 10; ++i)
        tTable.m_aKeys[0x02 + i] = k_aDigits[i];
    // Letters are listed in keyboard order because scan codes follow key position, not the
    // alphabet. These ten take 0x10 to 0x19.
    constexpr int32_t k_aTopRow[] = {E_KEYS::lkQ, E_KEYS::lkW, E_KEYS::lkE, E_KEYS::lkR,
                                     E_KEYS::lkT, E_KEYS::lkY, E_KEYS::lkU, E_KEYS::lkI,
                                     E_KEYS::lkO, E_KEYS::lkP};
    for (int32_t i = 0; i < 10; ++i)
        tTable.m_aKeys[0x10 + i] = k_aTopRow[i];
    // Nine keys, 0x1E to 0x26; the semicolon and apostrophe that follow at 0x27 and 0x28 come from
    // the list below.
    constexpr int32_t k_aHomeRow[] = {E_KEYS::lkA, E_KEYS::lkS, E_KEYS::lkD, E_KEYS::lkF,
                                      E_KEYS::lkG, E_KEYS::lkH, E_KEYS::lkJ, E_KEYS::lkK,
                                      E_KEYS::lkL};
    for (int32_t i = 0; i < 9; ++i)
        tTable.m_aKeys[0x1E + i] = k_aHomeRow[i];
    // Seven keys, 0x2C to 0x32.
    constexpr int32_t k_aBottomRow[] = {E_KEYS::lkZ, E_KEYS::lkX, E_KEYS::lkC, E_KEYS::lkV,
                                        E_KEYS::lkB, E_KEYS::lkN, E_KEYS::lkM};
    for (int32_t i = 0; i < 7; ++i)
        tTable.m_aKeys[0x2C + i] = k_aBottomRow[i];
    // Depends on lkF1 to lkF10 being consecutive in E_KEYS: i = 9 stores 2 + 9 = 11, lkF10, at
    // 0x44. F11 and F12 are not adjacent to this run in scan codes and are listed singly at 0x57
    // and 0x58.
    for (int32_t i = 0; i < 10; ++i)
        tTable.m_aKeys[0x3B + i] = E_KEYS::lkF1 + i;

    // The same scan code can mean two keys that differ in the extended flag: 0x47 is Home on the
    // numeric pad, while 0x47 + 0x80 = 0xC7 is the separate Home key. Indexes not named here or in
    // the loops, such as 0x46, stay lkNULL.
    constexpr struct
    {
        int32_t m_iIndex;
        int32_t m_iKey;
    } k_aSingles[] = {
        {0x01, E_KEYS::lkESC},        {0x0C, E_KEYS::lkMINUS},      {0x0D, E_KEYS::lkEQUALS},
        {0x0E, E_KEYS::lkBACKSP},     {0x0F, E_KEYS::lkTAB},        {0x1A, E_KEYS::lkLBRACKET},
        {0x1B, E_KEYS::lkRBRACKET},   {0x1C, E_KEYS::lkENTER},      {0x1D, E_KEYS::lkLCTRL},
        {0x27, E_KEYS::lkSEMICOLON},  {0x28, E_KEYS::lkAPOSTROPHE}, {0x29, E_KEYS::lkGRAVE},
        {0x2A, E_KEYS::lkLSHIFT},     {0x2B, E_KEYS::lkBACKSLASH},  {0x33, E_KEYS::lkCOMMA},
        {0x34, E_KEYS::lkPERIOD},     {0x35, E_KEYS::lkSLASH},      {0x36, E_KEYS::lkRSHIFT},
        {0x37, E_KEYS::lkPADTIMES},   {0x38, E_KEYS::lkLALT},       {0x39, E_KEYS::lkSPACE},
        {0x3A, E_KEYS::lkCAPSLK},     {0x45, E_KEYS::lkPADNUMLOCK}, {0x47, E_KEYS::lkPADHOME},
        {0x48, E_KEYS::lkPADUP},      {0x49, E_KEYS::lkPADPGUP},    {0x4A, E_KEYS::lkPADMINUS},
        {0x4B, E_KEYS::lkPADLEFT},    {0x4C, E_KEYS::lkPAD5},       {0x4D, E_KEYS::lkPADRIGHT},
        {0x4E, E_KEYS::lkPADPLUS},    {0x4F, E_KEYS::lkPADEND},     {0x50, E_KEYS::lkPADDOWN},
        {0x51, E_KEYS::lkPADPGDN},    {0x52, E_KEYS::lkPADINS},     {0x53, E_KEYS::lkPADDEL},
        {0x56, E_KEYS::lkBACKSLASH},  {0x57, E_KEYS::lkF11},        {0x58, E_KEYS::lkF12},
        // extended keys: scan code + 0x80
        {0x9C, E_KEYS::lkPADENTER},   {0x9D, E_KEYS::lkRCTRL},      {0xB5, E_KEYS::lkPADDIVIDE},
        {0xB8, E_KEYS::lkRALT},       {0xC5, E_KEYS::lkPADNUMLOCK}, {0xC7, E_KEYS::lkHOME},
        {0xC8, E_KEYS::lkUP},         {0xC9, E_KEYS::lkPGUP},       {0xCB, E_KEYS::lkLEFT},
        {0xCD, E_KEYS::lkRIGHT},      {0xCF, E_KEYS::lkEND},        {0xD0, E_KEYS::lkDOWN},
        {0xD1, E_KEYS::lkPGDN},       {0xD2, E_KEYS::lkINS},        {0xD3, E_KEYS::lkDEL},
        {0xDB, E_KEYS::lkLWIN},       {0xDD, E_KEYS::lkRWIN},
    };
    // An index outside the 256 entries would stop the build, since constant evaluation does not
    // allow an out-of-bounds write.
    for (const auto& rSingle : k_aSingles)
        tTable.m_aKeys[rSingle.m_iIndex] = rSingle.m_iKey;
    return tTable;
}

// Being constexpr, the table is ready before any constructor of a global object runs.
constexpr sScanTable k_tScanTable = BuildScanTable();
}

// Right Ctrl arrives as scan code 0x1D with bit 24 set: 0x1D + 0x80 = 0x9D, which holds lkRCTRL.
// Without the bit, index 0x1D gives lkLCTRL.
E_KEYS lwScanCodeToKey(intptr_t iLParam)
{
    // The scan code and the extended flag lie in the low 32 bits, so narrowing a 64-bit lParam
    // loses nothing that is used here.
    uint32_t uValue = static_cast<uint32_t>(iLParam);
    uint32_t uIndex = (uValue >> 16) & 0xFF;
    if (uValue & (1u << 24))
        uIndex += 0x80;
    // The sum can reach 0xFF + 0x80 = 383, past the end of the array. The highest extended scan
    // code that still fits is 0x7F, at index 255.
    if (uIndex >= 256)
        return E_KEYS::lkNULL;  // extended scan codes of 0x80 and above have no entry
    // The integer becomes an E_KEYS through its range-checking constructor; the stored keys are
    // all below 170, so no report is made.
    return k_tScanTable.m_aKeys[uIndex];
}

// Empty because the table is a compile-time constant; calling it early, late or repeatedly makes
// no difference.
void lwInitScanCodeTable()
{
}
