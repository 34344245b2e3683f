// The pad output of a local car: what a scraping car makes its player's pad do.
#include "cclientchallengeoutput.h"

#include <utility>
#include <vector>

#include "../cars/bonustestworld.h"
#include "cclientsim.h"
#include "cdatabank.h"
#include "coutputinterpreter.h"

namespace
{
// A pad that keeps the events it is given.
class cRecordingPad : public cOutputController
{
public:
    explicit cRecordingPad(std::vector<std::pair<int32_t, float>>* pEvents) : m_pEvents(pEvents) {}
    bool Init(cEngines*, uint32_t) override { return true; }
    void Close() override {}
    void Reset() override {}
    void SetPause(bool) override {}
    void PlayEvent(E_OUTPUT_GAME_EVENTS eEvent, float fStrength) override
    {
        m_pEvents->emplace_back(eEvent.Get(), fStrength);
    }
    void Update(lcArray<sOutputCommand>&, bool) override {}

private:
    std::vector<std::pair<int32_t, float>>* m_pEvents; // the test's
};

constexpr int32_t k_SIDE_FRICTION = E_OUTPUT_GAME_EVENTS::E_OUTPUT_GAME_EVENT_CAR_SIDEFRICTION;

// Walls right of x = 0 and left of x = 20; local player 0's pad is pad 2, which records.
class cClientChallengeOutputTest : public cBonusTestWorld
{
protected:
    void SetUp() override
    {
        cBonusTestWorld::SetUp();
        AddGround("test/slab.ldo", {Slab(100.0f, 300.0f, 300.0f)});
        m_tModels.AddModel("Cars/Sparkle.ldo", {CubePart(0.1f)});
        AddGround("test/wall_right.ldo", {Wall(1.05f)});
        AddGround("test/wall_left.ldo", {Wall(18.95f)});
        m_pEngines->GetDataBank()->m_sOptions.m_aiControllers[0] = 2;
        m_pClientSim = LC_NEW(cClientSim)();
        m_pClientSim->GetOutputInterpreter().Init(m_pEngines);
        m_pClientSim->GetOutputInterpreter().ReplaceController(2,
                                                               LC_NEW(cRecordingPad)(&m_aEvents));
        m_tOutput.Init(m_pEngines, m_pClientSim, m_pWorldAccess);
        m_tCore.ClearReports();
    }
    void TearDown() override
    {
        m_tOutput.Close();
        m_pClientSim->GetOutputInterpreter().Close();
        LC_DELETE(m_pClientSim);
        cBonusTestWorld::TearDown();
    }
    static sTestMeshPart Wall(float fX)
    {
        return {{P3d(fX, 0, -50), P3d(fX, 3, -50), P3d(fX, 3, 300), P3d(fX, 0, 300)},
                {0, 1, 3, 1, 2, 3, 3, 1, 0, 3, 2, 1}};
    }
    // One step of the car with full throttle, then the pad output of local player 0.
    void StepAndFeel(cResidentCar* p)
    {
        StepAll({p}, 255);
        m_tOutput.UpdatePad(p, 0);
    }
    // The car moved sideways with its motion kept, one step, and the events of that step.
    std::vector<std::pair<int32_t, float>> MoveTo(cResidentCar* p, float fX)
    {
        lgMatrix m;
        m.SetPosition(P3d(fX, Position(p).y, Position(p).z));
        Place(p, m, false);
        m_aEvents.clear();
        StepAndFeel(p);
        std::vector<std::pair<int32_t, float>> aSide;
        for (const auto& r : m_aEvents)
        {
            if (r.first == k_SIDE_FRICTION)
            {
                aSide.push_back(r);
            }
        }
        return aSide;
    }

    std::vector<std::pair<int32_t, float>> m_aEvents;
    cClientSim* m_pClientSim = nullptr;
    cClientChallengeOutput m_tOutput;
};
} // namespace

// The side friction the pad keeps is the car's skid value, its side contact above speed 10:
// +1 on the right flank's wall, -1 on the left one's. Going from one wall to the other changes
// it, so the pad rumbles anew; leaving the wall stops it; a scrape that goes on sends nothing.
TEST_F(cClientChallengeOutputTest, ThePadFeelsTheSideTheCarScrapes)
{
    typedef std::vector<std::pair<int32_t, float>> tEvents;
    const tEvents aOn = {{k_SIDE_FRICTION, 1.0f}};
    const tEvents aOff = {{k_SIDE_FRICTION, 0.0f}};
    cResidentCar* p = MakeTeamCar(5, 0, P3d(-30.0f, 0.3f, 0.0f));
    ASSERT_NE(p, nullptr);
    m_tCore.ClearReports(); // the test models have no car parts
    for (int32_t i = 0; i < 1000 && p->GetSpeed() <= 12.0f; ++i)
    {
        StepAndFeel(p);
    }
    ASSERT_GT(p->GetSpeed(), 12.0f);
    EXPECT_EQ(m_tOutput.GetRecord(0).m_iSideFriction, 0) << "no wall yet";

    EXPECT_EQ(MoveTo(p, 0.0f), aOn) << "the right flank scrapes";
    EXPECT_EQ(m_tOutput.GetRecord(0).m_iSideFriction, 1);
    EXPECT_EQ(MoveTo(p, 0.0f), tEvents()) << "the scrape goes on";

    EXPECT_EQ(MoveTo(p, 20.0f), aOn) << "the left flank now";
    EXPECT_EQ(m_tOutput.GetRecord(0).m_iSideFriction, -1);

    EXPECT_EQ(MoveTo(p, -30.0f), aOff) << "off the wall";
    EXPECT_EQ(m_tOutput.GetRecord(0).m_iSideFriction, 0);
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
}
