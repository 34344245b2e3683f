/*
 * Checks how a networked body keeps stamped states, slides towards them and smooths what is drawn,
 * with a small body kind that records the calls it receives. Frames go in through AddFrame,
 * SetSimLoop sets the current loop, and UpdateFromStampedFrames then corrects the body through its
 * overridden physics methods. The fixture fixes the slide rules, so expected positions can be
 * worked out by hand. A body needs BaseInit and Start before use, and Close before it is deleted.
 */
#include "cresidentobject.h"

#include <cmath>
#include <vector>

#include "catomicobject.h"
#include "cdatabank.h"
#include "cenginegraph.h"
#include "cshadowmanager.h"
#include "testmodeldevice.h"
#include "worldtestfixture.h"

namespace
{
// A body kind whose physics is its own matrix moved by its velocity each step.
class cTestBody : public cResidentObject
{
public:
    void Start(cWorldControllers* pControllers)
    {
        Init(pControllers, false, lcStringAlloc("body"));
    }
    void Close() override { cResidentObject::Close(); }
    void PlaceAt(const lgMatrix& rMatrix) { Place(rMatrix); }
    void GetPhysicState(sPhysicObjectState* pStates) override
    {
        pStates[0].m_mMatrix = m_mMatrix;
        pStates[0].m_vLinearVelocity = m_vVelocity;
    }
    // Counts the calls, so a test can prove that corrections really reached the body.
    void SetPhysicState(const sStampedFrame& rFrame) override
    {
        m_mMatrix = rFrame.m_asStates[0].m_mMatrix;
        m_vVelocity = rFrame.m_asStates[0].m_vLinearVelocity;
        ++m_iSets;
    }
    // Notes the second frame's stamp before the base class blends the two. 0 stands for no call,
    // so the smoothing table uses no frame with stamp 0.
    void Interpolate(const sStampedFrame& r1, const sStampedFrame& r2, sStampedFrame& rOut) override
    {
        m_uInterpolated = r2.uStamp;
        cResidentObject::Interpolate(r1, r2, rOut);
    }
    void Step(float fSeconds)
    {
        m_mMatrix.SetPosition(m_mMatrix.GetPosition() + m_vVelocity * fSeconds);
    }
    float X() const { return m_mMatrix.GetPosition().x; }
    // A visible cube registered as a shadow caster of that style.
    cAtomicObject* AddCaster(uint32_t uStyle)
    {
        sCollisionObjectSettings sNone;
        sNone.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_NONE;
        cAtomicObject* p = AddMeshOf("geometry/cube.ldo", false, false, sNone);
        // Registration takes the mesh's pointer, so the mesh comes first. Style 0 is accepted but
        // makes no shadow.
        AddShadowCasterStyled(p, uStyle);
        return p;
    }

    cAtomicObject* AddMesh(bool bAnimated)
    {
        sCollisionObjectSettings sNone;
        sNone.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_NONE;
        return AddMeshOf("geometry/cube.ldo", false, bAnimated, sNone);
    }

    P3d m_vVelocity = P3d(0.0f, 0.0f, 0.0f);
    int32_t m_iSets = 0;
    uint32_t m_uInterpolated = 0;
};

sPhysicObjectState aStatesAt(float fX, float fVelocity = 0.0f)
{
    sPhysicObjectState s;
    s.m_mMatrix.SetPosition(P3d(fX, 0.0f, 0.0f));
    s.m_vLinearVelocity = P3d(fVelocity, 0.0f, 0.0f);
    return s;
}
} // namespace

class cResidentObjectTest : public cWorldTest
{
protected:
    // The base fixture goes first because the engines and controllers used below come from it.
    void SetUp() override
    {
        cWorldTest::SetUp();
        sCoreRules& r = m_pEngines->GetDataBank()->m_sCoreRules;
        // A gap under 1 is left alone, one over 20 is jumped, and one between is closed by a tenth
        // per update. That tenth shrinks in a straight line to 0.001 as the frames fall 50 loops
        // behind.
        r.NetSlideRatioLowPing = 0.1f;
        r.NetSlideRatioLowPingMin = 0.001f;
        r.NetSlideRatioLowPingDelay = 50;
        r.NetMaxTeleport = 20.0f;
        r.NetNoCorrection = 1.0f;
        m_pBody = LC_NEW(cTestBody)();
        m_pBody->BaseInit(m_pEngines, 100, E_RESIDENT_PRIMITIVE);
        m_pBody->Start(Controllers());
    }
    // Reverse of SetUp: the body goes while the engines it was given still exist.
    void TearDown() override
    {
        m_pBody->Close();
        LC_DELETE(m_pBody);
        cWorldTest::TearDown();
    }
    // The x position is also stored as the first value, which tells which of two frames with equal
    // stamps was kept.
    void AddFrame(uint32_t uStamp, float fX, float fVelocity = 0.0f)
    {
        sPhysicObjectState aStates[sStampedFrame::k_STATES];
        aStates[0] = aStatesAt(fX, fVelocity);
        m_pBody->AddStampedFrame(aStates, uStamp, fX, 0.0f);
    }
    // Asks for every stamp from 0 to 100 and keeps those found exactly: distance 0 and the same
    // stamp. The last stamp is checked first, since asking beyond the newest frame reports an
    // error and leaves f as it was.
    std::vector<uint32_t> Stamps() const
    {
        std::vector<uint32_t> a;
        sStampedFrame f;
        for (uint32_t s = 0; s <= 100; ++s)
        {
            if (m_pBody->GetFrameCount() != 0 && s <= m_pBody->GetLastFrameStamp() &&
                m_pBody->GetFrameAtStamp(s, f) == 0 && f.uStamp == s)
            {
                a.push_back(s);
            }
        }
        return a;
    }

