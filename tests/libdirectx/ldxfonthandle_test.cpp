/*
 * Checks how ldxFontManager and ldxFontHandle turn a font name into a font file, a colour and text
 * sizes. The fixture writes four small font files with different advances, so the measured width
 * of "A" tells which file was loaded. Font asks the manager for a handle by name and Width
 * measures a text with it. The device is never started, but it holds the path of an optional ini
 * file whose sections win over the built-in table. Tests that change a file do so before asking
 * for the font.
 */
#include "ldxfonthandle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "coreservices.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lcstreammem.h"
#include "ldxdevice.h"
#include "ldxfontmanager.h"
#include "lgabcfont.h"
#include "testtempdir.h"
#include "ldx2dfixture.h"

namespace
{
// Writes "gfx/fonts/<pFile>.abc": codes 0..127, every glyph advancing iAdvance (plus one for
// 'B', so that a text's characters can be told apart), 16 pixels high.
void WriteFont(const char* pFile, int16_t iAdvance, bool bFirstStyle = false)
{
    lgABCFont tFont;
    tFont.m_FontHeight = 16.0f;
    tFont.m_bFirstStyle = bFirstStyle;
    for (int16_t i = 0; i < 2; ++i)
    {
        sGlyph sItem{};
        // The two advances add up to iAdvance + i. With iAdvance 7, glyph 0 gets 6 + 1 = 7 and
        // glyph 1 gets 7 + 1 = 8.
        sItem.m_iAdvanceA = static_cast<int16_t>(iAdvance - 1 + i);
        sItem.m_iAdvanceB = 1;
        sItem.x = 10 * i;
        sItem.width = 10;
        sItem.h = 16;
        tFont.m_Glyphs.Add(sItem);
    }
    // Gives the table entries for codes 0 to 127. Apart from 'B', set next, they lead to glyph 0.
    tFont.m_aCharTable.EnsureIndex(127);
    tFont.m_aCharTable['B'] = 1;
    WriteAbcFont(pFile, tFont);
}

class ldxFontHandleTest : public ::testing::Test
{
protected:
    ldxFontHandleTest()
    {
        // The files are written after the manager was constructed, which works because a font file
        // is read only when its font is asked for.
        WriteFont("Arial_12", 7);
        WriteFont("Century Gothic_16", 11);
        WriteFont("Century Gothic_20", 13);
        WriteFont("Bauhaus 93_20b", 17);
        g_pFontManager = m_pManager;
    }
    ~ldxFontHandleTest() override
    {
        // The manager is deleted while g_pFontManager still points to it, and the device goes
        // last.
        LC_DELETE(m_pManager);
        g_pFontManager = nullptr;
        LC_DELETE(m_pDevice);
    }
    ldxFontHandle* Font(const char* pName)
    {
        int32_t iID = -1;
        EXPECT_TRUE(m_pManager->FindOrCreateFont(lcStringAlloc(pName), &iID, 14.0f, 0.0f));
        // The manager keeps the handle, so callers must not delete it.
        return static_cast<ldxFontHandle*>(m_pManager->GetFont(iID));
    }
    int32_t Width(ldxFontHandle* pFont, const char* pText, const float* pScale = nullptr)
    {
        // Starts at -1, so a measurement that never wrote the size cannot pass for a width of 0.
        int32_t aiSize[2] = {-1, -1};
        pFont->MeasureString(lcStringAlloc(pText), aiSize, pScale);
        return aiSize[0];
    }

    cTestTempDir m_sTemp;
    // Must stay above the two pointers: members are initialised in this order, and the LC_NEW
    // calls below need the core services running.
    cTestCoreServices m_sCore;
    ldxDevice* m_pDevice = LC_NEW(ldxDevice)(); // not started: no textures, font files from disk
    ldxFontManager* m_pManager = LC_NEW(ldxFontManager)();
};
} // namespace

