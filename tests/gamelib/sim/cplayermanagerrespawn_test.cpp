// The automatic respawn: a playing car lost for more than 4 s is put back by the server. Lost is
// off the road in the road race styles, outside the game area in the others.
#include "cclientroadanalyzer.h"
#include "cplayermanager.h"
#include "lcmaths.h"
#include "sdroadgraphs.h"
#include "sourcetree.h"
#include "../challenges/modefixture.h"

namespace
{
class cPlayerManagerRespawnTest : public cModeFixture
{
public:
    struct sCase
    {
        const char* m_pName;
        int32_t m_iStyle;
        const char* m_pLevel;
        P3d m_vLost; // where the car is lost
    };

protected:
    // The level's road graph as the data builder makes it.
    void WriteRoadGraph(const std::string& sObjectFile)
    {
        const std::string sLevel = sObjectFile.substr(0, sObjectFile.find('.'));
        std::vector<uint8_t> aGraph;
        std::string sError;
        const std::string sLevels = (SourceTree() / "tools/sampledata/data/Bin/Levels/").string();
        if (sdRoadGraphs::Write(sLevels, sLevel, aGraph, sError))
        {
            WriteTestFile("Bin/Levels/" + sLevel + ".gra", std::string(aGraph.begin(), aGraph.end()));
        }
    }
    bool IsLost(const P3d& rPosition) const { return lcMaths::fNorme(rPosition - m_vLost) < 1.0f; }
    // One post-step at the current time, with the road analyser's step before it as the client
    // step runs it.
    void Step(double dSeconds)
    {
        m_pLooper->GetClientSim()->GetRoadAnalyzer()->LocateAll();
        Advance(dSeconds);
    }

    P3d m_vLost;
};

// Far outside the game areas of the sample levels, and far from every road.
const cPlayerManagerRespawnTest::sCase k_aCASES[] = {
    {"free ride, outside the game area", E_RACESTYLE_FREERIDE, "FRA_Musee_FreeRide.ini",
     P3d(0.0f, 1.0f, 900.0f)},
    {"car-ball, off the pitch", E_RACESTYLE_CARBALL, "FrBistroBabyFoot.ini",
     P3d(0.0f, 1.0f, 900.0f)},
    {"race, off the road", E_RACESTYLE_RACE, "FrBistroDayRace.ini", P3d(190.0f, 1.0f, -190.0f)},
};
} // namespace

TEST_F(cPlayerManagerRespawnTest, ALostCarIsPutBackJustAfterFourSeconds)
{
    for (const sCase& rCase : k_aCASES)
    {
        SCOPED_TRACE(rCase.m_pName);
        TearDown();
        SetUp();
        m_pEngines->GetDataBank()->m_sOptions.m_bAutoRespawn = true;
        WriteRoadGraph(rCase.m_pLevel);
        StartMode(rCase.m_iStyle, rCase.m_pLevel, 2, 1.0f);
        ASSERT_EQ(State(0), E_PLAYER_STATE_PLAYING);
        m_vLost = rCase.m_vLost;
        PlaceCar(0, m_vLost);
        Step(0.0); // the car is found lost: its timer starts now
        Step(3.98);
        EXPECT_TRUE(IsLost(Car(0)->GetMatrix().GetPosition())) << "lost for 4 s: not yet";
        Step(0.04);
        EXPECT_FALSE(IsLost(Car(0)->GetMatrix().GetPosition())) << "put back after 4 s";
    }
}

// A car that comes back in time starts a new count; with the option off nothing is put back.
TEST_F(cPlayerManagerRespawnTest, TheCountRestartsOnReturnAndTheOptionTurnsItOff)
{
    m_pEngines->GetDataBank()->m_sOptions.m_bAutoRespawn = true;
    StartMode(E_RACESTYLE_FREERIDE, "FRA_Musee_FreeRide.ini", 2, 1.0f);
    m_vLost = P3d(0.0f, 1.0f, 900.0f);
    PlaceCar(0, m_vLost);
    Step(0.0);
    Step(3.0);
    const P3d vBack(0.0f, 1.0f, 0.0f);
    PlaceCar(0, vBack);
    Step(0.5);
    PlaceCar(0, m_vLost);
    Step(0.0);
    Step(3.5);
    EXPECT_TRUE(IsLost(Car(0)->GetMatrix().GetPosition())) << "6.5 s lost, never 4 s in a row";

    m_pEngines->GetDataBank()->m_sOptions.m_bAutoRespawn = false;
    Step(10.0);
    EXPECT_TRUE(IsLost(Car(0)->GetMatrix().GetPosition())) << "the option is off";
    m_pEngines->GetDataBank()->m_sOptions.m_bAutoRespawn = true;
    Step(0.0);
    Step(4.05);
    EXPECT_FALSE(IsLost(Car(0)->GetMatrix().GetPosition()));
}
