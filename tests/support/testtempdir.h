#pragma once
#include <filesystem>

// Runs a test inside a fresh empty folder of its own, so that tests running in
// parallel never share "ErrorLog.txt", "BugReport.txt" or data files.
// The previous working directory is restored and the folder removed at the end.
class cTestTempDir
{
public:
    cTestTempDir();
    ~cTestTempDir();
    cTestTempDir(const cTestTempDir&) = delete;
    cTestTempDir& operator=(const cTestTempDir&) = delete;

    const std::filesystem::path& GetPath() const { return m_sPath; }

private:
    std::filesystem::path m_sPath;      // the test's own folder
    std::filesystem::path m_sPrevious;  // working directory before the test
};