TEST_F(ldxFontHandleTest, TheManagerKeepsOneHandlePerNameIgnoringCase)
{
    int32_t iFirst = -1, iAgain = -1, iCapitals = -1, iOther = -1;
    ASSERT_TRUE(m_pManager->FindOrCreateFont(lcStringAlloc("Tahoma"), &iFirst, 14.0f, 0.0f));
    // Overwrites the ID of "Tahoma", which took 0, so iFirst is 1 from here on.
    ASSERT_TRUE(m_pManager->FindOrCreateFont(lcStringAlloc("Arial_black12"), &iFirst, 0.0f, 0.0f));
    ASSERT_TRUE(m_pManager->FindOrCreateFont(lcStringAlloc("Arial_black12"), &iAgain, 0.0f, 0.0f));
    ASSERT_TRUE(
        m_pManager->FindOrCreateFont(lcStringAlloc("ARIAL_BLACK12"), &iCapitals, 0.0f, 0.0f));
    // Case is ignored but blanks are not: the trailing one makes a new name with the next ID, 2.
    ASSERT_TRUE(m_pManager->FindOrCreateFont(lcStringAlloc("Arial_black12 "), &iOther, 0.0f, 0.0f));
    EXPECT_EQ(iFirst, 1);
    EXPECT_EQ(iAgain, 1);
    EXPECT_EQ(iCapitals, 1);
    EXPECT_EQ(iOther, 2);
    EXPECT_EQ(m_pManager->GetFontCount(), 3u);
    // Three fonts have the IDs 0 to 2, so both 3 and -1 are out of range and give null, not an
    // assertion.
    EXPECT_EQ(m_pManager->GetFont(3), nullptr);
    EXPECT_EQ(m_pManager->GetFont(-1), nullptr);
}

TEST_F(ldxFontHandleTest, TheBuiltInTableChoosesTheFileAndColour)
{
    struct sCase
    {
        const char* m_pName;
        int32_t m_iAdvance; // tells the font file apart
        float m_afColor[4];
    };
    // The advances stand for the files written by the fixture: 11 is Century Gothic_16, 13 Century
    // Gothic_20, 17 Bauhaus 93_20b and 7 Arial_12. An advance of 0 means that no file was found;
    // the handle exists all the same.
    const sCase k_aCases[] = {
        {"Arial_black12", 11, {70 / 255.0f, 70 / 255.0f, 70 / 255.0f, 1.0f}},
        {"credits4", 17, {1.0f, 1.0f, 1.0f, 1.0f}},
        {"Credits4 ", 7, {1.0f, 1.0f, 1.0f, 1.0f}}, // a trailing blank is another name
        {"Tahoma", 7, {1.0f, 1.0f, 1.0f, 1.0f}},
        {"Bauhaus 93_20", 13, {225 / 255.0f, 233 / 255.0f, 1.0f, 1.0f}},
        {"Bauhaus93_40", 0, {1.0f, 1.0f, 1.0f, 1.0f}}, // "Bauhaus 93_30" is not on disk
    };
    for (const sCase& rCase : k_aCases)
    {
        SCOPED_TRACE(rCase.m_pName);
        ldxFontHandle* pFont = Font(rCase.m_pName);
        ASSERT_NE(pFont, nullptr);
        EXPECT_EQ(Width(pFont, "A"), rCase.m_iAdvance);
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(pFont->GetColor()[i], rCase.m_afColor[i]);
        EXPECT_STREQ(pFont->GetName().GetText(), rCase.m_pName);
    }
}

TEST_F(ldxFontHandleTest, TheFontDefinitionFileOverridesTheTable)
{
    std::filesystem::create_directories("Bin/settings");
    std::ofstream("Bin/settings/fonts.ini")
        << "[Credits4]\nFontType=0\nFontName=Century Gothic_20\nHotSpotX=3\nHotSpotY=-2\n"
           "FontColor=10,20,30,40\n[Other]\nFontType=1\nFontName=Century Gothic_20\n";
    m_pDevice->GetFontFile().AssignText("Bin/settings/fonts.ini");
    // The section is found although the case differs. The built-in table would give this name an
    // advance of 17, so 13 shows that the ini file won.
    ldxFontHandle* pFont = Font("CREDITS4");
    EXPECT_EQ(Width(pFont, "A"), 13);
    EXPECT_EQ(pFont->GetHotSpotX(), 3);
    EXPECT_EQ(pFont->GetHotSpotY(), -2);
    EXPECT_FLOAT_EQ(pFont->GetColor()[0], 10 / 255.0f);
    // The fourth number of FontColor is scaled by 255 like the others, 40 / 255.
    EXPECT_FLOAT_EQ(pFont->GetColor()[3], 40 / 255.0f);
    // Another font type loads the default file; a section without FontColor stays white.
    ldxFontHandle* pOther = Font("Other");
    EXPECT_EQ(Width(pOther, "A"), 7);
    EXPECT_FLOAT_EQ(pOther->GetColor()[1], 1.0f);
    // A name without a section falls back to the built-in table.
    EXPECT_EQ(Width(Font("Arial_black12"), "A"), 11);
}