    cTestBody* m_pBody = nullptr;
};

TEST_F(cResidentObjectTest, StampedFramesStaySortedAndUnique)
{
    AddFrame(20, 2.0f);
    AddFrame(40, 4.0f);
    AddFrame(40, 4.5f); // equal to the newest: replaces it
    AddFrame(30, 3.0f); // inserted before 40
    AddFrame(20, 2.5f); // equal to an older one: overwrites it
    AddFrame(10, 1.0f); // older than all: the oldest
    EXPECT_EQ(Stamps(), (std::vector<uint32_t>{10, 20, 30, 40}));
    sStampedFrame f;
    EXPECT_EQ(m_pBody->GetFrameAtStamp(40, f), 0u);
    EXPECT_FLOAT_EQ(f.m_fFirstValue, 4.5f);
    EXPECT_EQ(m_pBody->GetFrameAtStamp(20, f), 0u);
    EXPECT_FLOAT_EQ(f.m_fFirstValue, 2.5f);
    EXPECT_EQ(m_pBody->GetLastFrameStamp(), 40u);

    // Halfway between x 2.5 at stamp 20 and 3.0 at 30 gives 2.75; the returned 5 is the distance
    // in stamps.
    EXPECT_EQ(m_pBody->GetFrameAtStamp(25, f), 5u);
    EXPECT_FLOAT_EQ(f.m_asStates[0].m_mMatrix.GetPosition().x, 2.75f) << "20 to 30 at 0.5";
    EXPECT_EQ(m_pBody->GetFrameAtStamp(5, f), 5u);
    EXPECT_FLOAT_EQ(f.m_fFirstValue, 1.0f) << "before the oldest: the oldest";
    // A mark that shows whether the frame is written, since the returned 0 looks the same as an
    // exact hit.
    f.m_fFirstValue = -1.0f;
    m_tCore.ClearReports();
    EXPECT_EQ(m_pBody->GetFrameAtStamp(41, f), 0u);
    EXPECT_FLOAT_EQ(f.m_fFirstValue, -1.0f) << "newer than every frame: out untouched";
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 1);

    // The cut lies after all four frames, yet only stamp 10 goes.
    m_pBody->DropFramesBefore(1000);
    EXPECT_EQ(Stamps(), (std::vector<uint32_t>{20, 30, 40})) << "three frames always stay";
    m_pBody->ClearStampedFrames();
    AddFrame(10, 0.0f);
    AddFrame(20, 0.0f);
    AddFrame(30, 0.0f);
    AddFrame(40, 0.0f);
    // A cut at 30 drops nothing, not even the two older frames.
    m_pBody->DropFramesBefore(30);
    EXPECT_EQ(Stamps(), (std::vector<uint32_t>{10, 20, 30, 40})) << "the cut stamp itself stays";
}

