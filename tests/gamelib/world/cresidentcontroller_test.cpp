#include "cresidentcontroller.h"

#include "cresidentdummy.h"
#include "cresidentgraphnode.h"
#include "sdescriptordatas.h"
#include "worldtestfixture.h"

using cResidentControllerTest = cWorldTest;

TEST_F(cResidentControllerTest, GrowsToTheIdAndReplacesAnOccupiedEntry)
{
    cResidentDummy* pFirst = Create<cResidentDummy>(5, E_RESIDENT_DUMMY);
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(Table()->GetSize(), 6u);
    for (uint32_t uID = 0; uID < 5; ++uID)
    {
        EXPECT_EQ(Table()->GetResident(uID), nullptr) << uID;
    }
    EXPECT_EQ(pFirst->GetResidentID(), 5u);
    EXPECT_EQ(pFirst->GetResidentType(), E_RESIDENT_DUMMY);
    sComDatas sCom;
    pFirst->Init(Controllers(), sCom, 1);
    const uint32_t uFirstSphere = pFirst->GetMainObjectID();
    EXPECT_EQ(m_pEngines->GetObject(uFirstSphere), 5u);

    Table()->CreateResident(5, E_RESIDENT_GRAPHNODE);
    dynamic_cast<cResidentGraphNode*>(Table()->GetResident(5))->Init(Controllers(), P3d(0, 0, 0));
    EXPECT_TRUE(
        m_tCore.HasReport(E_ERRORCHANNEL_TRACE, "resident 5 already exists -> destroying it"));
    ASSERT_NE(Table()->GetResident(5), nullptr);
    EXPECT_EQ(Table()->GetResident(5)->GetResidentType(), E_RESIDENT_GRAPHNODE);
    EXPECT_EQ(m_pEngines->GetObject(uFirstSphere), 0u) << "the first resident was closed";
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
}

TEST_F(cResidentControllerTest, RefusesBadTypesAndIdsAndIgnoresMissingOnes)
{
    struct sCase
    {
        uint32_t m_uID;
        uint32_t m_eType;
        const char* m_pReport;
    };
    const sCase aCases[] = {
        {3, E_RESIDENT_MAX, "unmanaged resident type"},
        {3, 0xFFFFFFFFu, "unmanaged resident type"},
        {0, E_RESIDENT_DUMMY, "invalid resident id 0"},
        {8192, E_RESIDENT_DUMMY, "invalid resident id 8192"},
        {0xFFFFFFFFu, E_RESIDENT_DUMMY, "invalid resident id 4294967295"},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pReport);
        m_tCore.ClearReports();
        Table()->CreateResident(r.m_uID, r.m_eType);
        EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ERROR, r.m_pReport));
        EXPECT_EQ(Table()->GetSize(), 0u);
    }
    m_tCore.ClearReports();
    Table()->DestroyResident(40);
    Create<cResidentDummy>(2, E_RESIDENT_DUMMY)->Init(Controllers(), sComDatas(), 0);
    Table()->DestroyResident(1);
    Table()->DestroyResident(2);
    EXPECT_EQ(Table()->GetResident(2), nullptr);
    EXPECT_EQ(Table()->GetSize(), 3u);
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
}

TEST_F(cResidentControllerTest, BaseReportsOrdersItDoesNotTakeAndGivesItsPlacement)
{
    cResidentDummy* pDummy = Create<cResidentDummy>(7, E_RESIDENT_DUMMY);
    sComDatas sCom;
    sCom.mPosition.SetPosition(P3d(1.0f, 2.0f, 3.0f));
    sCom.m_sFileName.AssignText("geometry/marker.ldo");
    pDummy->Init(Controllers(), sCom, 0);
    sComDatas sInfo;
    pDummy->GetInfo(sInfo);
    EXPECT_TRUE(sInfo.bPositionGiven);
    EXPECT_STREQ(sInfo.m_sFileName.GetText(), "geometry/marker.ldo");
    EXPECT_EQ(sInfo.mPosition.GetPosition(), P3d(1.0f, 2.0f, 3.0f));
    pDummy->cResident::ProcessOrder(nullptr);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ERROR, "function should be inherited"));
}
