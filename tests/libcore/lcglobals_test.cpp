/*
 * Tests the global services object and the error reporting built on it: the channel table, the
 * answer word a callback returns to a report site, message and log formats, and the crash report.
 * Creating an lcGlobals sets the global pointers and deleting it clears them. Cases that end the
 * process, or that depend on something done once per process, run in child processes, and the
 * parent checks the exit status and the files left behind. The answering callback keeps its state
 * in file statics, so ResetCallback has to run before reports are counted.
 */
#include <gtest/gtest.h>

#include "coreservices.h"
#include "lcfilemanager.h"
#include "lcglobals.h"
#include "lcinimanager.h"
#include "testtempdir.h"
#include "expectedboxes.h"

#include <windows.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Reads in binary mode so that CRs survive for FromTextMode to check. A missing file gives an
// empty text, and a search for expected text in it then fails.
std::string ReadFile(const char* pName)
{
    std::ifstream tFile(pName, std::ios::binary);
    std::stringstream sText;
    sText << tFile.rdbuf();
    return sText.str();
}

std::vector<std::string> Lines(const std::string& sText)
{
    std::vector<std::string> asLines;
    std::stringstream tStream(sText);
    std::string sLine;
    while (std::getline(tStream, sLine))
    {
        asLines.push_back(sLine);
    }
    return asLines;
}

// The text of a file written in text mode, with its line ends checked: every LF must follow a CR.
std::string FromTextMode(const std::string& sRaw)
{
    std::string sText;
    for (size_t i = 0; i < sRaw.size(); ++i)
    {
        if (sRaw[i] == '\n')
        {
            EXPECT_TRUE(i > 0 && sRaw[i - 1] == '\r') << "a bare LF at byte " << i;
        }
        if (sRaw[i] != '\r')
        {
            sText += sRaw[i];
        }
    }
    return sText;
}

// An address as the crash report writes it: all sixteen hexadecimal digits.
std::string Whole(uintptr_t uAddress)
{
    char aText[32];
    std::snprintf(aText, sizeof(aText), "%016llX", static_cast<unsigned long long>(uAddress));
    return aText;
}

// '#' stands for a decimal digit, '%' for an upper-case hexadecimal digit.
bool MatchesPattern(const std::string& sText, const std::string& sPattern)
{
    if (sText.size() != sPattern.size())
    {
        return false;
    }
    for (size_t i = 0; i < sText.size(); ++i)
    {
        const char c = sText[i];
        const bool bDigit = c >= '0' && c <= '9';
        const bool bHex = bDigit || (c >= 'A' && c <= 'F');
        // A digit also satisfies '%', a lower-case hexadecimal letter does not, and other pattern
        // characters must match exactly: "FLG %%%%%%%%" accepts "FLG 00010246".
        const bool bMatch = sPattern[i] == '#'   ? bDigit
                            : sPattern[i] == '%' ? bHex
                                                 : c == sPattern[i];
        if (!bMatch)
        {
            return false;
        }
    }
    return true;
}

// A callback that answers a fixed word and counts its calls (one per test at a time).
int32_t s_iAnswer = 0;
int32_t s_iCalls = 0;
std::string s_sLastMessage;
std::string s_sLastExpression;
int32_t AnsweringCallback(const lcErrorReport& rReport)
{
    ++s_iCalls;
    s_sLastMessage = rReport.m_aMessage;
    // Error sites pass no expression; the marker lets a test check for that and keeps a null
    // pointer out of std::string.
    s_sLastExpression = rReport.m_pExpression != nullptr ? rReport.m_pExpression : "<null>";
    return s_iAnswer;
}

// The callback's state is shared by the tests, so this has to run before a group of counted
// reports. It also sets the answer the callback will give.
void ResetCallback(int32_t iAnswer)
{
    s_iAnswer = iAnswer;
    s_iCalls = 0;
    s_sLastMessage.clear();
    s_sLastExpression.clear();
}

