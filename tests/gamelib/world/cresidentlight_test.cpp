/*
 * Tests light residents from three sides: the intensity they compute at a point, the debug shape
 * they show on request, and their entries in the world's light lists and the render device's light
 * manager. A shape manager that records what is added replaces the device's own, so the tests can
 * see shapes being made, hidden and removed. Lights are made at the origin facing +z and are then
 * moved by orders or by the resident they are attached to. Destroying a light must also take away
 * its shape, list entry and manager entry.
 */
#include "cresidentlight.h"

#include <cmath>

#include <string>

#include "cenginegraph.h"
#include "cresidentdummy.h"
#include "ldxlightmanager.h"
#include "lcmemorymanager.h"
#include "lgshapemanager.h"
#include "lgshapeprimitive.h"
#include "physicstep.h"
#include "sdescriptordatas.h"
#include "worldtestfixture.h"

namespace
{
// Lists every shape as the real manager does and notes what each Add made, by id.
class cLightShapes : public lgShapeManager
{
public:
    void Render() override {}
    void AddAlignedBox(int32_t iID, const P3d&, const P3d&, const P3d&) override { List(iID, "aligned box"); }
    void AddBox(int32_t iID, const P3d& rA, const P3d& rB, const P3d& rColor) override
    {
        // The corners are kept so the test can check how the light's lengths were turned into a
        // box.
        m_vBoxA = rA;
        m_vBoxB = rB;
        m_vColor = rColor;
        List(iID, "box");
    }
    void AddSphere(int32_t iID, const P3d&, float fRadius, const P3d& rColor) override
    {
        m_fSize = fRadius;
        m_vColor = rColor;
        List(iID, "sphere");
    }
    void AddCone(int32_t iID, float fAngle, float fLength, const P3d&) override
    {
        m_fAngle = fAngle;
        m_fSize = fLength;
        List(iID, "cone");
    }
    void AddGridBox(int32_t iID, const P3d&, int32_t, const P3d&) override { List(iID, "grid box"); }
    void AddGrid(int32_t iID, const P3d&, int32_t, const P3d&) override { List(iID, "grid"); }
    void AddArrow(int32_t iID, float, const P3d&) override { List(iID, "arrow"); }
    void AddAxes(int32_t iID, const P3d&) override { List(iID, "axes"); }
    void AddCylinder(int32_t iID, const P3d&, float, float, const P3d&) override { List(iID, "cylinder"); }
    void AddCapsule(int32_t iID, const P3d&, float, float, const P3d&) override { List(iID, "capsule"); }
    // Whether a shape of the id is listed, and shown.
    bool Has(uint32_t uID) const { return Find(uID) != nullptr; }
    // False both for a hidden shape and for an unknown ID; Has tells the two apart.
    bool IsShown(uint32_t uID) const { return Find(uID) != nullptr && Find(uID)->m_bVisible; }

    // These hold the values of the latest Add calls only, so they must be read before another
    // shape is made.
    std::string m_sLastKind;
    P3d m_vBoxA, m_vBoxB, m_vColor;
    float m_fSize = 0.0f, m_fAngle = 0.0f;

private:
    // Searches the base class's list, so it also notices when a shape has been removed there. IDs
    // are unsigned on the resident's side and signed in the shapes, hence the cast. Gives null
    // when no shape has the ID.
    const lgShapePrimitive* Find(uint32_t uID) const
    {
        for (uint32_t i = 0; i < m_aShape.GetSize(); ++i)
            if (m_aShape[i]->m_iID == static_cast<int32_t>(uID))
                return m_aShape[i];
        return nullptr;
    }
    // Adds a bare primitive carrying just the ID. That is enough for the base class to list, show,
    // hide and remove it, with no geometry needed.
    void List(int32_t iID, const char* pKind)
    {
        m_sLastKind = pKind;
        lgShapePrimitive* pShape = LC_NEW(lgShapePrimitive)();
        pShape->m_iID = iID;
        AddShape(pShape);
    }
};

class cShapeModelDevice : public cTestModelDevice
{
public:
    // Shapes() casts the base pointer without a check, which holds because this constructor puts a
    // cLightShapes there.
    cShapeModelDevice() { m_pShapeManager = LC_NEW(cLightShapes)(); }
    cLightShapes& Shapes() { return *static_cast<cLightShapes*>(m_pShapeManager); }
};
} // namespace

