// Every challenge of the sample set loads its level into the mode's rules and presentation and
// starts, with no report on the error channels.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ciniloader.h"
#include "lcini.h"
#include "lcinimanager.h"
#include "modefixture.h"
#include "slevelinfo.h"

namespace
{
class cSampleChallengesTest : public cModeFixture, public ::testing::WithParamInterface<int32_t>
{
protected:
    void SetUp() override
    {
        cModeFixture::SetUp();
        // The breakables' files hold the whole object and its pieces, as the builder makes them.
        m_tModels.AddNamedModels("geometry/Crate.ldo",
                                 {"Crate", "Crate1", "Crate2", "Crate3", "Crate4"},
                                 {CubePart(0.5f)});
        m_tModels.AddNamedModels("geometry/Pin.ldo", {"Pin", "Pin1", "Pin2"}, {CubePart(0.2f)});
    }
};

constexpr int32_t k_SAMPLE_CHALLENGES = 46;

// A level that shares another's objects has its own name in the data set only: the sample-data
// manifest names the file it is made from.
void PlaceSharedObjectFile(const std::string& sLevel)
{
    std::ifstream tManifest(SourceTree() / "tools/sampledata/manifest.txt");
    const std::string sTarget = "Bin/Levels/" + sLevel + ".ini";
    std::string sLine;
    while (std::getline(tManifest, sLine))
    {
        std::istringstream tFields(sLine);
        std::string sPlacement, sPath, sSource;
        tFields >> sPlacement >> sPath >> sSource;
        if (sPath == sTarget && sSource.rfind("data/", 0) == 0 && !std::filesystem::exists(sTarget))
        {
            std::filesystem::copy_file(SourceTree() / "tools/sampledata" / sSource, sTarget);
        }
    }
}
} // namespace

TEST_P(cSampleChallengesTest, LoadsAndStartsWithoutAReport)
{
    ASSERT_EQ(static_cast<int32_t>(E_CHALLENGES::E_CHALLENGE_MAX), k_SAMPLE_CHALLENGES);
    const char* pName = GetChallengeName(GetParam());
    ASSERT_NE(pName, nullptr);
    const std::string sDefinition = std::string("Bin/Levels/") + pName + ".dam";
    lcIni* pIni = g_pIniManager->Open(lcStringAlloc(sDefinition.c_str()));
    ASSERT_NE(pIni, nullptr) << sDefinition;
    sLevelInfo sLevel;
    cIniLoader::ReadLevelInfo(*pIni, sLevel);
    g_pIniManager->Release(pIni);
    ASSERT_LT(sLevel.m_iRaceStyle, E_RACESTYLE_MAX) << sDefinition;

    PlaceSharedObjectFile(pName);
    ASSERT_TRUE(std::filesystem::exists(std::string("Bin/Levels/") + pName + ".ini"));
    Params().m_eChallenge = E_CHALLENGES(GetParam());
    Params().m_sRaceParams.m_iRounds = sLevel.m_sRules.m_iRounds;
    Params().m_sRaceParams.m_eRaceMode = E_RACEMODES(E_RACEMODES::E_RACEMODE_FREE_FOR_ALL);
    m_tCore.ClearReports();
    StartMode(sLevel.m_iRaceStyle, (std::string(pName) + ".ini").c_str(), 2,
              sLevel.m_sRules.m_fWinningParam);
    ASSERT_NE(Server(), nullptr);
    ASSERT_NE(Client(), nullptr);
    EXPECT_NE(Server()->GetStatus(), E_CHALLENGE_STATUS_READY) << "started";
    EXPECT_EQ(State(0), E_PLAYER_STATE_PLAYING);
    lcStringAlloc sError;
    EXPECT_TRUE(Server()->CheckValidity(sError)) << sError.GetText();
    Advance(1.0);
    Park(0);
    ExpectNoReports();
}

INSTANTIATE_TEST_SUITE_P(EveryChallenge, cSampleChallengesTest,
                         ::testing::Range(0, k_SAMPLE_CHALLENGES),
                         [](const ::testing::TestParamInfo<int32_t>& rInfo)
                         { return std::string(GetChallengeName(rInfo.param)); });