// One function holds the assertion so that repeated calls reach the same site. Its disable flag
// outlives the test, so once ReportSitesFollowTheAnswerWord has disabled it, it stays silent in
// this process.
void FailingAssertSite()
{
    LC_ASSERT(1 + 1 == 3, "value %d", 42);
}

// A second site, without a message. Later tests rely on it still reporting, so it must not be
// answered with the disable word.
void OtherAssertSite()
{
    LC_ASSERT(false);
}

// Returns 0 so that the assertion fails and takes the reporting path, where a second evaluation
// would show in the counter.
int CountedCondition(int* pEvaluations)
{
    ++*pEvaluations;
    return 0;
}

// The address is hidden from the optimiser so that the access really happens.
volatile uintptr_t s_uBadAddress = 0x10;

// Address 0x10 lies in the first page, which is normally unmapped, so the write raises SIGSEGV.
void CrashByWrite()
{
    *reinterpret_cast<volatile int*>(s_uBadAddress) = 1;
}

int CrashByRead()
{
    return *reinterpret_cast<volatile int*>(s_uBadAddress);
}
} // namespace

TEST(lcGlobals, ChannelTableAfterStartUp)
{
    cTestTempDir tFolder;
    lcGlobals* pGlobals = new lcGlobals;
    struct sChannel
    {
        const char* m_pName;
        lcErrorCallback m_pCallback;
    };
    // Row i describes channel i, so the order matters. Channel 2 has a callback but no name, and
    // channel 3 a name but no callback, which makes it silent.
    const sChannel aExpected[] = {
        {"ERROR", MessageBoxCallback},
        {"ASSERT", MessageBoxCallback},
        {nullptr, DebugOutputCallback},
        {"Display info", nullptr},
        {"MEMORY ERROR", MessageBoxCallback},
        {"MEMORY LEAK REPORT", LeakReportCallback},
        {"MEMORY LEAK", LeakLineCallback},
        {"R", DebugOutputCallback},
        {"LOG", LogFileCallback},
    };
    EXPECT_EQ(g_pGlobals, pGlobals);
    EXPECT_EQ(pGlobals->GetLastChannel(), 8);
    for (int32_t i = 0; i <= 8; ++i)
    {
        SCOPED_TRACE(i);
        const lcErrorChannel* pChannel = pGlobals->GetChannel(i);
        EXPECT_EQ(pChannel->m_iId, i);
        EXPECT_EQ(pChannel->m_pCallback, aExpected[i].m_pCallback);
        if (aExpected[i].m_pName == nullptr)
        {
            EXPECT_EQ(pChannel->m_pName, nullptr);
        }
        else
        {
            EXPECT_STREQ(pChannel->m_pName, aExpected[i].m_pName);
        }
    }
    EXPECT_EQ(pGlobals->GetMemoryManager().GetErrorChannel(), 4);
    EXPECT_EQ(lcMemoryManager::g_pMemory, &pGlobals->GetMemoryManager());
    EXPECT_EQ(g_pFileManager, pGlobals->GetFileManager());
    EXPECT_EQ(g_pIniManager, pGlobals->GetIniManager());
    EXPECT_EQ(g_pIniManager->GetCurrentEntry(), -1);
    EXPECT_EQ(g_pFileManager->GetFileSystemCount(), 1); // the first disk file system
    EXPECT_NE(g_pFileManager->GetFileSystem(0), nullptr);

    // The last registered channel can be rebound; entries beyond it cannot.
    pGlobals->SetChannel(3, AnsweringCallback, "DisplayConsole");
    EXPECT_STREQ(pGlobals->GetChannel(3)->m_pName, "DisplayConsole");
    pGlobals->SetChannel(8, AnsweringCallback, "LOG");
    EXPECT_EQ(pGlobals->GetChannel(8)->m_pCallback, AnsweringCallback);
    // Channel 9 is one past the last registered one, so the call changes nothing. The
    // registrations below then start at 9, which shows that it took no slot either.
    pGlobals->SetChannel(9, AnsweringCallback, "late");
    EXPECT_EQ(pGlobals->GetChannel(9)->m_pCallback, nullptr);
    // Registration hands out the next free index until the table is full and then returns -1.
    for (int32_t i = 9; i < E_ERRORCHANNEL_MAX; ++i)
    {
        EXPECT_EQ(pGlobals->RegisterChannel(AnsweringCallback, "extra"), i);
    }
    EXPECT_EQ(pGlobals->RegisterChannel(AnsweringCallback, "full"), -1);

    delete pGlobals;
    EXPECT_EQ(g_pGlobals, nullptr);
    EXPECT_EQ(lcMemoryManager::g_pMemory, nullptr);
    EXPECT_EQ(g_pFileManager, nullptr);
    EXPECT_EQ(g_pIniManager, nullptr);
}