class cResidentLightTest : public cWorldTest
{
protected:
    // The graph engine draws on a device whose debug shapes the test can see.
    void UseShapeDevice()
    {
        m_tShapeDevice.SetAnyFileModel({CubePart(0.5f)});
        m_pEngines->GetGraph()->Init(m_pEngines, &m_tShapeDevice);
    }
    // A member rather than a local, because the graph engine is given its address and goes on
    // using it through the test.
    cShapeModelDevice m_tShapeDevice;

    // Makes a light at the origin facing +z, with the cone angle given in degrees and stored in
    // radians. Shape 0 is directional or box, 1 ambient, 2 point and 3 spot.
    cResidentLight* Make(uint32_t uID, int32_t iShape, int32_t iMethod, uint32_t uColor,
                         float fRadius, float fConeDegrees, bool bNoShadow = false,
                         uint32_t uAttached = 0)
    {
        sLightSettings s;
        s.m_eLightShape = iShape;
        s.m_eLightingMethod = iMethod;
        s.m_uColor = uColor;
        s.m_fRadius = fRadius;
        s.m_fConeAngle = fConeDegrees * 3.14159265f / 180.0f;
        s.m_bDontCastShadow = bNoShadow;
        // Despite its name this field carries the ID of the resident the light is attached to, and
        // 0 means none. GetAttachedResident returns it later.
        s.m_uUnused = uAttached;
        cResidentLight* p = Create<cResidentLight>(uID, E_RESIDENT_LIGHT);
        p->Init(Controllers(), Table(), lcStringAlloc("Light"), P3d(0, 0, 0), P3d(0, 0, 1), s);
        return p;
    }
};

TEST_F(cResidentLightTest, IntensityByShapeAndDistance)
{
    // Red sits in the lowest byte. The mean (90 + 60 + 30) / 3 = 60 is the full intensity that the
    // cases below scale down.
    const uint32_t k_COLOR = 0xff1e3c5au; // red 90, green 60, blue 30: mean 60
    cResidentLight* pPoint = Make(2, 2, 1, k_COLOR, 10.0f, 0.0f);
    cResidentLight* pSpot = Make(3, 3, 1, k_COLOR, 10.0f, 45.0f);
    cResidentLight* pAmbient = Make(4, 1, 0, k_COLOR, 10.0f, 0.0f);
    // Differs from the directional light below only in casting no shadow, which alone brings its
    // intensity from 60 to 0.
    cResidentLight* pNoShadow = Make(5, 0, 0, k_COLOR, 10.0f, 0.0f, true);
    cResidentLight* pDirectional = Make(6, 0, 0, k_COLOR, 10.0f, 0.0f);
    struct sCase
    {
        const char* m_pName;
        const cResidentLight* m_pLight;
        P3d m_vPoint;
        float m_fExpected;
    };
    // Gives a point 5 units away and exactly 45 degrees off the +z axis. Distance alone would
    // leave 30 there, so the expected 0 comes from the cone.
    const float fEdge = std::sqrt(0.5f) * 5.0f;
    // Intensity falls linearly to the radius: at 5 of 10 it is 60 * (1 - 5/10) = 30, and from 10
    // outwards it is 0. Shape 0 ignores distance, so 500 units away it still gives 60.
    const sCase aCases[] = {
        {"point at its centre", pPoint, P3d(0, 0, 0), 60.0f},
        {"point at 5", pPoint, P3d(5, 0, 0), 30.0f},
        {"point at 10", pPoint, P3d(0, 10, 0), 0.0f},
        {"point beyond", pPoint, P3d(0, 0, 11), 0.0f},
        {"spot at its own position", pSpot, P3d(0, 0, 0), 60.0f},
        {"spot in front", pSpot, P3d(0, 0, 5), 30.0f},
        {"spot behind", pSpot, P3d(0, 0, -5), 0.0f},
        {"spot on the cone edge", pSpot, P3d(fEdge, 0, fEdge), 0.0f},
        {"ambient", pAmbient, P3d(0, 0, 0), 0.0f},
        {"no shadow", pNoShadow, P3d(0, 0, 0), 0.0f},
        {"shape 0 at any distance", pDirectional, P3d(500, 0, 0), 60.0f},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        EXPECT_NEAR(r.m_pLight->IntensityAt(r.m_vPoint), r.m_fExpected, 1e-3f);
    }
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
}

