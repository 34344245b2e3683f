/*
 * Checks cheat codes typed on a pad, from single letters up to the engine that owns the manager. A
 * code string becomes a list of menu commands, and presses carry their own millisecond times, so
 * rhythm is tested without waiting. A single code is fed first, then a manager that loads several
 * codes from an ini file and offers each press to them, and last the engine's start and shutdown.
 * In the manager tests the file has to exist before Load.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include "sourcetree.h"
#include <fstream>
#include <string>
#include <vector>

#include "cengines.h"
#include "coreservices.h"
#include "cxcheatcodemanager.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "testtempdir.h"

namespace
{
// The same numbers that the letters u, d, A and B map to in the letter test, so presses and code
// strings can be compared by eye.
constexpr int32_t k_UP = 5, k_DOWN = 6, k_A = 10, k_B = 8;

// Feeds commands at the given times; the index of the press that completed the code, or -1.
int32_t Feed(cXCheatCode& rCode, const std::vector<std::pair<int32_t, int64_t>>& aPresses)
{
    // Stops at the first completion, so presses listed after it never reach the code.
    for (size_t i = 0; i < aPresses.size(); ++i)
    {
        if (rCode.OnKey(aPresses[i].first, aPresses[i].second))
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

void WriteFile(const std::string& sPath, const std::string& sText)
{
    std::filesystem::create_directories(std::filesystem::path(sPath).parent_path());
    std::ofstream(sPath, std::ios::binary) << sText;
}
} // namespace

TEST(cXCheatCode, LettersBecomeMenuCommands)
{
    // Case matters: 'l' is 3 but 'L' is 15, and a letter without a command, such as 'a' or 'x',
    // gives 0.
    const std::pair<char, int32_t> aLetters[] = {{'l', 3},  {'r', 4},  {'u', 5}, {'d', 6},
                                                 {'X', 7},  {'B', 8},  {'Y', 9}, {'A', 10},
                                                 {'L', 15}, {'R', 16}, {'a', 0}, {'x', 0}};
    for (const auto& [cLetter, iCommand] : aLetters)
    {
        EXPECT_EQ(cXCheatCode::GetCommandOfLetter(cLetter), iCommand) << cLetter;
    }
}

TEST(cXCheatCode, RhythmWindowsAndParallelAttempts)
{
    cTestCoreServices tServices;
    struct sCase
    {
        const char* m_pName;
        const char* m_pCode;
        std::vector<std::pair<int32_t, int64_t>> m_aPresses;
        // Zero-based index into m_aPresses, or -1 when the code must not complete.
        int32_t m_iCompletesAt;
    };
    // The gap between two presses has to be above 200 ms and below 1200 ms, both ends excluded. In
    // the second row the gaps are 201, 1199, 201 and 1199, and all pass; the next two rows each
    // contain one gap exactly on a limit and fail.
    const sCase aCases[] = {
        {"300 ms apart",
         "uudAB",
         {{k_UP, 1000}, {k_UP, 1300}, {k_DOWN, 1600}, {k_A, 1900}, {k_B, 2200}},
         4},
        {"edges 201 and 1199 ms",
         "uudAB",
         {{k_UP, 0}, {k_UP, 201}, {k_DOWN, 1400}, {k_A, 1601}, {k_B, 2800}},
         4},
        {"200 ms is too soon",
         "uudAB",
         {{k_UP, 0}, {k_UP, 200}, {k_DOWN, 500}, {k_A, 800}, {k_B, 1100}},
         -1},
        {"1200 ms is too late",
         "uudAB",
         {{k_UP, 0}, {k_UP, 300}, {k_DOWN, 1500}, {k_A, 1800}, {k_B, 2100}},
         -1},
        // 150 ms between the first two presses: the second press starts a new attempt.
        {"restart on a quick double",
         "uudAB",
         {{k_UP, 0}, {k_UP, 150}, {k_UP, 450}, {k_DOWN, 750}, {k_A, 1050}, {k_B, 1350}},
         5},
        // Four ups then A, entered as five ups then A: the attempt of the second up wins.
        {"five repeats for four",
         "uuuuA",
         {{k_UP, 0}, {k_UP, 300}, {k_UP, 600}, {k_UP, 900}, {k_UP, 1200}, {k_A, 1500}},
         5},
        {"wrong key drops",
         "uudAB",
         {{k_UP, 0}, {k_UP, 300}, {k_A, 600}, {k_DOWN, 900}, {k_A, 1200}, {k_B, 1500}},
         -1},
    };
    for (const sCase& rCase : aCases)
    {
        // A new object for each row, so no half-finished attempt or active flag carries over.
        cXCheatCode tCode;
        tCode.Set(rCase.m_pCode);
        EXPECT_EQ(Feed(tCode, rCase.m_aPresses), rCase.m_iCompletesAt) << rCase.m_pName;
        // The active flag must agree with the result: set when a press completed the code, clear
        // otherwise.
        EXPECT_EQ(tCode.m_bActive, rCase.m_iCompletesAt >= 0) << rCase.m_pName;
        tCode.Free();
    }
    EXPECT_EQ(tServices.CountReports(E_ERRORCHANNEL_ASSERT), 0);
}

TEST(cXCheatCode, ActiveCodeIgnoresFurtherPressesAndShortCodesAreAsserted)
{
    cTestCoreServices tServices;
    cXCheatCode tCode;
    tCode.Set("uuuuu");
    EXPECT_EQ(Feed(tCode, {{k_UP, 0}, {k_UP, 300}, {k_UP, 600}, {k_UP, 900}, {k_UP, 1200}}), 4);
    // The attempt begun at 300 would have its fifth up here, with every gap 300 ms, so it is the
    // active state that makes the press return false.
    EXPECT_FALSE(tCode.OnKey(k_UP, 1500));

    // Set again without a Free in between: the new code replaces the old one and the active flag
    // is cleared. Four keys is one too few, which is reported but not refused.
    tCode.Set("uuAB");
    EXPECT_TRUE(tServices.HasReport(E_ERRORCHANNEL_ASSERT, "Not Enougth Key"));
    EXPECT_EQ(tCode.GetKeyCount(), 4u); // still taken
    EXPECT_FALSE(tCode.m_bActive);

    tCode.Set(""); // an empty code never completes
    EXPECT_FALSE(tCode.OnKey(0, 0));
    EXPECT_FALSE(tCode.OnKey(0, 300));
    tCode.Free();
}

TEST(cXCheatCodeManager, LoadFindAndActiveQueries)
{
    cTestTempDir tDir;
    cTestCoreServices tServices;
    // Number=2 makes the third entry, VoiceSounds, surplus.
    WriteFile("Bin/Settings/CheatCode.ini",
              "[CheatCode]\nNumber=2\nFastRocket=uudAB\nGoldenRide=uuddB\nVoiceSounds=AAAAA\n");
    cXCheatCodeManager tManager;
    tManager.Load("Bin/Settings/CheatCode.ini");
    ASSERT_EQ(tManager.GetCount(), 2u); // only the first Number codes

    // Both codes start with u u: the common presses feed both, the first to complete wins.
    const std::pair<int32_t, int64_t> aPresses[] = {
        {k_UP, 0}, {k_UP, 300}, {k_DOWN, 600}, {k_DOWN, 900}};
    // The second down at 900 parts the two codes: FastRocket needs A there and falls out, while
    // GoldenRide has matched four of its five keys. No press so far completes anything, so each
    // returns NONE.
    for (const auto& [iCommand, iTime] : aPresses)
    {
        EXPECT_EQ(tManager.FindCheatCode(iCommand, iTime).Get(), E_CHEAT_CODES::E_CHEAT_CODE_NONE);
    }
    // B at 1200 is the fifth key of GoldenRide, 300 ms after the last down.
    EXPECT_EQ(tManager.FindCheatCode(k_B, 1200).Get(), E_CHEAT_CODES::E_CHEAT_CODE_GOLDENRIDE);
    EXPECT_EQ(tManager.GetCheat(0)->GetCandidateCount(), 0u); // every attempt dropped
    EXPECT_TRUE(tManager.IsCheatCodeActive(E_CHEAT_CODES::E_CHEAT_CODE_GOLDENRIDE));
    EXPECT_FALSE(tManager.IsCheatCodeActive(E_CHEAT_CODES::E_CHEAT_CODE_FASTROCKET));

    // A valid cheat the file did not load is inactive without a report; outside 0-3 asserts.
    tServices.ClearReports();
    EXPECT_FALSE(tManager.IsCheatCodeActive(E_CHEAT_CODES::E_CHEAT_CODE_TURBOPACK));
    EXPECT_EQ(tServices.CountReports(E_ERRORCHANNEL_ASSERT), 0);
    EXPECT_FALSE(tManager.IsCheatCodeActive(-1));
    EXPECT_FALSE(tManager.IsCheatCodeActive(4));
    EXPECT_TRUE(tServices.HasReport(E_ERRORCHANNEL_ASSERT, "Wrong Cheat Code Enum"));
}

TEST(cXCheatCodeManager, NumberOutsideOneToFourDefinesNoCheat)
{
    cTestTempDir tDir;
    cTestCoreServices tServices;
    // The values just outside 1 to 4, plus a negative one.
    for (const char* pNumber : {"0", "5", "-1"})
    {
        WriteFile("Bin/Settings/CheatCode.ini",
                  std::string("[CheatCode]\nNumber=") + pNumber + "\nFastRocket=uuuuu\n");
        cXCheatCodeManager tManager;
        tManager.Load("Bin/Settings/CheatCode.ini");
        EXPECT_EQ(tManager.GetCount(), 0u) << pNumber;
        // Six ups 300 ms apart would complete "uuuuu" on the fifth press had it been loaded, so -1
        // each time shows that the code was left out and not merely mistyped.
        for (int64_t i = 0; i < 6; ++i)
        {
            EXPECT_EQ(tManager.FindCheatCode(k_UP, i * 300).Get(), -1) << pNumber;
        }
        tServices.GetGlobals(); // keep the services alive across loads
    }
}

TEST(cXCheatCodeManager, SampleFileDefinesFourCodesOfMoreThanFourKeys)
{
    cTestTempDir tDir;
    cTestCoreServices tServices;
    std::filesystem::copy(SourceTree() / "tools/sampledata/data/Bin",
                          "Bin", std::filesystem::copy_options::recursive);
    cXCheatCodeManager tManager;
    tManager.Load("Bin/Settings/CheatCode.ini");
    ASSERT_EQ(tManager.GetCount(), 4u);
    EXPECT_EQ(tServices.CountReports(E_ERRORCHANNEL_ASSERT), 0) << tServices.DescribeReports();
    // FastRocket "uuddlrlrBA" entered with 250 ms between presses.
    const int32_t aiCode[] = {5, 5, 6, 6, 3, 4, 3, 4, 8, 10};
    E_CHEAT_CODES eFound = E_CHEAT_CODES::E_CHEAT_CODE_NONE;
    // 250 ms is inside the rhythm window. eFound is overwritten on every press, so the check after
    // the loop passes only if the tenth press, at 2250 ms, is the one that completes the code.
    for (int32_t i = 0; i < 10; ++i)
    {
        eFound = tManager.FindCheatCode(aiCode[i], 250 * i);
    }
    EXPECT_EQ(eFound.Get(), E_CHEAT_CODES::E_CHEAT_CODE_FASTROCKET);
}

TEST(cXCheatCodeManager, EnginesLoadTheCheatsAtStart)
{
    cTestTempDir tDir;
    cTestCoreServices tServices;
    // The whole data tree is copied, not just Bin as above, since the engine starts its services
    // from the working directory.
    std::filesystem::copy(SourceTree() / "tools/sampledata/data",
                          ".", std::filesystem::copy_options::recursive);
    cEngines* pEngines = LC_NEW(cEngines)();
    pEngines->StartServices();
    ASSERT_NE(pEngines->GetCheatCodes(), nullptr);
    EXPECT_EQ(pEngines->GetCheatCodes()->GetCount(), 4u);
    EXPECT_FALSE(pEngines->IsCheatCodeActive(E_CHEAT_CODES::E_CHEAT_CODE_TURBOPACK));
    // This form takes no time argument. Command 0 is what an unmapped letter yields, so it matches
    // no key of a code made of mapped letters.
    EXPECT_EQ(pEngines->FindCheatCode(0).Get(), E_CHEAT_CODES::E_CHEAT_CODE_NONE);
    // Shutdown drops the manager while the engine object is still alive, which is why the getter
    // can be asked once more before the object is deleted.
    pEngines->Shutdown();
    EXPECT_EQ(pEngines->GetCheatCodes(), nullptr);
    LC_DELETE(pEngines);
}
