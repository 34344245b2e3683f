// Linked into every test program: the per-user folder (settings, profiles, saved games) of a
// test is an empty folder of the process's own, so options a player saved on this machine never
// change what a test finds, and no test writes into the player's folder. Tests that need a
// folder of their own still set XDG_DATA_HOME themselves.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace
{
class cTestUserFolder
{
public:
    cTestUserFolder()
    {
        const std::filesystem::path sBase = std::filesystem::temp_directory_path() / "quorvel-tests";
        std::error_code ec;
        std::filesystem::create_directories(sBase, ec);
        std::string sTemplate = (sBase / "user-XXXXXX").string();
        if (mkdtemp(sTemplate.data()) == nullptr)
        {
            return;
        }
        m_sPath = sTemplate;
        m_iOwner = getpid();
        setenv("XDG_DATA_HOME", m_sPath.c_str(), 1);
    }
    ~cTestUserFolder()
    {
        // A child forked by a test must not remove its parent's folder.
        if (!m_sPath.empty() && getpid() == m_iOwner)
        {
            std::error_code ec;
            std::filesystem::remove_all(m_sPath, ec);
        }
    }
    cTestUserFolder(const cTestUserFolder&) = delete;
    cTestUserFolder& operator=(const cTestUserFolder&) = delete;

private:
    std::filesystem::path m_sPath;
    pid_t m_iOwner = 0;
};

const cTestUserFolder s_tTestUserFolder;
} // namespace