// A light's debug shape follows its shape kind, is shown and hidden by order 127 and goes with
// the light; an ambient light and a box light without size show nothing.
TEST_F(cResidentLightTest, DebugShapeIsMadeOnceShownOrHiddenAndGoesWithTheLight)
{
    // Has to come before the first order 127, so that the shapes land in the recording manager.
    UseShapeDevice();
    cLightShapes& rShapes = m_tShapeDevice.Shapes();
    const uint32_t k_COLOR = 0xff0000ffu; // red 255
    struct sCase
    {
        int32_t m_iShape;
        float m_fLength; // the box lengths' x
        const char* m_pKind; // empty: no shape
    };
    // Shape 0 appears twice: a length of 4 gives a box, a length of 0 gives nothing to draw.
    const sCase aCases[] = {
        {2, 0.0f, "sphere"}, {3, 0.0f, "cone"}, {4, 0.0f, "cone"},
        {0, 4.0f, "box"},    {0, 0.0f, ""},     {1, 0.0f, ""},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(std::to_string(r.m_iShape) + " " + r.m_pKind);
        // Without clearing, a case that makes no shape would still see the kind left by the
        // previous one.
        rShapes.m_sLastKind.clear();
        sLightSettings s;
        s.m_eLightShape = r.m_iShape;
        s.m_eLightingMethod = 1;
        s.m_uColor = k_COLOR;
        s.m_fRadius = 10.0f;
        s.m_fConeAngle = 0.5f;
        s.m_vLengths = P3d(r.m_fLength, 2.0f, 6.0f);
        cResidentLight* pLight = Create<cResidentLight>(7, E_RESIDENT_LIGHT);
        pLight->Init(Controllers(), Table(), lcStringAlloc("Light"), P3d(0, 0, 0), P3d(0, 0, 1), s);
        // Counted after Init and before the order, so the increase checked below shows that the
        // order makes the shape, not the light's creation.
        const uint32_t uBefore = rShapes.GetShapeCount();
        const bool bShape = r.m_pKind[0] != 0;
        uint8_t uShown = 1;
        // Order 127 is 9 bytes long: the 8 byte header and one byte that says show or hide.
        SendToResident(m_pWorldAccess, 127, 9, 7, &uShown, 1);
        EXPECT_EQ(rShapes.m_sLastKind, r.m_pKind);
        EXPECT_EQ(rShapes.GetShapeCount(), uBefore + (bShape ? 1u : 0u));
        // A light without a shape must not claim to be shown, even though it was asked to.
        EXPECT_EQ(pLight->IsDummyShown(), bShape);
        if (bShape)
        {
            // The shape is listed under the light's main object ID, which is how it is found again
            // to be hidden or removed.
            const uint32_t uID = pLight->GetMainObjectID();
            EXPECT_TRUE(rShapes.IsShown(uID));
            uShown = 0;
            SendToResident(m_pWorldAccess, 127, 9, 7, &uShown, 1);
            EXPECT_TRUE(rShapes.Has(uID));
            EXPECT_FALSE(rShapes.IsShown(uID)) << "hidden, not made again";
            uShown = 1;
            SendToResident(m_pWorldAccess, 127, 9, 7, &uShown, 1);
            EXPECT_TRUE(rShapes.IsShown(uID));
            EXPECT_EQ(rShapes.GetShapeCount(), uBefore + 1u) << "one shape per light";
        }
        if (r.m_iShape == 2)
        {
            EXPECT_FLOAT_EQ(rShapes.m_fSize, 10.0f) << "the radius";
            // Colour bytes arrive scaled to 0..1, so red 255 becomes 1.
            EXPECT_FLOAT_EQ(rShapes.m_vColor.x, 1.0f);
            EXPECT_FLOAT_EQ(rShapes.m_vColor.z, 0.0f);
        }
        if (r.m_iShape == 0 && bShape)
        {
            // The lengths (4, 2, 6) are spread evenly about the centre, so x starts at -4/2 = -2
            // and z ends at 6/2 = 3.
            EXPECT_EQ(rShapes.m_vBoxA.x, -2.0f);
            EXPECT_EQ(rShapes.m_vBoxB.z, 3.0f);
        }
        // Also frees ID 7 for the next case. pLight must not be used after this.
        Table()->DestroyResident(7);
        EXPECT_EQ(rShapes.GetShapeCount(), uBefore) << "the shape goes with the light";
    }
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
}

