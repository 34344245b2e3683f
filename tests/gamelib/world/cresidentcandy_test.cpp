/*
 * Drives a candy resident through changes of owner and checks which of its meshes the graph engine
 * shows. Make builds a candy with or without a neutral mesh, GiveTo sends it an owner order
 * through the world access, and Shown asks the graph engine for the result, so the whole path from
 * order to visibility is tested and not just the candy's own state.
 */
#include "cresidentcandy.h"

#include "cenginegraph.h"
#include "worldtestfixture.h"

class cResidentCandyTest : public cWorldTest
{
protected:
    // Ids 3 and 4 keep the two variants apart: the test holds both at once, and creating the
    // second under the same id would destroy the first.
    cResidentCandy* Make(bool bNeutral)
    {
        cResidentCandy::sCandyDatas d;
        d.m_pName = "Candy";
        d.m_pNeutralMesh = bNeutral ? "geometry/Candy.ldo" : "";
        d.m_apOwnerMeshes[0] = "geometry/Candy_P1.ldo";
        d.m_apOwnerMeshes[1] = "geometry/Candy_P2.ldo";
        d.m_vBoxDown = P3d(-1, 0, -1);
        d.m_vBoxUp = P3d(1, 2, 1);
        cResidentCandy* p = Create<cResidentCandy>(bNeutral ? 3 : 4, E_RESIDENT_CANDY);
        p->Init(Controllers(), d);
        return p;
    }
    void GiveTo(cResidentCandy* p, int32_t iOwner)
    {
        sOrder* pOrder = NewOrder(95, 12, p->GetResidentID());
        // The owner is a signed 32-bit value at offset 8, the last four bytes of the 12-byte
        // order.
        std::memcpy(reinterpret_cast<uint8_t*>(pOrder) + 8, &iOwner, 4);
        m_pWorldAccess->ProcessOrder(pOrder);
        LC_FREE(pOrder);
    }
    bool Shown(uint32_t uObject) const { return m_pEngines->GetGraph()->IsObjectVisible(uObject); }
};

TEST_F(cResidentCandyTest, OnlyTheOwnersMeshShows)
{
    cResidentCandy* p = Make(true);
    const uint32_t uNeutral = p->GetMeshObjectID();
    const uint32_t uP1 = p->GetOwnerMeshObjectID(0);
    const uint32_t uP2 = p->GetOwnerMeshObjectID(1);
    struct sCase
    {
        int32_t m_iOwner;
        bool m_bNeutral, m_bP1, m_bP2;
    };
    const sCase aCases[] = {
        {cResidentCandy::k_OWNER_NONE, true, false, false}, // the start
        {0, false, true, false},
        {1, false, false, true},
        {1, false, false, true}, // the same owner changes nothing
        {cResidentCandy::k_OWNER_NONE, true, false, false},
        {5, false, false, false}, // a player without mesh shows nothing
        {0, false, true, false},
    };
    bool bFirst = true;
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_iOwner);
        // The first row checks the state that Init leaves, so no order goes out before it.
        if (!bFirst)
        {
            GiveTo(p, r.m_iOwner);
        }
        bFirst = false;
        EXPECT_EQ(p->GetOwner(), r.m_iOwner);
        EXPECT_EQ(Shown(uNeutral), r.m_bNeutral);
        EXPECT_EQ(Shown(uP1), r.m_bP1);
        EXPECT_EQ(Shown(uP2), r.m_bP2);
    }
    cResidentCandy* pBare = Make(false);
    EXPECT_EQ(pBare->GetMeshObjectID(), 0u);
    EXPECT_FALSE(Shown(pBare->GetOwnerMeshObjectID(0)));
    EXPECT_FALSE(Shown(pBare->GetOwnerMeshObjectID(1)));
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
}
