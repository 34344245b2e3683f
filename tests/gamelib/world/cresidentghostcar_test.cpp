/*
 * Checks that a ghost car follows recorded states and matrix orders while its body and wheels stay
 * out of collision. States are packed by cResidentCar and sent as an order, so the test covers
 * both the packing and the ghost's reading of it. Two positions are watched throughout: the
 * resident's matrix, which jumps to the new place, and the display matrix, which stays behind
 * unless the order asks for a reset.
 */
#include "cresidentghostcar.h"

#include <cmath>
#include <cstring>

#include "catomicobject.h"
#include "cengineodecollision.h"
#include "cresidentcar.h"
#include "worldtestfixture.h"

class cResidentGhostCarTest : public cWorldTest
{
protected:
    // Sends an order to resident 5 with the payload starting at byte 8. Byte 76 exists only in
    // orders longer than 76 bytes, so it is written just for those; in order 113 it is the reset
    // flag.
    void Send(uint32_t uType, uint32_t uSize, const void* pPayload, uint32_t uBytes,
              uint8_t uByte76 = 0)
    {
        sOrder* p = NewOrder(uType, uSize, 5);
        std::memcpy(reinterpret_cast<uint8_t*>(p) + 8, pPayload, uBytes);
        if (uSize > 76)
        {
            reinterpret_cast<uint8_t*>(p)[76] = uByte76;
        }
        m_pWorldAccess->ProcessOrder(p);
        LC_FREE(p);
    }
};

TEST_F(cResidentGhostCarTest, PlaysBackRecordedStatesWithoutCollisions)
{
    cResidentGhostCar* p = Create<cResidentGhostCar>(5, E_RESIDENT_GHOSTCAR);
    p->Init(Controllers(), 0);
    ASSERT_EQ(p->GetAtomicCount(), 7u) << "two built-in atomics, the body, four wheels";
    EXPECT_EQ(p->GetMainObjectID(), 0u);
    // Atomics 0 and 1 are the built-in ones, 2 is the body and 3 to 6 are the wheels.
    for (uint32_t i = 2; i < 7; ++i)
    {
        EXPECT_EQ(m_pEngines->GetCollision()
                      ->GetCollisionObjectSettings(p->GetAtomic(i)->GetObjectID())
                      .m_eCollisionType,
                  E_COLLISION_TYPES::E_COLLISION_TYPE_NONE);
    }

    // A recorded state: the body at (10, 0, 4), the front wheels turned.
    sPhysicObjectState asStates[5];
    asStates[0].m_mMatrix.SetPosition(P3d(10, 0, 4));
    // State 0 is the body and states 1 to 4 are the wheels, each put at its rest position so that
    // only the turn of the front pair differs.
    for (uint32_t w = 0; w < 4; ++w)
    {
        asStates[1 + w].m_mMatrix.SetPosition(p->GetWheelRest(w));
    }
    const float a = 20.0f * 3.14159265f / 180.0f;
    // States 1 and 2 belong to atomics 3 and 4. The sine of 20 degrees is about 0.34, well above
    // the 0.2 checked below.
    for (uint32_t w = 1; w <= 2; ++w)
    {
        asStates[w].m_mMatrix(0, 0) = std::cos(a);
        asStates[w].m_mMatrix(0, 2) = -std::sin(a);
        asStates[w].m_mMatrix(2, 0) = std::sin(a);
        asStates[w].m_mMatrix(2, 2) = std::cos(a);
    }
    uint16_t auPacked[cResidentCar::k_PACKED_CAR_STATE];
    cResidentCar::PackState(asStates, auPacked, 0.0f, 0.0f);
    Send(118, 50, auPacked, sizeof(auPacked));
    // The resident's origin differs from the recorded body position by the body offset, so the
    // offset is added before comparing.
    const P3d vExpected = P3d(10, 0, 4) + p->GetBodyOffset();
    EXPECT_NEAR(p->GetMatrix().GetPosition().x, vExpected.x, 0.02f);
    EXPECT_NEAR(p->GetMatrix().GetPosition().z, vExpected.z, 0.02f);
    EXPECT_GT(std::fabs(p->GetAtomic(3)->m_mRelativePosition(0, 2)), 0.2f) << "front left turned";
    EXPECT_NEAR(p->GetAtomic(5)->m_mRelativePosition(0, 2), 0.0f, 1e-3f) << "rear left straight";
    EXPECT_EQ(p->GetDisplayMatrix().GetPosition(), P3d(0, 0, 0)) << "the display glides there";

    lgMatrix m;
    m.SetPosition(P3d(-3, 1, 2));
    Send(113, 77, m.GetData(), 64, 0);
    EXPECT_EQ(p->GetMatrix().GetPosition(), P3d(-3, 1, 2));
    EXPECT_EQ(p->GetDisplayMatrix().GetPosition(), P3d(0, 0, 0));
    Send(113, 77, m.GetData(), 64, 1);
    EXPECT_EQ(p->GetDisplayMatrix().GetPosition(), P3d(-3, 1, 2)) << "reset: drawn there at once";
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
}