TEST(lcGlobals, ReportSitesFollowTheAnswerWord)
{
    cTestCoreServices tServices;
    tServices.GetGlobals().SetChannel(E_ERRORCHANNEL_ASSERT, AnsweringCallback, "ASSERT");

    ResetCallback(0);
    FailingAssertSite();
    FailingAssertSite();
    EXPECT_EQ(s_iCalls, 2);
    EXPECT_EQ(s_sLastMessage, "value 42");
    EXPECT_EQ(s_sLastExpression, "1 + 1 == 3");

    // Disable: that site is silent for good, another site still reports.
    ResetCallback(k_ANSWER_DISABLE);
    FailingAssertSite();
    FailingAssertSite();
    EXPECT_EQ(s_iCalls, 1);
    // Changing the answer back does not wake the site: its flag is set, so the callback is not
    // even asked.
    ResetCallback(0);
    FailingAssertSite();
    EXPECT_EQ(s_iCalls, 0);
    OtherAssertSite();
    EXPECT_EQ(s_iCalls, 1);
    EXPECT_EQ(s_sLastMessage, "No comment");
    EXPECT_EQ(s_sLastExpression, "false");

    // The condition is evaluated once, and a passing one reports nothing.
    int iEvaluations = 0;
    LC_ASSERT(CountedCondition(&iEvaluations));
    EXPECT_EQ(iEvaluations, 1);
    ResetCallback(0);
    LC_ASSERT(iEvaluations == 1);
    EXPECT_EQ(s_iCalls, 0);

    // Sites without a flag ignore the disable bit.
    tServices.GetGlobals().SetChannel(E_ERRORCHANNEL_ERROR, AnsweringCallback, "ERROR");
    ResetCallback(k_ANSWER_DISABLE);
    for (int i = 0; i < 3; ++i)
    {
        // One site runs three times. It has no flag to store the disable answer in, so each pass
        // calls the callback, the last with i = 2.
        LC_ERROR("error %d", i);
    }
    EXPECT_EQ(s_iCalls, 3);
    EXPECT_EQ(s_sLastMessage, "error 2");
    EXPECT_EQ(s_sLastExpression, "<null>");
}

TEST(lcGlobals, SilentChannelsAndMissingServicesDoNothing)
{
    {
        cTestCoreServices tServices;
        ResetCallback(0);
        // The display channel has no callback, so this leaves no report; only the trace line below
        // is counted.
        LC_REPORT(E_ERRORCHANNEL_DISPLAY, -3, "nobody listens %d", 1);
        LC_TRACE("trace %s", "line");
        EXPECT_TRUE(tServices.HasReport(E_ERRORCHANNEL_TRACE, "trace line"));
        EXPECT_EQ(tServices.GetReports().size(), 1u);
    }
    // The inner scope has destroyed the services. Both sites below must cope with a null
    // g_pGlobals; returning at all is the check.
    ASSERT_EQ(g_pGlobals, nullptr);
    LC_ERROR("no services %d", 1);
    LC_ASSERT(false, "no services");
}

