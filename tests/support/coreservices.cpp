/*
 * Collects the error reports of a running test in a list that the test can query. The constructor
 * creates the globals and points seven report channels at one static callback, which finds the
 * current object through an atomic pointer, so one such object can be active at a time. Reports
 * and queries share the list under a mutex. The destructor deletes the globals while recording
 * still works, then turns the leak reports this produced into a test failure.
 */
#include "coreservices.h"

#include <gtest/gtest.h>

#include "lcfilemanager.h"
#include "lcglobals.h"
#include "lcinimanager.h"

#include <atomic>

// Bridges the plain function pointer a channel takes to the current object, as a friend that may
// call its private Record.
struct sTestReportRecorder
{
    // The services object of the running test; callbacks carry no context of their own.
    static std::atomic<cTestCoreServices*> s_pCurrent;

    static int32_t Record(const lcErrorReport& rReport)
    {
        // Loaded once, so the null check and the call below use the same pointer.
        cTestCoreServices* pServices = s_pCurrent.load();
        if (pServices != nullptr)
        {
            // The texts become strings owned by the report. File and expression may be null, which
            // std::string can't be built from, so they turn into empty strings.
            pServices->Record(
                sTestReport{rReport.m_pChannel->m_iId, rReport.m_aMessage,
                            rReport.m_pFile != nullptr ? rReport.m_pFile : "", rReport.m_iLine,
                            rReport.m_pExpression != nullptr ? rReport.m_pExpression : ""});
        }
        return 0;
    }
};

std::atomic<cTestCoreServices*> sTestReportRecorder::s_pCurrent{nullptr};

cTestCoreServices::cTestCoreServices() : m_pGlobals(new lcGlobals)
{
    // Set before the channels are redirected, so that the first redirected report already finds
    // its object.
    sTestReportRecorder::s_pCurrent.store(this);
    for (const int32_t iChannel :
         {E_ERRORCHANNEL_ERROR, E_ERRORCHANNEL_ASSERT, E_ERRORCHANNEL_TRACE,
          E_ERRORCHANNEL_MEMORY_ERROR, E_ERRORCHANNEL_LEAK_REPORT, E_ERRORCHANNEL_LEAK,
          E_ERRORCHANNEL_LOG})
    {
        // The channel's present name is passed back in, so only the callback changes.
        m_pGlobals->SetChannel(iChannel, sTestReportRecorder::Record,
                               m_pGlobals->GetChannel(iChannel)->m_pName);
    }
}

cTestCoreServices::~cTestCoreServices()
{
    // Marks where teardown begins: with 3 reports so far and 2 more from the deletion, only
    // entries 3 and 4 are searched for leaks.
    const size_t uBefore = GetReports().size();
    delete m_pGlobals;
    // Cleared only after the deletion, whose leak reports still need the pointer to reach the
    // list.
    sTestReportRecorder::s_pCurrent.store(nullptr);
    // Returning here also skips the pointer checks at the end.
    if (m_bAllowLeaks)
    {
        return;
    }
    std::string sLeaks;
    {
        std::lock_guard<std::mutex> tLock(m_tMutex);
        for (size_t i = uBefore; i < m_aReports.size(); ++i)
        {
            const sTestReport& rReport = m_aReports[i];
            if (rReport.m_iChannel == E_ERRORCHANNEL_LEAK_REPORT ||
                rReport.m_iChannel == E_ERRORCHANNEL_LEAK)
            {
                sLeaks += rReport.m_sMessage + "\n";
            }
        }
    }
    if (!sLeaks.empty())
    {
        ADD_FAILURE() << "memory still allocated at teardown:\n" << sLeaks;
    }
    EXPECT_EQ(g_pGlobals, nullptr);
    EXPECT_EQ(lcMemoryManager::g_pMemory, nullptr);
    EXPECT_EQ(g_pFileManager, nullptr);
    EXPECT_EQ(g_pIniManager, nullptr);
}

void cTestCoreServices::Record(sTestReport&& sReport)
{
    std::lock_guard<std::mutex> tLock(m_tMutex);
    m_aReports.push_back(std::move(sReport));
}

// Returns a copy, so the caller can walk it without the lock while other threads go on reporting.
std::vector<sTestReport> cTestCoreServices::GetReports() const
{
    std::lock_guard<std::mutex> tLock(m_tMutex);
    return m_aReports;
}

int32_t cTestCoreServices::CountReports(int32_t iChannel) const
{
    std::lock_guard<std::mutex> tLock(m_tMutex);
    int32_t iCount = 0;
    for (const sTestReport& rReport : m_aReports)
    {
        iCount += rReport.m_iChannel == iChannel ? 1 : 0;
    }
    return iCount;
}

// An empty text is found in every message, so it asks whether the channel has any report at all.
bool cTestCoreServices::HasReport(int32_t iChannel, const std::string& sText) const
{
    std::lock_guard<std::mutex> tLock(m_tMutex);
    for (const sTestReport& rReport : m_aReports)
    {
        if (rReport.m_iChannel == iChannel && rReport.m_sMessage.find(sText) != std::string::npos)
        {
            return true;
        }
    }
    return false;
}

bool cTestCoreServices::HasAssertion(const std::string& sExpression) const
{
    std::lock_guard<std::mutex> tLock(m_tMutex);
    for (const sTestReport& rReport : m_aReports)
    {
        if (rReport.m_iChannel == E_ERRORCHANNEL_ASSERT && rReport.m_sExpression == sExpression)
        {
            return true;
        }
    }
    return false;
}

std::vector<std::string> cTestCoreServices::DescribeAssertions() const
{
    std::lock_guard<std::mutex> tLock(m_tMutex);
    std::vector<std::string> aAssertions;
    for (const sTestReport& rReport : m_aReports)
    {
        if (rReport.m_iChannel == E_ERRORCHANNEL_ASSERT)
        {
            aAssertions.push_back(rReport.m_sExpression + " | " + rReport.m_sMessage);
        }
    }
    return aAssertions;
}

void cTestCoreServices::ClearReports()
{
    std::lock_guard<std::mutex> tLock(m_tMutex);
    m_aReports.clear();
}

std::string cTestCoreServices::DescribeReports() const
{
    std::lock_guard<std::mutex> tLock(m_tMutex);
    std::string sText;
    for (const sTestReport& rReport : m_aReports)
    {
        sText += "[" + std::to_string(rReport.m_iChannel) + "] " + rReport.m_sFile + "(" +
                 std::to_string(rReport.m_iLine) + ") " + rReport.m_sMessage + "\n";
    }
    return sText;
}
