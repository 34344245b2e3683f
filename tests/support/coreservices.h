#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class lcGlobals;

// One report received by cTestCoreServices.
struct sTestReport
{
    int32_t m_iChannel;
    std::string m_sMessage;
    std::string m_sFile;
    int32_t m_iLine;
    std::string m_sExpression; // empty unless an assertion
};

// Builds the run-time services for one test (g_pGlobals, the memory manager, file manager and
// INI manager) and records the reports of channels 0, 1, 2, 4, 5, 6 and 8 instead of showing or
// logging them; every recorder answers 0, so execution always goes on.
// The destructor tears everything down and leaves no g_p pointer set. A block still live at
// that point fails the running test with its file and line, unless AllowLeaks() was called.
class cTestCoreServices
{
public:
    cTestCoreServices();
    ~cTestCoreServices();
    cTestCoreServices(const cTestCoreServices&) = delete;
    cTestCoreServices& operator=(const cTestCoreServices&) = delete;

    std::vector<sTestReport> GetReports() const;
    int32_t CountReports(int32_t iChannel) const;
    // A report of that channel whose message contains the text.
    bool HasReport(int32_t iChannel, const std::string& sText) const;
    // An assertion whose failed expression is exactly that text.
    bool HasAssertion(const std::string& sExpression) const;
    // The assertions in order, each as "expression | comment".
    std::vector<std::string> DescribeAssertions() const;
    void ClearReports();
    std::string DescribeReports() const; // one line per report, for failure messages

    void AllowLeaks() { m_bAllowLeaks = true; }
    lcGlobals& GetGlobals() { return *m_pGlobals; }

private:
    friend struct sTestReportRecorder;
    void Record(sTestReport&& sReport);

    lcGlobals* m_pGlobals;
    mutable std::mutex m_tMutex; // reports may come from any thread
    std::vector<sTestReport> m_aReports;
    bool m_bAllowLeaks = false;
};