TEST_F(cResidentObjectTest, ALongLagIsReportedOnce)
{
    // Stamps rise and nothing here drops a frame, so the history keeps growing; the frames added
    // after the first report must not repeat it.
    for (uint32_t s = 1; s <= 1003; ++s)
    {
        AddFrame(s, 0.0f);
    }
    int32_t iLag = 0;
    for (const sTestReport& r : m_tCore.GetReports())
    {
        iLag += r.m_sMessage.find("suspiciously long lag !") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(iLag, 1);
}

TEST_F(cResidentObjectTest, SmoothingStepChoosesTheFrameAndTheRatio)
{
    struct sCase
    {
        const char* m_pName;
        std::vector<std::pair<uint32_t, float>> m_aFrames; // stamp, x
        uint32_t m_uNow;
        float m_fBodyX;
        float m_fExpectedX;
        uint32_t m_uInterpolated; // stamp handed to Interpolate, 0: not called
    };
    // In the first case the frames at 20 and 30 give x = 7.5 at loop 25, and a tenth of that is
    // 0.75. With the loop at 30 and the second-newest frame 10 behind, the ratio is 0.1 - 0.099 *
    // 10 / 50 = 0.0802, so the body moves 0.401. At loop 80 the second-newest is 60 behind, past
    // the limit of 50, so the ratio stays at 0.001 and the move is 0.005. Loop 80 is exactly 50
    // after stamp 30 and still corrects; 81 does not.
    const sCase aCases[] = {
        {"fresh target 5 away: ratio 0.1", {{10, 0}, {20, 5}, {30, 10}}, 25, 0.0f, 0.75f, 0},
        {"target 25 away: teleport", {{10, 25}, {20, 25}, {30, 25}}, 20, 0.0f, 25.0f, 0},
        {"target 0.5 away: ignored", {{10, 0.5f}, {20, 0.5f}, {30, 0.5f}}, 20, 0.0f, 0.0f, 0},
        {"two frames only, now past them: nothing", {{10, 5}, {20, 5}}, 25, 0.0f, 0.0f, 0},
        {"newest older than now: interpolated, second-newest 10 behind",
         {{10, 5}, {20, 5}, {25, 5}},
         30,
         0.0f,
         5.0f * 0.0802f,
         25},
        {"second-newest 60 behind: minimum ratio",
         {{10, 5}, {20, 5}, {30, 5}},
         80,
         0.0f,
         0.005f,
         30},
        {"newest more than 50 loops old: nothing", {{10, 5}, {20, 5}, {30, 5}}, 81, 0.0f, 0.0f, 0},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        // The cases share one body, so its frames, recorded stamp and position are set anew each
        // time.
        m_pBody->ClearStampedFrames();
        m_pBody->m_uInterpolated = 0;
        for (const auto& f : r.m_aFrames)
        {
            AddFrame(f.first, f.second);
        }
        lgMatrix m;
        m.SetPosition(P3d(r.m_fBodyX, 0.0f, 0.0f));
        m_pBody->SetMatrix(m);
        SetSimLoop(r.m_uNow);
        m_pBody->UpdateFromStampedFrames();
        EXPECT_NEAR(m_pBody->X(), r.m_fExpectedX, 1e-5f);
        EXPECT_EQ(m_pBody->m_uInterpolated, r.m_uInterpolated);
    }
}

// A body driven by states stamped every 15 ms simulation step, drawn at 60 frames a second:
// the display follows the stamped states' interpolation exactly and never jumps.
TEST_F(cResidentObjectTest, DisplayFollowsStampedStatesWithoutJumps)
{
    const double dStep = 0.015;
    const double dFrame = 1.0 / 60.0;
    const float fSpeed = 6.0f; // units per second along x
    m_pBody->m_vVelocity = P3d(fSpeed, 0.0f, 0.0f);
    lgMatrix mStart;
    mStart.SetPosition(P3d(3.0f, 0.0f, 0.0f)); // starts 3 units ahead of the server
    m_pBody->PlaceAt(mStart);
    m_pEngines->GetGraph()->StartFrame(0.0);

    uint32_t uLoop = 0;
    double dNextStep = dStep;
    float fDisplayed = m_pBody->GetDisplayMatrix().GetPosition().x;
    float fOracle = fDisplayed;
    float fLargestMove = 0.0f;
    for (int32_t k = 1; k <= 240; ++k)
    {
        const double dNow = k * dFrame;
        while (dNextStep <= dNow)
        {
            ++uLoop;
            SetSimLoop(uLoop);
            // The body moves, the server's state for the same loop is stored, and then the two are
            // compared, so both describe the same instant. At a ratio of 0.1 the starting gap of 3
            // falls below 1 after eleven corrections, as 3 * 0.9^11 is about 0.94.
            m_pBody->Step(static_cast<float>(dStep));
            const float fServerX = fSpeed * static_cast<float>(uLoop * dStep);
            AddFrame(uLoop, fServerX, fSpeed);
            m_pBody->UpdateFromStampedFrames();
            // Worked out from the loop number instead of added up, so rounding errors do not pile
            // up.
            dNextStep = (uLoop + 1) * dStep;
        }
        m_pEngines->GetGraph()->StartFrame(dNow);
        const double dLeft = std::fmin(dNextStep - dNow, dStep); // the main loop's time left
        // On frame 1 the time is 0.01667 and the next step is due at 0.030, so 0.01333 is left,
        // 0.8 of a frame, and the ratio is 1 / 1.8 = 0.556.
        const float fRatio = static_cast<float>(1.0 / (dLeft / dFrame + 1.0));
        EXPECT_FLOAT_EQ(Controllers()->ComputeRatio(dLeft), fRatio);
        m_pBody->InterpolateDisplay(Controllers()->ComputeRatio(dLeft));

        // The expected display is kept apart from the body's own: each frame it covers fRatio of
        // the gap to the simulated position.
        fOracle += (m_pBody->X() - fOracle) * fRatio;
        const float fNew = m_pBody->GetDisplayMatrix().GetPosition().x;
        ASSERT_NEAR(fNew, fOracle, 1e-3f) << "frame " << k;
        fLargestMove = std::fmax(fLargestMove, std::fabs(fNew - fDisplayed));
        fDisplayed = fNew;
    }
    EXPECT_GT(m_pBody->m_iSets, 0) << "the corrections ran";
    EXPECT_NEAR(m_pBody->X(), fSpeed * static_cast<float>(uLoop * dStep), 1.0f)
        << "the body converged to within the no-correction distance";
    EXPECT_LT(fLargestMove, 2.0f * fSpeed * static_cast<float>(dFrame))
        << "no frame moves more than twice the distance the body travels in a frame";
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
}

// A mesh made to be animated plays its key frames at every interpolation, though its model does
// not say it is animated; a plain mesh of the same model stays still.
TEST_F(cResidentObjectTest, AnimatedMeshPlaysItsKeyFramesAtEveryInterpolation)
{
    const cAtomicObject* pPlain = m_pBody->AddMesh(false);
    const cAtomicObject* pAnimated = m_pBody->AddMesh(true);
    ASSERT_TRUE(pAnimated->HasKeyedAnimation());
    ASSERT_FALSE(pAnimated->HasObjectAnimation()) << "the cube's model carries no animation flag";
    // Finds the mesh in the graph and reads its step counter. 999 stands for an object that was
    // not found, which neither check below accepts.
    auto Steps = [this](const cAtomicObject* p)
    {
        const auto* pObject = dynamic_cast<const cTestMeshObject*>(
            m_pEngines->GetGraph()->FindWorldObject(p->GetObjectID()));
        return pObject != nullptr ? pObject->GetAtomicSteps() : 999u;
    };
    m_pBody->InterpolateDisplay(1.0f);
    m_pBody->InterpolateDisplay(1.0f);
    EXPECT_EQ(Steps(pAnimated), 2u);
    EXPECT_EQ(Steps(pPlain), 0u);
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
}

// A caster gets its projected shadow from the shadow manager while shadows are on and the level
// does not switch them off; closing the resident closes and deletes it.
TEST_F(cResidentObjectTest, ShadowCastersGetTheirShadowUnlessTheLevelSwitchesThemOff)
{
    cShadowManager* pShadows = m_pEngines->GetGraph()->GetShadowManager();
    ASSERT_TRUE(pShadows->IsInit());
    sWorldSettings& rWorld = m_pEngines->GetDataBank()->m_sWorldSettings;
    struct sCase
    {
        const char* m_pName;
        bool m_bNoShadow;
        int32_t m_iShadowStyle;
        uint32_t m_uCasterStyle;
        uint32_t m_uShadows;
    };
    const sCase aCases[] = {
        {"shadows on", false, 1, 2, 1},
        {"the level switches them off", true, 1, 2, 0},
        {"the option is off", false, 0, 2, 0},
        {"style 0 registers nothing", false, 1, 0, 0},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        rWorld.m_bNoShadow = r.m_bNoShadow;
        m_pEngines->GetDataBank()->m_sShadowSettings.m_iShadowStyle = r.m_iShadowStyle;
        // A new body for each case, with ID 101 because the fixture's body holds 100. The settings
        // are in place before the caster is added, as they decide whether it gets a shadow.
        cTestBody* pBody = LC_NEW(cTestBody)();
        pBody->BaseInit(m_pEngines, 101, E_RESIDENT_PRIMITIVE);
        pBody->Start(Controllers());
        const cAtomicObject* pCaster = pBody->AddCaster(r.m_uCasterStyle);
        EXPECT_EQ(pShadows->GetCasterShadowCount(), r.m_uShadows);
        if (r.m_uShadows != 0)
        {
            ASSERT_NE(pShadows->FindCasterShadow(pCaster->GetObjectID()), nullptr);
        }
        pBody->Close();
        LC_DELETE(pBody);
        // Zero here also means that the next case's count starts from nothing.
        EXPECT_EQ(pShadows->GetCasterShadowCount(), 0u) << "closed with its resident";
    }
    rWorld.m_bNoShadow = false;
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
}