TEST_F(cResidentLightTest, ListsByMethodAndFollowsItsResident)
{
    sComDatas sCom;
    sCom.mPosition.SetPosition(P3d(10, 0, 0));
    cResidentDummy* pCarrier = Create<cResidentDummy>(2, E_RESIDENT_DUMMY);
    pCarrier->Init(Controllers(), sCom, 0);
    // The lighting method picks the list: 1 goes to the dynamic list, 4 to the projective one and
    // 3 to the METHOD3 one. The shape plays no part, as lights 3 and 5 are both points.
    cResidentLight* pAttached = Make(3, 2, 1, 0xffffffffu, 5.0f, 0.0f, false, 2);
    Make(4, 3, 4, 0xffffffffu, 5.0f, 30.0f); // a projector is a spot
    Make(5, 2, 3, 0xffffffffu, 5.0f, 0.0f);
    EXPECT_EQ(Controllers()->GetLightList(cWorldControllers::E_LIGHT_LIST_DYNAMIC)[0], 3u);
    EXPECT_EQ(Controllers()->GetLightList(cWorldControllers::E_LIGHT_LIST_PROJECTIVE)[0], 4u);
    EXPECT_EQ(Controllers()->GetLightList(cWorldControllers::E_LIGHT_LIST_METHOD3)[0], 5u);

    // The light is attached, so the matrix counts relative to its carrier: (0, 3, 0) on a carrier
    // at (10, 0, 0) gives (10, 3, 0).
    sOrder* pMove = NewOrder(113, 77, 3);
    lgMatrix m;
    m.SetPosition(P3d(0, 3, 0));
    std::memcpy(reinterpret_cast<uint8_t*>(pMove) + 8, m.GetData(), 64);
    m_pWorldAccess->ProcessOrder(pMove);
    LC_FREE(pMove);
    // Reads the place back from the anchor, so it has to run before the position is checked.
    pAttached->UpdateLight();
    EXPECT_EQ(pAttached->GetAttachedResident(), 2u);
    EXPECT_NEAR(pAttached->GetPosition().x, 10.0f, 1e-5f) << "read back from the anchor";
    EXPECT_NEAR(pAttached->GetPosition().y, 3.0f, 1e-5f);

    Table()->DestroyResident(3);
    // Removal writes 0 to the entry, which marks it as free for the next light.
    EXPECT_EQ(Controllers()->GetLightList(cWorldControllers::E_LIGHT_LIST_DYNAMIC)[0], 0u);
    Make(6, 2, 1, 0xffffffffu, 5.0f, 0.0f);
    EXPECT_EQ(Controllers()->GetLightList(cWorldControllers::E_LIGHT_LIST_DYNAMIC)[0], 6u)
        << "a new light takes the first free entry";
    // Checked before the last light is made, since its unknown method 5 reports an error on
    // purpose.
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
    Make(7, 2, 5, 0xffffffffu, 5.0f, 0.0f);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ERROR, "unknown lighting method"));
}