TEST_F(ldxFontHandleTest, MeasuringTruncatesEachCharacterAndKeepsOneLine)
{
    ldxFontHandle* pFont = Font("Tahoma"); // advance 7, 'B' 8
    int32_t aiSize[2] = {-1, -1};
    // The return value is the number of characters measured, the line feed included; the size
    // comes back through the array.
    EXPECT_EQ(pFont->MeasureString(lcStringAlloc("AB\nC"), aiSize, nullptr), 4);
    EXPECT_EQ(aiSize[0], 7 + 8 + 7 + 7); // the line feed is a character like any other
    EXPECT_EQ(aiSize[1], 16);
    const float fScale = 1.5f;
    EXPECT_EQ(pFont->MeasureString(lcStringAlloc("AB"), aiSize, &fScale), 2);
    EXPECT_EQ(aiSize[0], 10 + 12); // trunc(10.5) + trunc(12), not trunc(22.5)
    // The height is scaled as well: 16 * 1.5 = 24.
    EXPECT_EQ(aiSize[1], 24);
    const float fTwo = 2.0f;
    EXPECT_EQ(Width(pFont, "AB", &fTwo), 14 + 16);

    // An empty text leaves the size alone and answers 32767.
    aiSize[0] = aiSize[1] = 99;
    EXPECT_EQ(pFont->MeasureString(lcStringAlloc(""), aiSize, nullptr), 32767);
    EXPECT_EQ(aiSize[0], 99);
    EXPECT_EQ(aiSize[1], 99);

    // A wide text measures 16-bit codes; a code beyond the table takes the glyph of code 0.
    lcStringAlloc sWide = lcStringAlloc::FromWideLiteral(u"B\u263A");
    EXPECT_EQ(pFont->MeasureString(sWide, aiSize, nullptr), 2);
    // 'B' gives 8. U+263A lies beyond the table, which ends at 127, so it adds the 7 of glyph 0.
    EXPECT_EQ(aiSize[0], 8 + 7);
}

TEST_F(ldxFontHandleTest, TheFirstStyleFlagWidensEveryCharacter)
{
    // "Tahoma10" is drawn from this file. The flag adds one to each character: 5 + 1 for 'A' and 6
    // + 1 for 'B', 19 in all.
    WriteFont("Tahoma_8", 5, true);
    EXPECT_EQ(Width(Font("Tahoma10"), "AAB"), 6 + 6 + 7);
}

TEST_F(ldxFontHandleTest, AMissingOrDamagedFontMeasuresNothing)
{
    // Cuts the file of "Tahoma" short before it is first read. Loading must then give one error
    // report and still a usable handle.
    std::filesystem::resize_file("gfx/fonts/Arial_12.abc", 100);
    ldxFontHandle* pFont = Font("Tahoma");
    EXPECT_EQ(m_sCore.CountReports(E_ERRORCHANNEL_ERROR), 1) << m_sCore.DescribeReports();
    EXPECT_TRUE(
        m_sCore.HasReport(E_ERRORCHANNEL_ERROR, "Font file gfx/fonts/Arial_12.abc refused: "))
        << m_sCore.DescribeReports();
    int32_t aiSize[2] = {-1, -1};
    // Both characters are counted although the font has no glyphs, and the size is set to 0 by 0
    // where an empty text would leave it alone.
    EXPECT_EQ(pFont->MeasureString(lcStringAlloc("AB"), aiSize, nullptr), 2);
    EXPECT_EQ(aiSize[0], 0);
    EXPECT_EQ(aiSize[1], 0);
    EXPECT_EQ(Width(Font("Bauhaus93_56"), "AB"), 0); // no file at all
}