TEST(lcGlobals, MessagesAreCutToTheirBuffers)
{
    const std::string sLong(400, 'm');
    lcErrorReport sReport(nullptr, "f.cpp", 1, nullptr);
    EXPECT_STREQ(sReport.m_aMessage, "");
    sReport.Format("%s", sLong.c_str());
    EXPECT_EQ(std::string(sReport.m_aMessage), sLong.substr(0, 258));
    // A null format leaves the previous text in place, so the length is still 258.
    sReport.Format(nullptr);
    EXPECT_EQ(std::strlen(sReport.m_aMessage), 258u);

    char aBuffer[8];
    // The result is the number of characters stored, 7 plus the terminator in 8 bytes, and not the
    // 9 that the standard snprintf would return.
    EXPECT_EQ(lcSnprintf(aBuffer, sizeof(aBuffer), "%d", 123456789), 7);
    EXPECT_STREQ(aBuffer, "1234567");
    aBuffer[0] = 'x';
    EXPECT_EQ(lcSnprintf(aBuffer, sizeof(aBuffer), nullptr), 0);
    EXPECT_EQ(aBuffer[0], 'x');

    // The box text holds at most 254 characters.
    cTestTempDir tFolder;
    lcGlobals* pGlobals = new lcGlobals;
    testing::internal::CaptureStderr();
    {
        const cExpectedBoxes tBox("ignore:Error ERROR");
        LC_ERROR("%s", sLong.c_str());
    }
    const std::string sOutput = testing::internal::GetCapturedStderr();
    delete pGlobals;
    EXPECT_NE(sOutput.find("[msgbox] Error ERROR"), std::string::npos) << sOutput;
    // The added 21 is the length of "[msgbox] Error ERROR" with its line feed, so the text starts
    // at the file name. If nothing is found, npos + 21 wraps round to 20, and the next check
    // compares with that same value.
    const size_t uTextStart = sOutput.find("[msgbox] Error ERROR\nlcglobals_test.cpp(") + 21;
    ASSERT_NE(uTextStart, std::string::npos + 21) << sOutput;
    const size_t uTextEnd = sOutput.find("\n[msgbox] -> Ignore", uTextStart);
    ASSERT_NE(uTextEnd, std::string::npos) << sOutput;
    EXPECT_EQ(uTextEnd - uTextStart, 254u);
}

// Each child picks a button through the environment variable before its globals exist. Exit code 7
// means the code after the site ran. The abort answer of an assertion exits with -1, which the
// parent sees as 255 because only the low 8 bits of the status are kept.
TEST(lcGlobalsDeathTest, UnattendedBoxesContinueOrEndWithTheSiteExitCode)
{
    cTestTempDir tFolder;
    // Ignore: the assertion goes on.
    EXPECT_EXIT(
        {
            setenv("QUORVEL_MSGBOX_EXPECT", "ignore:Assertion failed : false", 1);
            new lcGlobals;
            OtherAssertSite();
            std::exit(7);
        },
        testing::ExitedWithCode(7), "Assertion failed : false");
    // Abort: the assertion site ends the process with -1, an error site with 0.
    EXPECT_EXIT(
        {
            setenv("QUORVEL_MSGBOX_EXPECT", "abort:Assertion failed : false", 1);
            new lcGlobals;
            OtherAssertSite();
            std::exit(7);
        },
        testing::ExitedWithCode(255), "Assertion failed : false");
    // An error site ends the process with 0, so its child is told apart from one that went on to
    // exit with 7.
    EXPECT_EXIT(
        {
            setenv("QUORVEL_MSGBOX_EXPECT", "abort:fatal 3", 1);
            new lcGlobals;
            LC_ERROR("fatal %d", 3);
            std::exit(7);
        },
        testing::ExitedWithCode(0), "fatal 3");
    // Retry on an error box breaks into the debugger: without one, the trap is reported.
    EXPECT_EXIT(
        {
            setenv("QUORVEL_MSGBOX_EXPECT", "retry:trap", 1);
            new lcGlobals;
            LC_ERROR("trap");
            std::exit(7);
        },
        testing::KilledBySignal(SIGTRAP), "");
    EXPECT_NE(ReadFile("BugReport.txt").find("Exception \"BreakPoint\" at :"), std::string::npos);
}