// The render device's light manager receives the level's lights: added with their settings,
// placed and moved with the resident, following the resident they are attached to, and removed
// with it, so that lit objects find them.
TEST_F(cResidentLightTest, LightsReachTheLightManagerAndLeaveItWithTheResident)
{
    // Set up before any light is made, so that the lights can register with it as they are
    // initialised.
    ldxLightManager* pManager = LC_NEW(ldxLightManager)();
    pManager->Init(nullptr);
    sComDatas sCom;
    sCom.mPosition.SetPosition(P3d(10, 0, 0));
    cResidentDummy* pCarrier = Create<cResidentDummy>(2, E_RESIDENT_DUMMY);
    pCarrier->Init(Controllers(), sCom, 0);
    cResidentLight* pPoint = Make(3, 2, 0, 0xff336699u, 25.0f, 0.0f);
    cResidentLight* pAttached = Make(4, 3, 1, 0xffffffffu, 5.0f, 30.0f, false, 2);
    cResidentLight* pAmbient = Make(5, 1, 0, 0xff202020u, 0.0f, 0.0f);
    // The ambient light is registered as well; the dummy that carries a light is not.
    EXPECT_EQ(pManager->GetLightCount(), 3u);

    const ldxLight* pLight = pManager->FindLight(static_cast<int32_t>(pPoint->GetGraphLightID()));
    ASSERT_NE(pLight, nullptr);
    EXPECT_EQ(pLight->m_eLightShape, 2);
    // Red is again the low byte: 0xff336699 gives red 0x99 and blue 0x33.
    EXPECT_NEAR(pLight->m_afColor[0], 0x99 / 255.0f, 1e-5f);
    EXPECT_NEAR(pLight->m_afColor[2], 0x33 / 255.0f, 1e-5f);
    EXPECT_NEAR(pLight->m_fRadius, 25.0f, 1e-5f);

    sOrder* pMove = NewOrder(113, 77, 3);
    lgMatrix m;
    m.SetPosition(P3d(4, 5, 6));
    std::memcpy(reinterpret_cast<uint8_t*>(pMove) + 8, m.GetData(), 64);
    m_pWorldAccess->ProcessOrder(pMove);
    LC_FREE(pMove);
    P3d vPosition, vDirection;
    pManager->GetLightPlacement(static_cast<int32_t>(pPoint->GetGraphLightID()), vPosition,
                                vDirection);
    EXPECT_NEAR(vPosition.x, 4.0f, 1e-5f);
    EXPECT_NEAR(vPosition.z, 6.0f, 1e-5f);
    // The order's matrix has no rotation, so its third row is still (0, 0, 1).
    EXPECT_NEAR(vDirection.z, 1.0f, 1e-5f) << "the third row of the matrix";

    // The attached light's placement is brought up to date from its carrier here, before the
    // manager is asked for it.
    pAttached->UpdateLight();
    pManager->GetLightPlacement(static_cast<int32_t>(pAttached->GetGraphLightID()), vPosition,
                                vDirection);
    EXPECT_NEAR(vPosition.x, 10.0f, 1e-5f) << "the attached light follows its resident";

    // Taken now because pAmbient is gone once resident 5 is destroyed, and the ID is still needed
    // to show that the manager has forgotten the light.
    const int32_t iAmbient = static_cast<int32_t>(pAmbient->GetGraphLightID());
    Table()->DestroyResident(3);
    Table()->DestroyResident(4);
    Table()->DestroyResident(5);
    EXPECT_EQ(pManager->GetLightCount(), 0u);
    EXPECT_EQ(pManager->FindLight(iAmbient), nullptr);
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
    // Closed and deleted only after the lights are destroyed, because they remove themselves from
    // it.
    pManager->Close();
    LC_DELETE(pManager);
}

// A light attached to a resident that was never initialised has no anchor to take: it keeps
// its own place instead of reaching for a missing part.
TEST_F(cResidentLightTest, AnAnchorThatDoesNotExistYetIsLeftAlone)
{
    Create<cResidentDummy>(2, E_RESIDENT_DUMMY); // in the table, not initialised
    cResidentLight* pLight = Make(3, 2, 1, 0xff808080u, 10.0f, 0.0f, false, 2);
    // The carrier exists in the table but has no anchor part yet. The update must leave the light
    // at the origin and report no problem.
    pLight->UpdateLight();
    EXPECT_EQ(pLight->GetPosition(), P3d(0, 0, 0));
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
}
