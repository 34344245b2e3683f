/*
 * Creates a uniquely named folder under the system's temp folder, works in it, then leaves and
 * deletes it.
 */
#include "testtempdir.h"

#include <atomic>
#include <chrono>
#include <string>
#include <system_error>

namespace
{
std::filesystem::path MakeUniqueFolder()
{
    static std::atomic<unsigned> s_uCounter{0};
    const auto uStamp = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::filesystem::path sBase = std::filesystem::temp_directory_path() / "quorvel-tests";
    std::filesystem::create_directories(sBase);
    for (;;)
    {
        // The counter separates calls within one process. An existing name makes create_directory
        // return false, and the next number is tried.
        std::filesystem::path sCandidate =
            sBase / (std::to_string(uStamp) + "-" + std::to_string(s_uCounter++));
        std::error_code ec;
        if (std::filesystem::create_directory(sCandidate, ec))
        {
            return sCandidate;
        }
    }
}
} // namespace

cTestTempDir::cTestTempDir()
    : m_sPath(MakeUniqueFolder()), m_sPrevious(std::filesystem::current_path())
{
    std::filesystem::current_path(m_sPath);
}

cTestTempDir::~cTestTempDir()
{
    std::error_code ec;
    // Leave the folder before removing it; the error codes keep file-system failures from throwing
    // here.
    std::filesystem::current_path(m_sPrevious, ec);
    std::filesystem::remove_all(m_sPath, ec);
}