TEST(lcGlobals, LogLinesFollowTheFormat)
{
    cTestTempDir tFolder;
    lcGlobals* pGlobals = new lcGlobals;
    LC_LOG("first %d", 1);
    LC_REPORT(E_ERRORCHANNEL_LOG, -8, "second");
    // Called directly with a Windows path and a one-digit source line, to show that the folders
    // are cut off and the number is padded to three places.
    lcReportAt(E_ERRORCHANNEL_LOG, -8, nullptr, "C:\\work\\x.cpp", 5, nullptr, "third");
    LC_LOG("fourth\nand its second line");
    delete pGlobals;
    const std::vector<std::string> asLines = Lines(FromTextMode(ReadFile("ErrorLog.txt")));
    // Four reports give five lines, because the line feed inside the fourth message is written as
    // it is and the continuation gets no prefix.
    ASSERT_EQ(asLines.size(), 5u);
    // The name field is 15 characters wide: this file's name is cut to "lcglobals_test.", and
    // x.cpp below is padded on the left with ten spaces after the separating one. The three '#'
    // need the logging call to stand at a three-digit source line.
    EXPECT_TRUE(MatchesPattern(asLines[0], "##:##:## lcglobals_test.(###) : LOG -> first 1"))
        << asLines[0];
    EXPECT_NE(asLines[1].find(" : LOG -> second"), std::string::npos) << asLines[1];
    EXPECT_EQ(asLines[2].substr(8), "           x.cpp(  5) : LOG -> third");
    EXPECT_NE(asLines[3].find(" : LOG -> fourth"), std::string::npos) << asLines[3];
    EXPECT_EQ(asLines[4], "and its second line");
}

