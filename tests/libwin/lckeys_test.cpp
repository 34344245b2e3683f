// Input enumerations, their name tables and the scan-code table.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "coreservices.h"
#include "lckeys.h"
#include "lcglobals.h"

namespace
{
// Each enumeration reports values from its limit upwards as errors, yet still stores them
// unchanged. Negative values are stored without a report.
TEST(lwEnumValue, ValuesAtOrAboveTheLimitAreReportedAndKept)
{
    cTestCoreServices tServices;
    // Lambdas without captures convert to plain function pointers, which lets three unrelated
    // types share one loop. Each builds the enumeration from a raw number and returns what it
    // kept.
    const struct
    {
        const char* m_pName;
        int32_t (*m_pMake)(int32_t);
        int32_t m_iFirstRefused;
    } k_aEnums[] = {
        {"E_INPUTEVENT", [](int32_t i) { return E_INPUTEVENT(i).Get(); }, 20},
        {"E_KEYS", [](int32_t i) { return E_KEYS(i).Get(); }, 170},
        {"E_KEYMODIFER", [](int32_t i) { return E_KEYMODIFER(i).Get(); }, 13},
    };
    for (const auto& rEnum : k_aEnums)
    {
        SCOPED_TRACE(rEnum.m_pName);
        // The values lie on both sides of the limit: for E_KEYMODIFER, 12 must pass silently while
        // 13 and 1000 are reported.
        for (int32_t iValue : {-1, 0, rEnum.m_iFirstRefused - 1, rEnum.m_iFirstRefused, 1000})
        {
            SCOPED_TRACE(iValue);
            // Reports accumulate in the services, so they are cleared to make the count below
            // belong to this value alone.
            tServices.ClearReports();
            EXPECT_EQ(rEnum.m_pMake(iValue), iValue);
            bool bReported = iValue >= rEnum.m_iFirstRefused;
            EXPECT_EQ(tServices.CountReports(E_ERRORCHANNEL_ERROR), bReported ? 1 : 0);
            if (bReported)
            {
                EXPECT_TRUE(tServices.HasReport(E_ERRORCHANNEL_ERROR,
                                                std::to_string(iValue) + " is not a valid enum"));
            }
        }
    }
}

TEST(sInputEvent, NewEventIsAllZeroAndTwentyBytes)
{
    sInputEvent tEvent;
    // Comparing raw bytes covers every field and any padding, so a field that the constructor
    // leaves unset can fail here.
    unsigned char aZero[sizeof(sInputEvent)] = {};
    EXPECT_EQ(memcmp(&tEvent, aZero, sizeof(tEvent)), 0);
    EXPECT_EQ(sizeof(sInputEvent), 20u);
}

// Checks one name table whose last entry is the end marker; uCount includes that marker. A failed
// ASSERT leaves only this helper, and the caller goes on with its next table.
void CheckTable(const sKeyName* pTable, uint32_t uCount, int32_t iEnd, uint32_t uExpectedCount)
{
    // Must come first: a matching, nonzero count is what makes the index uCount - 1 below valid.
    ASSERT_EQ(uCount, uExpectedCount);
    EXPECT_EQ(pTable[uCount - 1].m_iValue, iEnd);
    EXPECT_STREQ(pTable[uCount - 1].m_pName, "The end");
    // Written as i + 1 < uCount to stop before the end marker without an unsigned subtraction that
    // would wrap at zero.
    for (uint32_t i = 0; i + 1 < uCount; ++i)
    {
        SCOPED_TRACE(pTable[i].m_pName);
        EXPECT_EQ(pTable[i].m_iExtra, 0);
        if (i > 0)
        {
            // Equal neighbours are allowed, because an alias repeats the value of the name before
            // it.
            EXPECT_GE(pTable[i].m_iValue, pTable[i - 1].m_iValue);   // value order
        }
    }
}

TEST(E_KEYS, NameTablesAreInValueOrderWithTheirEnds)
{
    CheckTable(k_aKeyNames, k_uKeyNameCount, 170, 176);
    CheckTable(k_aKeyModiferNames, k_uKeyModiferNameCount, 13, 10);
    CheckTable(k_aInputEventNames, k_uInputEventNameCount, 20, 19);
    // Every key value 0-168 is named, and each alias follows the name it doubles.
    std::map<int32_t, std::vector<std::string>> aNames;
    // Names are appended in table order, so the vector comparisons below also check that an alias
    // comes after its main name.
    for (uint32_t i = 0; i + 1 < k_uKeyNameCount; ++i)
        aNames[k_aKeyNames[i].m_iValue].push_back(k_aKeyNames[i].m_pName);
    // Checked before the lookups, since operator[] would add an empty entry for a missing value
    // and change the size. The table has 175 names before its end marker, so 169 distinct values
    // leave six aliases.
    EXPECT_EQ(aNames.size(), 169u);
    EXPECT_EQ(aNames[0], std::vector<std::string>{"lkNULL"});
    EXPECT_EQ(aNames[E_KEYS::lkPAD_LEFT], (std::vector<std::string>{"lkPAD_LEFT", "lkPAD_FIRST"}));
    EXPECT_EQ(aNames[153], (std::vector<std::string>{"lkPAD_BACK", "lkPAD_SELECT"}));
    EXPECT_EQ(aNames[158], (std::vector<std::string>{"lkPAD_Y", "lkPAD_TRIANGLE"}));
    EXPECT_EQ(aNames[168], std::vector<std::string>{"lkPAD_LEFTANALOGRIGHT"});
    EXPECT_EQ(aNames[E_KEYS::lkMOUSE_WHEEL], std::vector<std::string>{"lkMOUSE_WHEEL"});
    EXPECT_EQ(aNames[E_KEYS::lkWAKE], std::vector<std::string>{"lkWAKE"});
}

// The whole table, index by index: listed entries, and lkNULL everywhere else.
TEST(E_KEYS, ScanCodeTableMapsEveryIndex)
{
    // The index is the scan code in the low seven bits, plus 0x80 for an extended key: left Ctrl
    // is 0x1D and right Ctrl is 0x9D.
    std::map<int32_t, int32_t> aExpected = {
        {0x01, E_KEYS::lkESC},       {0x0C, E_KEYS::lkMINUS},     {0x0D, E_KEYS::lkEQUALS},
        {0x0E, E_KEYS::lkBACKSP},    {0x0F, E_KEYS::lkTAB},       {0x1A, E_KEYS::lkLBRACKET},
        {0x1B, E_KEYS::lkRBRACKET},  {0x1C, E_KEYS::lkENTER},     {0x1D, E_KEYS::lkLCTRL},
        {0x27, E_KEYS::lkSEMICOLON}, {0x28, E_KEYS::lkAPOSTROPHE}, {0x29, E_KEYS::lkGRAVE},
        {0x2A, E_KEYS::lkLSHIFT},    {0x2B, E_KEYS::lkBACKSLASH}, {0x33, E_KEYS::lkCOMMA},
        {0x34, E_KEYS::lkPERIOD},    {0x35, E_KEYS::lkSLASH},     {0x36, E_KEYS::lkRSHIFT},
        {0x37, E_KEYS::lkPADTIMES},  {0x38, E_KEYS::lkLALT},      {0x39, E_KEYS::lkSPACE},
        {0x3A, E_KEYS::lkCAPSLK},    {0x45, E_KEYS::lkPADNUMLOCK}, {0x47, E_KEYS::lkPADHOME},
        {0x48, E_KEYS::lkPADUP},     {0x49, E_KEYS::lkPADPGUP},   {0x4A, E_KEYS::lkPADMINUS},
        {0x4B, E_KEYS::lkPADLEFT},   {0x4C, E_KEYS::lkPAD5},      {0x4D, E_KEYS::lkPADRIGHT},
        {0x4E, E_KEYS::lkPADPLUS},   {0x4F, E_KEYS::lkPADEND},    {0x50, E_KEYS::lkPADDOWN},
        {0x51, E_KEYS::lkPADPGDN},   {0x52, E_KEYS::lkPADINS},    {0x53, E_KEYS::lkPADDEL},
        {0x56, E_KEYS::lkBACKSLASH}, {0x57, E_KEYS::lkF11},       {0x58, E_KEYS::lkF12},
        {0x9C, E_KEYS::lkPADENTER},  {0x9D, E_KEYS::lkRCTRL},     {0xB5, E_KEYS::lkPADDIVIDE},
        {0xB8, E_KEYS::lkRALT},      {0xC5, E_KEYS::lkPADNUMLOCK}, {0xC7, E_KEYS::lkHOME},
        {0xC8, E_KEYS::lkUP},        {0xC9, E_KEYS::lkPGUP},      {0xCB, E_KEYS::lkLEFT},
        {0xCD, E_KEYS::lkRIGHT},     {0xCF, E_KEYS::lkEND},       {0xD0, E_KEYS::lkDOWN},
        {0xD1, E_KEYS::lkPGDN},      {0xD2, E_KEYS::lkINS},       {0xD3, E_KEYS::lkDEL},
        {0xDB, E_KEYS::lkLWIN},      {0xDD, E_KEYS::lkRWIN},
    };
    // Keys in one keyboard row have consecutive scan codes. The strings supply only the row
    // lengths; the expected keys come from k_aRowKeys.
    const char* k_pRows[] = {"1234567890", "QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    const int32_t k_aRowStart[] = {0x02, 0x10, 0x1E, 0x2C};
    const int32_t k_aRowKeys[4][10] = {
        {E_KEYS::lk1, E_KEYS::lk2, E_KEYS::lk3, E_KEYS::lk4, E_KEYS::lk5, E_KEYS::lk6,
         E_KEYS::lk7, E_KEYS::lk8, E_KEYS::lk9, E_KEYS::lk0},
        {E_KEYS::lkQ, E_KEYS::lkW, E_KEYS::lkE, E_KEYS::lkR, E_KEYS::lkT, E_KEYS::lkY,
         E_KEYS::lkU, E_KEYS::lkI, E_KEYS::lkO, E_KEYS::lkP},
        {E_KEYS::lkA, E_KEYS::lkS, E_KEYS::lkD, E_KEYS::lkF, E_KEYS::lkG, E_KEYS::lkH,
         E_KEYS::lkJ, E_KEYS::lkK, E_KEYS::lkL},
        {E_KEYS::lkZ, E_KEYS::lkX, E_KEYS::lkC, E_KEYS::lkV, E_KEYS::lkB, E_KEYS::lkN,
         E_KEYS::lkM},
    };
    for (int32_t iRow = 0; iRow < 4; ++iRow)
    {
        // Stopping at the string length keeps the zero-filled tail of the shorter rows out of the
        // map. For example, row 1, position 2 gives 0x10 + 2 = 0x12, which is lkE.
        for (size_t i = 0; i < strlen(k_pRows[iRow]); ++i)
            aExpected[k_aRowStart[iRow] + static_cast<int32_t>(i)] = k_aRowKeys[iRow][i];
    }
    // F1 to F10 take 0x3B to 0x44, which relies on their key values being consecutive. F11 and F12
    // lie apart and are listed above.
    for (int32_t i = 0; i < 10; ++i)
        aExpected[0x3B + i] = E_KEYS::lkF1 + i;

    for (int32_t iIndex = 0; iIndex < 256; ++iIndex)
    {
        SCOPED_TRACE(iIndex);
        // Builds the lParam of a key message: repeat count 1 in the low word, scan code from bit
        // 16, extended flag in bit 24. Index 0x9D thus becomes 0x011D0001.
        intptr_t iLParam = (static_cast<intptr_t>(iIndex & 0x7F) << 16) | 1;
        if (iIndex >= 0x80)
            iLParam |= 1 << 24;
        auto it = aExpected.find(iIndex);
        EXPECT_EQ(static_cast<int32_t>(lwScanCodeToKey(iLParam)),
                  it != aExpected.end() ? it->second : int32_t(E_KEYS::lkNULL));
    }
}

// The first value has scan code 0x1D and the extended bit, so it must map to index 0x9D. The bits
// above that, including those from sign extension, must not affect the lookup.
TEST(E_KEYS, ScanCodeOfKeyUpAndDamagedValues)
{
    // Key-up values from a control file: transition and previous-state bits, negative as i32.
    EXPECT_EQ(static_cast<int32_t>(lwScanCodeToKey(static_cast<int32_t>(0xC11D0001u))),
              E_KEYS::lkRCTRL);
    // A stored scan code of 0x80 or more with the extended bit has no entry.
    EXPECT_EQ(static_cast<int32_t>(lwScanCodeToKey(0x01FF0001)), E_KEYS::lkNULL);
    // Scan code 0x9D already contains the 0x80 bit. Merely OR-ing in the extended flag would give
    // index 0x9D again and wrongly return lkRCTRL.
    EXPECT_EQ(static_cast<int32_t>(lwScanCodeToKey(0x019D0001)), E_KEYS::lkNULL);
    EXPECT_EQ(static_cast<int32_t>(lwScanCodeToKey(0x00460001)), E_KEYS::lkNULL);
}
}