TEST(lcGlobalsDeathTest, LogFileStartsOverAbove20MiBOnlyAtTheFirstLine)
{
    cTestTempDir tFolder;
    struct sCase
    {
        uintmax_t m_uOldSize;
        bool m_bKept;
    };
    // 20 MiB is 20 * 1024 * 1024 = 20971520 bytes. A file of exactly that size is kept, and one
    // byte more starts it over.
    const sCase aCases[] = {{20971521, false}, {20971520, true}, {100, true}};
    for (const sCase& rCase : aCases)
    {
        SCOPED_TRACE(rCase.m_uOldSize);
        {
            std::ofstream tFile("ErrorLog.txt", std::ios::binary | std::ios::trunc);
        }
        std::filesystem::resize_file("ErrorLog.txt", rCase.m_uOldSize);
        // The first-line check happens once per process: each case runs in its own.
        EXPECT_EXIT(
            {
                new lcGlobals;
                LC_LOG("fresh");
                std::exit(0);
            },
            testing::ExitedWithCode(0), "");
        const uintmax_t uSize = std::filesystem::file_size("ErrorLog.txt");
        if (rCase.m_bKept)
        {
            EXPECT_GT(uSize, rCase.m_uOldSize);
        }
        else
        {
            EXPECT_LT(uSize, 200u);
            EXPECT_NE(ReadFile("ErrorLog.txt").find("LOG -> fresh"), std::string::npos);
        }
    }
    // A second line of the same process never deletes the file, whatever its size.
    std::filesystem::remove("ErrorLog.txt");
    // The first line finds no old file and uses up the check. The file then grows ten bytes past
    // the limit, and the second line must still be appended.
    EXPECT_EXIT(
        {
            new lcGlobals;
            LC_LOG("one");
            std::filesystem::resize_file("ErrorLog.txt", 20971530);
            LC_LOG("two");
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_GT(std::filesystem::file_size("ErrorLog.txt"), 20971530u);
}

TEST(lcGlobalsDeathTest, SegmentationFaultWritesTheCrashReport)
{
    cTestTempDir tFolder;
    EXPECT_EXIT(
        {
            new lcGlobals;
            CrashByWrite();
        },
        testing::KilledBySignal(SIGSEGV), "");
    const std::string sText = FromTextMode(ReadFile("BugReport.txt"));
    const std::vector<std::string> asLines = Lines(sText);
    ASSERT_GE(asLines.size(), 20u) << sText;
    EXPECT_EQ(asLines[0], "BugReport");
    EXPECT_TRUE(MatchesPattern(asLines[1], "##/##/## ##:##:##")) << asLines[1];
    EXPECT_EQ(asLines[2], "");
    EXPECT_EQ(asLines[3], "--- Application Details ---");
    char aModule[MAX_PATH];
    GetModuleFileNameA(nullptr, aModule, MAX_PATH);
    EXPECT_EQ(asLines[4], std::filesystem::path(aModule).filename().string());
    EXPECT_EQ(asLines[5], "");
    EXPECT_EQ(asLines[6], "--- Error Description ---");
    EXPECT_EQ(asLines[7],
              "Exception \"Access Violation\" (address 0000000000000010 is unwritable) at :");
    EXPECT_TRUE(MatchesPattern(asLines[8], "%%%%%%%%%%%%%%%%")) << asLines[8];
    EXPECT_EQ(asLines[10], "--- Registers ---");
    // The names are padded to three characters so that each value starts at column 4. The list is
    // in the order of the report.
    const char* apRegisters[] = {"RAX", "RBX", "RCX", "RDX", "RSI", "RDI", "R8 ", "R9 ", "R10",
                                 "R11", "R12", "R13", "R14", "R15", "RIP", "RBP", "RSP"};
    // The fourteen general registers fill indices 11 to 24, which puts RIP at index 25, the line
    // compared with the exception address below.
    size_t uLine = 11;
    for (const char* pRegister : apRegisters)
    {
        // The flags come between RIP and RBP and have eight digits, not sixteen.
        if (std::string(pRegister) == "RBP")
        {
            EXPECT_TRUE(MatchesPattern(asLines[uLine++], "FLG %%%%%%%%")) << asLines[uLine - 1];
        }
        EXPECT_TRUE(MatchesPattern(asLines[uLine++], std::string(pRegister) + " %%%%%%%%%%%%%%%%"))
            << asLines[uLine - 1];
    }
    EXPECT_EQ(asLines[8], asLines[25].substr(4)) << "the whole exception address is RIP";
    EXPECT_NE(asLines[8].substr(0, 8), "00000000") << "an x86-64 code address has high bits";
    EXPECT_NE(sText.find("\n--- Bytes at CS:RIP ---\nfrom "), std::string::npos);
    EXPECT_NE(sText.find("\n--- Stack dump ---\nfrom "), std::string::npos);

    EXPECT_EXIT(
        {
            new lcGlobals;
            CrashByRead();
        },
        testing::KilledBySignal(SIGSEGV), "");
    EXPECT_NE(ReadFile("BugReport.txt").find("(address 0000000000000010 is unreadable)"),
              std::string::npos);
}

TEST(lcGlobals, OldCrashReportIsDeletedUnlessReadOnly)
{
    cTestTempDir tFolder;
    {
        // The block closes the stream, so the old text is on disk before lcGlobals looks at the
        // file.
        std::ofstream tOld("BugReport.txt");
        tOld << "old";
    }
    lcGlobals* pGlobals = new lcGlobals;
    EXPECT_TRUE(pGlobals->HasCrashHandler());
    EXPECT_FALSE(std::filesystem::exists("BugReport.txt"));
    delete pGlobals;

    {
        std::ofstream tOld("BugReport.txt");
        tOld << "old";
    }
    std::filesystem::permissions("BugReport.txt", std::filesystem::perms::owner_read |
                                                      std::filesystem::perms::group_read);
    // A report that cannot be replaced switches crash handling off for this object and keeps its
    // text.
    pGlobals = new lcGlobals;
    EXPECT_FALSE(pGlobals->HasCrashHandler());
    EXPECT_EQ(ReadFile("BugReport.txt"), "old");
    // No filter installed: the one of the previous pass is gone too.
    EXPECT_EQ(SetUnhandledExceptionFilter(nullptr), nullptr);
    delete pGlobals;
    std::filesystem::permissions("BugReport.txt", std::filesystem::perms::owner_all);
}

// A fuzzer (or a sanitizer) that already catches a fatal signal keeps it: its own report saves
// the input that crashed, which the crash report cannot.
TEST(lcGlobalsDeathTest, ACrashHandlerInstalledBeforeKeepsTheFatalSignals)
{
    cTestTempDir tFolder;
    const int aSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};
    // Each pass watches a single signal in its own child. That one is enough to keep the handler
    // from being installed at all: exit code 1 would mean it was, 3 that the watcher got the
    // signal.
    for (const int iSignal : aSignals)
    {
        EXPECT_EXIT(
            {
                struct sigaction sWatcher;
                std::memset(&sWatcher, 0, sizeof(sWatcher));
                sWatcher.sa_handler = [](int iCaught)
                {
                    std::fprintf(stderr, "watcher saw %d\n", iCaught);
                    std::_Exit(3);
                };
                sigemptyset(&sWatcher.sa_mask);
                sigaction(iSignal, &sWatcher, nullptr);
                lcGlobals* pGlobals = new lcGlobals;
                if (pGlobals->HasCrashHandler())
                    std::_Exit(1);
                std::raise(iSignal);
            },
            testing::ExitedWithCode(3), "watcher saw " + std::to_string(iSignal));
        EXPECT_FALSE(std::filesystem::exists("BugReport.txt")) << iSignal;
    }
    // With nobody watching, the program's handler still comes first; a second pass inside the
    // first keeps it.
    EXPECT_EXIT(
        {
            lcGlobals* pOuter = new lcGlobals;
            lcGlobals* pInner = new lcGlobals;
            if (!pOuter->HasCrashHandler() || !pInner->HasCrashHandler())
                std::_Exit(1);
            std::raise(SIGABRT);
        },
        testing::KilledBySignal(SIGABRT), "");
    // The inner object reports a handler too, so it does not mistake the outer one's handlers for
    // a foreign watcher.
    EXPECT_TRUE(std::filesystem::exists("BugReport.txt"));
}

TEST(lcGlobals, CrashReportSectionsFollowTheRecord)
{
    cTestTempDir tFolder;
    struct sCase
    {
        uint32_t m_uCode;
        const char* m_pExpected;
    };
    // Codes without a name are printed as lower-case hexadecimal padded with spaces to eight
    // places, so 0x12 becomes "0x", six spaces and "12".
    const sCase aCases[] = {
        {0xE06D7363u, "Exception \"Exception 0xe06d7363\" at :"},
        {0x12u, "Exception \"Exception 0x      12\" at :"},
        {EXCEPTION_INT_DIVIDE_BY_ZERO, "Exception \"Divide By Zero\" at :"},
        {EXCEPTION_PRIV_INSTRUCTION, "Exception \"Privilidged Instruction\" at :"},
        {EXCEPTION_STACK_OVERFLOW, "Exception \"Stack Overflow\" at :"},
    };
    for (const sCase& rCase : aCases)
    {
        SCOPED_TRACE(rCase.m_pExpected);
        EXCEPTION_RECORD sRecord = {};
        sRecord.ExceptionCode = rCase.m_uCode;
        // The address needs more than 32 bits, so a shortened one would not match the sixteen
        // digits expected below.
        sRecord.ExceptionAddress = reinterpret_cast<LPVOID>(static_cast<uintptr_t>(0x7F561234ABCD));
        // Without a context record the report has no register section. Further down the exception
        // record is null instead, and the error description is missing.
        EXCEPTION_POINTERS sPointers = {&sRecord, nullptr};
        EXPECT_EQ(CrashReportFilter(&sPointers), EXCEPTION_CONTINUE_SEARCH);
        const std::string sText = ReadFile("BugReport.txt");
        EXPECT_NE(sText.find(std::string(rCase.m_pExpected) + "\r\n00007F561234ABCD\r\n"),
                  std::string::npos)
            << sText;
        EXPECT_EQ(sText.find("Registers"), std::string::npos);
    }

    // The flags are tested for any bit of each set, and both sets share the x86-64 bit.
    struct sFlagsCase
    {
        DWORD m_dwFlags;
        bool m_bRegisters;
        bool m_bControl;
    };
    // CONTEXT_INTEGER and CONTEXT_CONTROL both carry the x86-64 bit next to their own, so either
    // one brings out both groups. The bare values 0x2 and 0x1 lack the shared bit and select one
    // group each.
    const sFlagsCase aFlags[] = {
        {CONTEXT_INTEGER, true, true},
        {CONTEXT_CONTROL, true, true},
        {0x2u, true, false},
        {0x1u, false, true},
        {0u, false, false},
    };
    CONTEXT sContext = {};
    sContext.Rax = 0x7F000000000Au;
    sContext.R15 = 0xC;
    sContext.Rip = 0x10; // unreadable: no dumps
    sContext.Rsp = 0x7F0000000010u;
    EXCEPTION_POINTERS sPointers = {nullptr, &sContext};
    for (const sFlagsCase& rCase : aFlags)
    {
        SCOPED_TRACE(rCase.m_dwFlags);
        sContext.ContextFlags = rCase.m_dwFlags;
        CrashReportFilter(&sPointers);
        const std::string sText = ReadFile("BugReport.txt");
        EXPECT_EQ(sText.find("Error Description"), std::string::npos);
        EXPECT_EQ(sText.find("\r\n\r\n--- Registers ---\r\nRAX 00007F000000000A\r\n") !=
                      std::string::npos,
                  rCase.m_bRegisters)
            << sText;
        EXPECT_EQ(sText.find("\r\nR15 000000000000000C\r\n") != std::string::npos,
                  rCase.m_bRegisters)
            << sText;
        EXPECT_EQ(sText.find("\r\nRIP 0000000000000010\r\n") != std::string::npos, rCase.m_bControl)
            << sText;
        EXPECT_EQ(sText.find("\r\nRSP 00007F0000000010\r\n") != std::string::npos, rCase.m_bControl)
            << sText;
        EXPECT_EQ(sText.find("Bytes at CS:RIP"), std::string::npos);
        EXPECT_EQ(sText.find("Stack dump"), std::string::npos);
    }
    std::string sText;

    // Readable memory: two rows of sixteen bytes, sixteen rows of two 64-bit words.
    alignas(16) unsigned char aBytes[256];
    // Each byte holds its own index, so the dumps show directly which address they came from.
    for (int i = 0; i < 256; ++i)
    {
        aBytes[i] = static_cast<unsigned char>(i);
    }
    sContext.ContextFlags = CONTEXT_CONTROL;
    sContext.Rip = reinterpret_cast<uintptr_t>(aBytes);
    sContext.Rsp = reinterpret_cast<uintptr_t>(aBytes);
    CrashReportFilter(&sPointers);
    sText = ReadFile("BugReport.txt");
    EXPECT_NE(sText.find(" :\r\n00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F \r\n10 11"),
              std::string::npos)
        << sText;
    // The stack is shown as little-endian 64-bit words: bytes 00 to 07 read as 0706050403020100.
    EXPECT_NE(sText.find(" :\r\n0706050403020100 0F0E0D0C0B0A0908 \r\n1716151413121110"),
              std::string::npos)
        << sText;
    // Sixteen rows of 16 bytes end with bytes F0 to FF, the end of the array.
    EXPECT_NE(sText.find("F7F6F5F4F3F2F1F0 FFFEFDFCFBFAF9F8 \r\n"), std::string::npos) << sText;
    const std::string sWhole = Whole(reinterpret_cast<uintptr_t>(aBytes));
    EXPECT_NE(sText.find("from " + sWhole + " to "), std::string::npos) << sText;
}
