/*
 * Checks that Init of the creation, attachment and progress orders puts the right value at the
 * right offset. A payload test fills a descriptor structure, takes zeroed memory from Zeroed, runs
 * Init on it, builds the expected image in a cBytes and lets EXPECT_BYTES name the first offset
 * that differs. One later test fills the structures from sample descriptors through cIniLoader, so
 * the loader's defaults are checked together with the layout. Where a test uses one storage vector
 * for several orders, an order has to be compared before the next Zeroed call wipes it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include "sourcetree.h"
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ciniloaderdescriptors.h"
#include "coreservices.h"
#include "lcini.h"
#include "lcinimanager.h"
#include "lcinisection.h"
#include "lcstreammem.h"
#include "lgcamerasettings.h"
#include "lgmatrix.h"
#include "screationorders.h"
#include "sdescriptordatas.h"

// Every payload is compared with bytes written from the wire layout table (offsets typed in
// by hand, not taken from the structures), so a moved field shows as a byte difference.
namespace
{
// Expected image of one order. It starts as zeros, so a byte that no setter touches is an
// expectation too: gaps, false flags and unset fields must be 0 in the real order. An order that
// gains a field with a default other than 0 needs a line for it in its image.
class cBytes
{
public:
    explicit cBytes(size_t uSize) : m_aBytes(uSize, 0) {}

    // at() throws when the offset lies outside the image, while the wider setters go through Raw
    // and its own bound check.
    void U8(size_t uOffset, uint8_t uValue) { m_aBytes.at(uOffset) = uValue; }
    void U32(size_t uOffset, uint32_t uValue) { Raw(uOffset, &uValue, 4); }
    void I32(size_t uOffset, int32_t iValue) { Raw(uOffset, &iValue, 4); }
    void F32(size_t uOffset, float fValue) { Raw(uOffset, &fValue, 4); }
    void F64(size_t uOffset, double dValue) { Raw(uOffset, &dValue, 8); }
    void Vec(size_t uOffset, float fX, float fY, float fZ)
    {
        F32(uOffset, fX);
        F32(uOffset + 4, fY);
        F32(uOffset + 8, fZ);
    }
    // Length word, then the narrow text and its terminator; the rest stays 0.
    void Str(size_t uOffset, const char* pText)
    {
        // The length leaves out the terminator, which is already there as a zero from the
        // constructor. "Ball.ini" at offset 12 puts the length 8 in bytes 12 and 13 and the text
        // in 14 to 21. A name of type lcStringFixed<126> takes 128 bytes on the wire, so the field
        // behind it starts at 140.
        const uint16_t uLength = static_cast<uint16_t>(strlen(pText));
        Raw(uOffset, &uLength, 2);
        Raw(uOffset + 2, pText, uLength);
    }
    // Rows side, up, at, position (fourth column as given); changed flag 1.
    void Matrix(size_t uOffset, const float (&afRows)[16])
    {
        // Sixteen floats take 64 bytes and the flag follows them. The next field starts 68 bytes
        // after the matrix, as from 268 to 336 in the primitive order, so the three bytes behind
        // the flag are expected to be 0.
        Raw(uOffset, afRows, 64);
        U8(uOffset + 64, 1);
    }
    // The translation is the last row, elements 12 to 14. A position (4, 5, 6) in a matrix at 268
    // therefore lands at 268 + 48 = 316.
    void Identity(size_t uOffset, float fX = 0, float fY = 0, float fZ = 0)
    {
        const float afRows[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, fX, fY, fZ, 1};
        Matrix(uOffset, afRows);
    }
    void Header(uint32_t uType, uint32_t uResident = 0)
    {
        // Type in bits 0 to 7, total size in bits 8 to 18, resident from bit 19. Type 15 with 399
        // bytes gives 15 + 399 * 256 = 102159, or 0x18F0F. A type from 256 or a size from 2048
        // would spill into the next field, and 13 bits are left for the resident. The size is the
        // constructor argument, so a wrong total also shows in this word.
        U32(0, uType | (static_cast<uint32_t>(m_aBytes.size()) << 8) | (uResident << 19));
        U32(4, 11); // built, then marked by the server side
    }

    const std::vector<uint8_t>& Get() const { return m_aBytes; }

private:
    void Raw(size_t uOffset, const void* p, size_t uSize)
    {
        // A fatal gtest assertion leaves only the function it stands in. An offset past the end
        // records a failure and skips this copy, and the test still goes on to its comparison.
        ASSERT_LE(uOffset + uSize, m_aBytes.size());
        // memcpy copes with the unaligned offsets of the packed orders, such as the integer at 337
        // in the primitive order, and writes the value in the byte order of the machine.
        memcpy(m_aBytes.data() + uOffset, p, uSize);
    }

    std::vector<uint8_t> m_aBytes;
};

// The order built in a zero-filled buffer of its exact size.
template <typename T> std::vector<uint8_t> Bytes(const T& rOrder)
{
    // Copies the raw memory of the order, gaps between fields included. That is why the orders are
    // built in zeroed storage: leftover bytes in a gap would count as differences.
    const auto* p = reinterpret_cast<const uint8_t*>(&rOrder);
    return std::vector<uint8_t>(p, p + sizeof(T));
}

// Hands out the vector's buffer as a T without running a constructor, so Init has to write the
// header and the fields. The vector keeps ownership. The next call on the same vector clears the
// content and may move the buffer, which leaves earlier pointers dangling.
template <typename T> T* Zeroed(std::vector<uint8_t>& rStorage)
{
    // Eight spare bytes lie behind the order. Bytes stops at sizeof(T), so they are not compared.
    rStorage.assign(sizeof(T) + 8, 0);
    return reinterpret_cast<T*>(rStorage.data());
}

std::string Diff(const std::vector<uint8_t>& rGot, const std::vector<uint8_t>& rWant)
{
    // The sizes are settled first so that the loop can index both vectors with one counter. An
    // empty result means equal.
    if (rGot.size() != rWant.size())
    {
        return "size " + std::to_string(rGot.size()) + " instead of " +
               std::to_string(rWant.size());
    }
    for (size_t u = 0; u < rGot.size(); ++u)
    {
        if (rGot[u] != rWant[u])
        {
            return "first difference at offset " + std::to_string(u) + ": " +
                   std::to_string(rGot[u]) + " instead of " + std::to_string(rWant[u]);
        }
    }
    return "";
}

// As a macro it reports a failure at the line of the test that compares, which tells apart the
// orders checked in one test. Bytes takes its size from the static type of ORDER, so the argument
// must have the concrete order type and not a base type.
#define EXPECT_BYTES(ORDER, EXPECTED) EXPECT_EQ(Diff(Bytes(ORDER), (EXPECTED).Get()), "")

// A placement at (1, 2, 3) with the identity rotation, named after a descriptor.
sComDatas Placement(const char* pName)
{
    sComDatas s;
    // The identity has to come before the position, because it would reset the translation to 0 if
    // it came second.
    s.mPosition.SetIdentity();
    s.mPosition.SetPosition(P3d(1, 2, 3));
    s.m_sFileName.AssignText(pName);
    s.bPositionGiven = true;
    return s;
}

// Counterpart of Placement in the expected image: matrix 68 bytes, name 128 bytes, then the flag.
// At offset 12 the name starts at 80, the flag is at 208 and the order's own fields begin at 212.
void PutPlacement(cBytes& rBytes, size_t uOffset, const char* pName)
{
    rBytes.Identity(uOffset, 1, 2, 3);
    rBytes.Str(uOffset + 68, pName);
    rBytes.U8(uOffset + 196, 1);
}
} // namespace

TEST(sCreationOrders, HeaderHoldsTypeSizeAndServerMark)
{
    cTestCoreServices tServices;
    // Orders as they come from NewCreationOrder, before Init has run: the header must already be
    // filled in and the rest must be 0.
    const struct
    {
        sOrder* pOrder;
        uint32_t uType;
        uint32_t uSize;
    } aCases[] = {
        {NewCreationOrder<sOrderPrimitiveCreate>(), 15, 399},
        {NewCreationOrder<sOrderLoopingCreate>(), 21, 505},
        {NewCreationOrder<sOrderDefiCreate>(), 39, 508},
        {NewCreationOrder<sOrderBreakableCreate>(), 17, 744},
        {NewCreationOrder<sOrderReflectorAttach>(), 44, 48},
    };
    for (const auto& c : aCases)
    {
        ASSERT_NE(c.pOrder, nullptr);
        EXPECT_EQ(c.pOrder->GetType(), c.uType);
        EXPECT_EQ(c.pOrder->GetSize(), c.uSize) << "type " << c.uType;
        EXPECT_EQ(c.pOrder->GetResidentID(), 0u);
        const auto* p = reinterpret_cast<const uint8_t*>(c.pOrder);
        // Starts at 8, behind the two header words. The fatal assertion stops at the first stray
        // byte instead of reporting each one.
        for (uint32_t u = 8; u < c.uSize; ++u)
        {
            ASSERT_EQ(p[u], 0) << "type " << c.uType << " byte " << u;
        }
        // Orders from NewCreationOrder go back through FreeOrder. The payload tests need no such
        // call because a vector holds their storage.
        FreeOrder(c.pOrder);
    }
}

TEST(sCreationOrders, PrimitivePayload)
{
    sPhysicObjectDatas d;
    d.m_ePrimitiveType = E_PRIMITIVES::E_PRIMITIVE_SPHERE;
    d.m_fPrimitiveScale = 1.5f;
    d.m_uShadowStyle = 2;
    d.uOwner = 3;
    d.m_vGravityCenter = P3d(0, 0.5f, 0);
    // Mass, bounce, vertical bounce, friction and air friction travel as five floats in a row from
    // 365. Their five different values make a swap of neighbours visible.
    d.m_fMass = 20;
    d.m_fBounce = 0.6f;
    d.m_fVerticalBounce = -1;
    d.m_fFriction = 0.5f;
    d.m_fAirFriction = 0.01f;
    d.m_uShadowMode = 1;
    d.m_sFileName.AssignText("geometry/Ball.ldo");
    d.m_bReplayObject = true;
    d.m_bEnablePhysicAtStart = false;
    lcStringFixed<126> sDescriptor;
    sDescriptor.AssignText("Ball.ini");
    lgMatrix mPlacement;
    mPlacement.SetPosition(P3d(4, 5, 6));

    std::vector<uint8_t> aStorage;
    auto* pOrder = Zeroed<sOrderPrimitiveCreate>(aStorage);
    pOrder->Init(77, sDescriptor, mPlacement, d);

    cBytes e(399);
    e.Header(15);
    e.U32(8, 77);
    e.Str(12, "Ball.ini");
    e.Str(140, "geometry/Ball.ldo");
    e.Identity(268, 4, 5, 6);
    e.U8(336, 1);
    // The single flag byte at 336 pushes the integers behind it to odd offsets, so this order only
    // matches while its structure stays packed.
    e.I32(337, 2);
    e.I32(341, 1);
    // The scale ends at 348 and the gravity centre starts at 353, so the four bytes between them
    // are expected to be 0.
    e.F32(345, 1.5f);
    e.Vec(353, 0, 0.5f, 0);
    e.F32(365, 20);
    e.F32(369, 0.6f);
    e.F32(373, -1);
    e.F32(377, 0.5f);
    e.F32(381, 0.01f);
    e.I32(385, 3);
    // Two neighbouring flags with opposite values, so an exchange of the two would show.
    e.U8(389, 1);
    e.U8(390, 0);
    e.I32(391, 1);
    EXPECT_BYTES(*pOrder, e);
}

TEST(sCreationOrders, TrackPartAndLoopingPayloads)
{
    lcStringFixed<126> sDescriptor;
    sDescriptor.AssignText("Road.ini");
    lgMatrix mPlacement;
    mPlacement.SetPosition(P3d(0, 0, 40));

    sTrackPartDatas t;
    t.m_uShadowStyle = 1;
    t.m_sFileName.AssignText("a.ldo");
    t.m_sCollisionMeshFile.AssignText("b.ldo");
    t.m_fRoughness = 0.9f;
    t.m_bMayHaveTransparency = true;
    // The only one of the five flags that is false. It accounts for the 0 at 470, while 464, 469,
    // 475 and 476 are 1.
    t.m_bDontCastShadowOnLightMap = false;
    t.m_bAllowDynamicLighting = true;
    t.m_bCollisionMeshReceiveFX = true;
    t.m_bInvert = true;
    std::vector<uint8_t> aStorage;
    auto* pTrack = Zeroed<sOrderTrackPartCreate>(aStorage);
    pTrack->Init(5, sDescriptor, mPlacement, t);
    cBytes e(477);
    e.Header(18);
    e.U32(8, 5);
    e.Str(12, "Road.ini");
    e.Str(140, "a.ldo");
    e.Str(268, "b.ldo");
    e.Identity(396, 0, 0, 40);
    e.U8(464, 1);
    e.I32(465, 1);
    e.U8(469, 1);
    e.U8(470, 0);
    e.F32(471, 0.9f);
    e.U8(475, 1);
    e.U8(476, 1);
    EXPECT_BYTES(*pTrack, e);

    sLoopingDatas l;
    l.m_vSpecialBoxDown = P3d(-10, 0, -20);
    l.m_vSpecialBoxUp = P3d(10, 40, 20);
    l.m_uShadowStyle = 2;
    l.m_sFileName.AssignText("loop.ldo");
    l.m_fLoopForceFactor = 1.5f;
    l.m_fRoughness = 0.8f;
    l.m_bPlaySound = true;
    l.m_bCollisionMeshReceiveFX = true;
    auto* pLoop = Zeroed<sOrderLoopingCreate>(aStorage);
    pLoop->Init(6, sDescriptor, mPlacement, l);
    cBytes f(505);
    f.Header(21);
    f.U32(8, 6);
    f.Str(12, "Road.ini");
    f.Str(140, "loop.ldo");
    // The test gives the loop only one mesh name. The slot from 268 to 395 stays 0 and the matrix
    // keeps the offset 396 that it has in the track part order.
    f.Identity(396, 0, 0, 40);
    f.Vec(464, -10, 0, -20);
    f.Vec(476, 10, 40, 20);
    f.I32(488, 2);
    // On the wire the roughness comes before the force factor, the reverse of the order in which
    // the test sets them.
    f.F32(492, 0.8f);
    f.F32(496, 1.5f);
    f.U8(501, 1);
    f.U8(503, 1);
    EXPECT_BYTES(*pLoop, f);
}

TEST(sCreationOrders, NegativeLoopForceIsReported)
{
    cTestCoreServices tServices;
    sLoopingDatas l;
    // A factor below 0 has to raise a report on channel 1. Only the report is checked here, so the
    // payload written for such a factor is left open.
    l.m_fLoopForceFactor = -1;
    lcStringFixed<126> sDescriptor;
    std::vector<uint8_t> aStorage;
    Zeroed<sOrderLoopingCreate>(aStorage)->Init(1, sDescriptor, lgMatrix(), l);
    EXPECT_TRUE(tServices.HasReport(1, "Loop force factor should be positive"));
}

TEST(sCreationOrders, PickUpBonusAndDefiPayloads)
{
    sPickUpBonusDatas p;
    p.m_vValidationCenter = P3d(0, 1, 0);
    p.m_fValidationRadius = 2.5f;
    p.m_vSoundPosition = P3d(1, 1, 1);
    p.m_uShadowStyle = 1;
    p.m_dReloadTime = 5.0;
    p.m_sFileName.AssignText("box.ldo");
    p.m_sSoundFile.AssignText("get.wav");
    p.m_bAnimate = true;
    lcStringFixed<126> sDescriptor;
    sDescriptor.AssignText("PickUpBonus.ini");
    std::vector<uint8_t> aStorage;
    auto* pBonus = Zeroed<sOrderPickUpBonusCreate>(aStorage);
    // The 4 and the 2 are arguments of their own, outside the bonus data, and land at 498 and 502.
    // The default lgMatrix is expected to arrive as an identity at the origin with its changed
    // flag set.
    pBonus->Init(9, sDescriptor, lgMatrix(), p, 4, 2);
    cBytes e(514);
    e.Header(23);
    e.U32(8, 9);
    e.Str(12, "PickUpBonus.ini");
    e.Str(140, "box.ldo");
    e.Identity(268);
    e.Vec(336, 0, 1, 0);
    e.F32(348, 2.5f);
    e.U8(352, 0);
    e.U8(353, 1);
    e.I32(354, 1);
    e.Str(358, "get.wav");
    e.Vec(486, 1, 1, 1);
    e.I32(498, 4);
    e.I32(502, 2);
    // The reload time is a double, at an offset that is not a multiple of 8. Its eight bytes end
    // the order at 514.
    e.F64(506, 5.0);
    EXPECT_BYTES(*pBonus, e);

    sDefiDatas d;
    d.m_vValidationCenter = P3d(0, 1, 0);
    d.m_fValidationRadius = 4;
    d.m_vSoundPosition = P3d(2, 0, 0);
    d.m_bAnimate = true;
    d.m_bMayHaveTransparency = true;
    d.m_sFileName.AssignText("marker.ldo");
    d.m_sSoundFile.AssignText("ding.wav");
    d.m_iDefi = 1;
    auto* pDefi = Zeroed<sOrderDefiCreate>(aStorage);
    pDefi->Init(10, Placement("DefiMarker.ini"), d, k_MARKER_ACHIEVEMENT1);
    cBytes f(508);
    f.Header(39);
    f.U32(8, 10);
    PutPlacement(f, 12, "DefiMarker.ini");
    f.Vec(212, 0, 1, 0);
    f.F32(224, 4);
    f.Vec(228, 2, 0, 0);
    f.U8(240, 1);
    f.U8(241, 1);
    f.Str(242, "marker.ldo");
    f.Str(370, "ding.wav");
    // The sound name ends at 498. Two zero bytes follow so that this integer starts at a multiple
    // of 4, unlike the fields of the packed orders above.
    f.I32(500, 1);
    f.I32(504, 3);
    EXPECT_BYTES(*pDefi, f);
}

TEST(sCreationOrders, LightPayloadTakesRowsThreeAndTwo)
{
    sLightSettings l;
    l.m_fConeAngle = 0.5f;
    l.m_fRadius = 30;
    l.m_vLengths = P3d(1, 1, 1);
    l.m_uColor = 0xff00a0ffu;
    l.m_uSpecularColor = 0xff000000u;
    l.m_eLightShape = 2;
    l.m_eLightingMethod = 1;
    l.m_bLightAnimate = true;
    lgMatrix mPlacement;
    mPlacement.SetPosition(P3d(0, 20, 0));
    lcStringFixed<126> sDescriptor;
    sDescriptor.AssignText("Lamp.ini");
    std::vector<uint8_t> aStorage;
    auto* pLight = Zeroed<sOrderLightCreate>(aStorage);
    pLight->Init(3, mPlacement, l, sDescriptor);
    cBytes e(464);
    e.Header(10);
    e.U32(8, 3);
    // A light carries no matrix. The position row comes first and the at row second, which is (0,
    // 0, 1) for an unrotated placement.
    e.Vec(12, 0, 20, 0);
    e.Vec(24, 0, 0, 1);
    e.F32(36, 0.5f);
    e.F32(40, 30);
    e.Vec(44, 1, 1, 1);
    e.U32(56, 0xff00a0ffu);
    e.U32(60, 0xff000000u);
    e.I32(64, 2);
    e.I32(68, 1);
    e.U8(73, 1);
    // Bytes 74 to 335 have no line, so the light settings that this test leaves alone must arrive
    // as 0 there.
    e.Str(336, "Lamp.ini");
    EXPECT_BYTES(*pLight, e);
}

TEST(sCreationOrders, DefaultObjectPayload)
{
    sDefaultObjectDatas d;
    d.m_vSoundPosition = P3d(0, 1, 0);
    d.uShadowStyle = 1;
    d.szMeshFile.AssignText("counter.ldo");
    d.szCollisionMeshFile.AssignText("counter_col.ldo");
    d.m_sSoundFile.AssignText("hum.wav");
    d.eColType = E_COLLISION_TYPES::E_COLLISION_TYPE_IMMATERIAL;
    d.m_sColPrimDatas.eType = E_PRIMITIVES::E_PRIMITIVE_BOX;
    d.m_sColPrimDatas.m_vRelPosition = P3d(0, 2, 0);
    d.m_sColPrimDatas.m_vLengths = P3d(40, 4, 1);
    d.m_sColPrimDatas.m_fRadius = 0.5f;
    d.m_fRoughness = 0.7f;
    d.m_fVisibleDist = 500;
    d.m_bAnimate = true;
    d.m_bAllowDynamicLighting = true;
    d.m_bSeventhFlag = false; // a pure collider
    std::vector<uint8_t> aStorage;
    auto* pOrder = Zeroed<sOrderDefaultObjectCreate>(aStorage);
    pOrder->Init(12, Placement("BistroCounter.ini"), d);
    cBytes e(664);
    e.Header(12);
    e.U32(8, 12);
    PutPlacement(e, 12, "BistroCounter.ini");
    e.Vec(212, 0, 1, 0);
    e.U32(224, 1);
    e.Str(228, "counter.ldo");
    e.Str(356, "counter_col.ldo");
    e.Str(484, "hum.wav");
    e.I32(612, 1);
    e.I32(616, 2);
    e.Vec(620, 0, 2, 0);
    e.Vec(632, 40, 4, 1);
    e.F32(644, 0.5f);
    e.F32(648, 0.7f);
    e.F32(652, 500);
    // The flags take one byte each from 656, which puts the seventh at 656 + 6 = 662. Here the
    // first, third and sixth are 1 and the others 0.
    e.U8(656, 1); // animate
    e.U8(658, 1); // receive FX (default)
    e.U8(661, 1); // allow dynamic lighting
    e.U8(662, 0); // seventh flag
    EXPECT_BYTES(*pOrder, e);
}

TEST(sCreationOrders, JointPrimitivePayload)
{
    sJointPrimitiveDatas d;
    d.m_ePrimitiveType = E_PRIMITIVES::E_PRIMITIVE_BOX;
    d.m_sFileName.AssignText("ramp.ldo");
    d.m_fMass = 30;
    // Only joint 0 is filled in. Joint 1 keeps its defaults and the image pins them too: type 6 at
    // 392 and stops of minus and plus k_LARGEST_FLOAT at 448 and 456.
    d.m_aiJointTypes[0] = 1;
    d.m_avJointAnchors[0] = P3d(0, 3, 0);
    d.m_avJointAxes[0] = P3d(1, 0, 0);
    d.m_afJointLowStops[0] = -0.5f;
    d.m_afJointHighStops[0] = 0.5f;
    d.m_iJointSoundEvent = 1;
    d.m_bReceiveForce = true;
    std::vector<uint8_t> aStorage;
    auto* pOrder = Zeroed<sOrderJointPrimitiveCreate>(aStorage);
    pOrder->Init(4, Placement("Swing.ini"), d);
    const float fMax = k_LARGEST_FLOAT;
    cBytes e(472);
    e.Header(16);
    e.U32(8, 4);
    PutPlacement(e, 12, "Swing.ini");
    e.I32(212, 2);
    e.I32(216, 2);
    e.F32(220, 1);
    e.Str(224, "ramp.ldo");
    e.Vec(352, 0, 0, 0);
    e.F32(364, 30);
    e.F32(368, 1);
    e.F32(372, 0);
    e.F32(376, -fMax);
    e.F32(380, 1);
    e.F32(384, 0);
    e.I32(388, 1);
    e.I32(392, 6);
    // The joint data travel as one array of two after another, not joint by joint: anchors at 396
    // and 408, axes at 420 and 432, low stops at 444 and 448, high stops at 452 and 456.
    e.Vec(396, 0, 3, 0);
    e.Vec(420, 1, 0, 0);
    e.F32(444, -0.5f);
    e.F32(448, -fMax);
    e.F32(452, 0.5f);
    e.F32(456, fMax);
    e.I32(460, 1);
    e.U8(470, 1);
    EXPECT_BYTES(*pOrder, e);
}

TEST(sCreationOrders, BreakableAndWaterPayloads)
{
    sBreakableDatas b;
    b.m_sFileName.AssignText("crate.ldo");
    b.m_bReplayObject = true;
    b.m_sSoundFile.AssignText("crack.wav");
    b.m_uOwner = 9;
    b.m_fMass = 15;
    b.uBreakerPrimitive = 1;
    b.m_aePrimitiveTypes[0] = E_PRIMITIVES::E_PRIMITIVE_BOX;
    b.m_amPrimitivePlacements[1].SetPosition(P3d(0, 1.2f, 0));
    b.m_avPrimitiveLengths[0] = P3d(1, 1, 1);
    b.m_uNumberOfPieces = 4;
    b.m_bPiecesGround = true;
    std::vector<uint8_t> aStorage;
    auto* pOrder = Zeroed<sOrderBreakableCreate>(aStorage);
    pOrder->Init(8, Placement("Crate.ini"), b);
    const float fMax = k_LARGEST_FLOAT;
    cBytes e(744);
    e.Header(17);
    e.U32(8, 8);
    PutPlacement(e, 12, "Crate.ini");
    e.Str(212, "crate.ldo");
    e.U8(340, 1);
    e.Str(342, "crack.wav");
    e.U32(484, 9);
    e.F32(492, 15);
    e.F32(512, -fMax);
    e.U32(524, 1);
    e.I32(528, 2);
    e.Identity(536);
    // Both placements are sent, 68 bytes apart, although the test moves only index 1. Index 0 at
    // 536 is the default identity. The lengths follow at 672 and 684, and the second set stays 0.
    e.Identity(604, 0, 1.2f, 0);
    e.Vec(672, 1, 1, 1);
    e.F32(704, -fMax);
    e.U8(724, 1);
    e.U32(728, 4);
    EXPECT_BYTES(*pOrder, e);

    sWaterDatas w;
    w.m_sFileName.AssignText("water.ldo");
    w.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_IMMATERIAL;
    w.m_fSoftCFM = 0.01f;
    w.m_bFreeze = true;
    auto* pWater = Zeroed<sOrderWaterCreate>(aStorage);
    pWater->Init(2, Placement("Water.ini"), w);
    cBytes f(628);
    f.Header(32);
    f.U32(8, 2);
    PutPlacement(f, 12, "Water.ini");
    // The name does not follow the placement directly as it does in the breakable order. Bytes 212
    // to 223 must be 0, and so must 352 to 607 behind the name.
    f.Str(224, "water.ldo");
    f.I32(608, 1);
    f.F32(612, 1);
    f.F32(616, 0.01f);
    f.F32(620, -fMax);
    f.U8(624, 1);
    f.U8(627, 1);
    EXPECT_BYTES(*pWater, f);
}

TEST(sCreationOrders, ForceEmitterAndCameraPayloads)
{
    sForceEmitterDatas d;
    d.m_vSpecialBoxDown = P3d(-5, 0, 0);
    d.m_vSpecialBoxUp = P3d(5, 6, 20);
    d.m_sFileName.AssignText("fan.ldo");
    d.m_vForceDirection = P3d(0, 0, 1);
    d.m_fForcePower = 250;
    d.m_bAnimate = true;
    std::vector<uint8_t> aStorage;
    auto* pFan = Zeroed<sOrderForceEmitterCreate>(aStorage);
    pFan->Init(7, Placement("Fan.ini"), d);
    cBytes e(664);
    e.Header(22);
    e.U32(8, 7);
    PutPlacement(e, 12, "Fan.ini");
    e.Vec(212, -5, 0, 0);
    e.Vec(224, 5, 6, 20);
    e.Str(240, "fan.ldo");
    e.Vec(496, 0, 0, 1);
    e.F32(508, 250);
    // Neither this 2 nor the 1 at 516 comes from a value set in the test. A changed default would
    // break the comparison even though no field has moved.
    e.I32(512, 2);
    e.F32(516, 1);
    e.U8(661, 1);
    EXPECT_BYTES(*pFan, e);

    sAimerDatas a;
    a.m_fRadius = 40;
    lcStringFixed<126> sDescriptor;
    sDescriptor.AssignText("ScriptedCamera.ini");
    // The settings are default constructed and the aimer has only its radius set, so this image
    // pins default values as well as offsets.
    lgCameraSettings sCamera; // a level without a "Camera" section
    auto* pCamera = Zeroed<sOrderCameraCreate>(aStorage);
    pCamera->Init(11, sDescriptor, 1, lgMatrix(), a, P3d(-50, 0, -50), P3d(50, 30, 50), sCamera);
    const float fMax = k_LARGEST_FLOAT;
    cBytes f(300);
    f.Header(2);
    f.U32(8, 11);
    f.Str(12, "ScriptedCamera.ini");
    f.U32(140, 1);
    f.I32(144, 1);
    f.Identity(148);
    f.F32(216, 40);
    f.Vec(220, fMax, fMax, fMax);
    f.F32(232, 0.5f);
    f.Vec(236, -50, 0, -50);
    f.Vec(248, 50, 30, 50);
    f.F32(260, 20);
    f.F32(264, 20000.0f);
    f.F32(268, 0.1f);
    f.F32(272, 0.2f);
    // The comparison is by bytes, so the literal has to round to exactly the float in the order. A
    // shorter 1.5708 would fail.
    f.F32(276, 1.5707964f);
    f.U8(288, 1);
    f.U8(292, 255);
    f.F32(296, 80);
    EXPECT_BYTES(*pCamera, f);
}

TEST(sCreationOrders, ZoneOrderPayloads)
{
    std::vector<uint8_t> aStorage;
    sZonePrimDatas z;
    z.m_ePrimitiveType = E_PRIMITIVES::E_PRIMITIVE_SPHERE;
    z.m_vLengths = P3d(8, 8, 8);
    auto* pDetect = Zeroed<sOrderAIDetectCreate>(aStorage);
    pDetect->Init(20, Placement("AIRepulsor.ini"), z, k_DETECT_ZONE_REPULSOR);
    cBytes e(236);
    e.Header(34);
    e.U32(8, 20);
    PutPlacement(e, 12, "AIRepulsor.ini");
    e.I32(212, 1);
    e.Vec(216, 8, 8, 8);
    e.I32(228, 1);
    e.I32(232, 1);
    EXPECT_BYTES(*pDetect, e);

    lcStringFixed<126> sMap;
    sMap.AssignText("map.png");
    auto* pMap = Zeroed<sOrderMinimapCreate>(aStorage);
    pMap->Init(21, Placement("Minimap.ini"), P3d(400, 0, 400), sMap);
    cBytes f(352);
    f.Header(35);
    f.U32(8, 21);
    PutPlacement(f, 12, "Minimap.ini");
    f.Vec(212, 400, 0, 400);
    f.Str(224, "map.png");
    EXPECT_BYTES(*pMap, f);

    auto* pFog = Zeroed<sOrderFogCreate>(aStorage);
    pFog->Init(22, Placement("Fog.ini"), sFogDatas());
    cBytes g(240);
    g.Header(36);
    g.U32(8, 22);
    PutPlacement(g, 12, "Fog.ini");
    g.F32(212, 1);
    g.F32(216, 1);
    g.I32(224, 1);
    // The lowest byte comes first in memory, so the colour reads 0, 0, 0, 255: opaque black, taken
    // from a default sFogDatas.
    g.U32(236, 0xff000000u);
    EXPECT_BYTES(*pFog, g);

    auto* pArea = Zeroed<sOrderGameAreaCreate>(aStorage);
    pArea->Init(23, Placement("GameArea.ini"), P3d(400, 120, 400));
    cBytes h(224);
    h.Header(37);
    h.U32(8, 23);
    PutPlacement(h, 12, "GameArea.ini");
    h.Vec(212, 400, 120, 400);
    EXPECT_BYTES(*pArea, h);

    // The lengths (8, 8, 8) remain from the detect zone above. Only the type changes, from 1 for
    // the sphere to 2 for the box on the wire.
    z.m_ePrimitiveType = E_PRIMITIVES::E_PRIMITIVE_BOX;
    auto* pCamera = Zeroed<sOrderCameraAreaCreate>(aStorage);
    pCamera->Init(24, Placement("CameraArea.ini"), z);
    cBytes i(228);
    i.Header(38);
    i.U32(8, 24);
    PutPlacement(i, 12, "CameraArea.ini");
    i.I32(212, 2);
    i.Vec(216, 8, 8, 8);
    EXPECT_BYTES(*pCamera, i);

    sPovCameraDatas v;
    v.m_fPOVIndex = 1;
    v.m_fSpeed = 3;
    auto* pPov = Zeroed<sOrderPOVCameraCreate>(aStorage);
    pPov->Init(25, Placement("PovCamera.ini"), v);
    cBytes j(232);
    j.Header(4);
    j.U32(8, 25);
    PutPlacement(j, 12, "PovCamera.ini");
    j.F32(212, 1);
    j.F32(216, 1);
    j.F32(228, 3);
    EXPECT_BYTES(*pPov, j);
}

TEST(sCreationOrders, AttachmentsNameTheirResidentInTheHeader)
{
    const sAnimParticleDatas d; // the defaults of every part
    std::vector<uint8_t> aStorage;
    const float fMax = k_LARGEST_FLOAT;

    sAnimationDatas sAnim;
    sAnim.m_sFileName.AssignText("Residents/Fan");
    sAnim.m_vBoxLengths = P3d(1, 2, 3);
    auto* pAnim = Zeroed<sOrderAnimationAttach>(aStorage);
    pAnim->Init(300, sAnim);
    cBytes a(160);
    // An attachment carries its resident in the header, and its payload starts at 8, where the
    // creation orders hold their own id. Resident 300 adds 300 * 524288 to the first word.
    a.Header(40, 300);
    a.Str(8, "Residents/Fan");
    a.Vec(148, 1, 2, 3);
    EXPECT_BYTES(*pAnim, a);

    auto* pParticles = Zeroed<sOrderParticlesAttach>(aStorage);
    pParticles->Init(301, d.m_sParticles);
    cBytes b(164);
    b.Header(41, 301);
    b.F32(160, fMax);
    EXPECT_BYTES(*pParticles, b);

    auto* pBillboard = Zeroed<sOrderBillboardAttach>(aStorage);
    pBillboard->Init(302, d.m_sBillboard);
    cBytes c(276);
    c.Header(42, 302);
    c.F32(8, 10);
    c.F32(12, 10);
    c.U8(272, 1);
    EXPECT_BYTES(*pBillboard, c);

    auto* pFlare = Zeroed<sOrderLensFlareAttach>(aStorage);
    pFlare->Init(303, d.m_sLensFlare);
    cBytes e(220);
    e.Header(43, 303);
    e.F32(136, 1);
    e.F32(140, 1);
    e.F32(148, 60);
    e.Identity(152);
    EXPECT_BYTES(*pFlare, e);

    auto* pReflector = Zeroed<sOrderReflectorAttach>(aStorage);
    pReflector->Init(304, d.m_sReflector);
    cBytes f(48);
    f.Header(44, 304);
    // An unset box spans the whole float range, with the lowest corner first.
    f.Vec(20, -fMax, -fMax, -fMax);
    f.Vec(32, fMax, fMax, fMax);
    f.U32(44, 0x80808080u);
    EXPECT_BYTES(*pReflector, f);

    auto* pProgress = Zeroed<sOrderLoadingProgress>(aStorage);
    // Not an attachment, so the resident bits of its header stay 0. The start phase travels as 0
    // and the 42 follows it.
    pProgress->Init(k_LOADING_PHASE_START, 42);
    cBytes g(16);
    g.Header(120);
    g.I32(8, 0);
    g.I32(12, 42);
    EXPECT_BYTES(*pProgress, g);
}

TEST(sCreationOrders, ReusedStringsLeaveNoStaleText)
{
    // A shorter name assigned over a longer one must not carry the old tail onto the wire.
    sComDatas s = Placement("ALongDescriptorName.ini");
    // The name slot starts at 80, so "Fog.ini" has its length 7 at 80, its text in 82 to 88 and
    // its terminator at 89. The earlier name has 23 characters, and its tail would show in bytes
    // 90 to 104 if it were not cleared.
    s.m_sFileName.AssignText("Fog.ini");
    std::vector<uint8_t> aStorage;
    auto* pArea = Zeroed<sOrderGameAreaCreate>(aStorage);
    pArea->Init(1, s, P3d());
    cBytes e(224);
    e.Header(37);
    e.U32(8, 1);
    PutPlacement(e, 12, "Fog.ini");
    EXPECT_BYTES(*pArea, e);
}

namespace
{
// A descriptor of the sample data set, parsed, its object section current.
lcIni* SampleDescriptor(const char* pName)
{
    const std::filesystem::path sPath =
        SourceTree() / "tools/sampledata/data/Bin/Descriptors" / pName;
    // Binary mode keeps the line ends as they are on disk, so the parser sees the same bytes on
    // each platform.
    std::ifstream tFile(sPath, std::ios::binary);
    std::stringstream tText;
    tText << tFile.rdbuf();
    const std::string sText = tText.str();
    lcStreamMem tStream;
    tStream.Open(static_cast<uint32_t>(sText.size()), 0, false);
    // The text goes in without a terminator, and the size given to Open marks its end. The stream
    // is switched to reading once the buffer is filled, and then the manager parses it.
    memcpy(tStream.GetBuffer(), sText.data(), sText.size());
    tStream.m_eMode = lcStream::E_IO_MODE_READ;
    lcIni* pIni = g_pIniManager->Load(tStream);
    // A fatal gtest assertion cannot stand in a function that returns a value. A failed load is
    // recorded here and the null pointer goes back to the caller.
    EXPECT_NE(pIni, nullptr) << pName;
    if (pIni != nullptr)
    {
        pIni->FindSection(pIni->GetSection(0)->GetName());
    }
    return pIni;
}
} // namespace

TEST(sCreationOrders, OrdersBuiltFromSampleDescriptors)
{
    cTestCoreServices tServices;
    std::vector<uint8_t> aStorage;
    lgMatrix mPlacement;
    mPlacement.SetPosition(P3d(0, 20, 0));

    sPhysicObjectDatas sBarrel;
    // Keys missing from the descriptor are as important here as those present: the image below
    // expects the loader's default for each field marked absent.
    cIniLoader::ReadPhysicObject(SampleDescriptor("Barrel.ini"), sBarrel);
    lcStringFixed<126> sName;
    sName.AssignText("Barrel.ini");
    auto* pPrimitive = Zeroed<sOrderPrimitiveCreate>(aStorage);
    pPrimitive->Init(30, sName, mPlacement, sBarrel);
    cBytes e(399);
    e.Header(15);
    e.U32(8, 30);
    e.Str(12, "Barrel.ini");
    e.Str(140, "geometry/Barrel.ldo");
    e.Identity(268, 0, 20, 0);
    e.U8(336, 1);
    e.I32(341, 4);                // CYLINDER
    e.F32(345, 1);                // PrimitiveScale absent
    e.F32(365, 8);                // Mass
    e.F32(369, 0.3f);             // Bounce
    e.F32(373, -k_LARGEST_FLOAT); // VerticalBounce absent
    e.F32(377, 1);                // Friction absent
    e.I32(385, 9);                // Owner absent: "max"
    e.U8(390, 1);                 // EnablePhysicAtStart
    e.I32(391, 1);                // ShadowMode absent
    EXPECT_BYTES(*pPrimitive, e);

    sLightDatas sLamp = {};
    cIniLoader::ReadLight(SampleDescriptor("Lamp.ini"), sLamp);
    sName.AssignText("Lamp.ini");
    auto* pLight = Zeroed<sOrderLightCreate>(aStorage);
    pLight->Init(31, mPlacement, sLamp.sLi, sName);
    cBytes f(464);
    f.Header(10);
    f.U32(8, 31);
    f.Vec(12, 0, 20, 0);
    f.Vec(24, 0, 0, 1);
    f.F32(40, 30);
    f.Vec(44, 1, 1, 1);
    f.U32(56, 0xffa0dcffu); // 255, 220, 160, 255 in memory order
    f.U32(60, 0xffa0dcffu); // SpecularColor absent: the colour
    f.I32(64, 2);
    f.I32(68, 1);
    f.Str(336, "Lamp.ini");
    EXPECT_BYTES(*pLight, f);

    sTrackPartDatas sRoad;
    sComDatas sCom;
    // The placement is given before loading and read back from sCom afterwards. The expected (0,
    // 20, 0) means the loader must leave a given position as it is.
    sCom.bPositionGiven = true;
    sCom.mPosition = mPlacement;
    cIniLoader::ReadTrackPart(SampleDescriptor("TrackStraight.ini"),
                              reinterpret_cast<cWorldAccess*>(&sRoad), 0, sCom, sRoad);
    sName.AssignText("TrackStraight.ini");
    auto* pTrack = Zeroed<sOrderTrackPartCreate>(aStorage);
    pTrack->Init(32, sName, sCom.mPosition, sRoad);
    cBytes g(477);
    g.Header(18);
    g.U32(8, 32);
    g.Str(12, "TrackStraight.ini");
    g.Str(140, "geometry/Track_Straight.ldo");
    g.Str(268, "geometry/Track_Straight_col.ldo");
    g.Identity(396, 0, 20, 0);
    g.I32(465, 2); // ShadowStyle 2: the day's sun aims the road's shadow
    g.U8(469, 1);
    g.F32(471, 0.9f);
    g.U8(476, 1);
    EXPECT_BYTES(*pTrack, g);
    // tServices lives from the top of the test, so this covers the three loads and the three Init
    // calls: none of them may raise a report.
    EXPECT_EQ(tServices.GetReports().size(), 0u) << tServices.DescribeReports();
}

// The challenge loaders' orders: a checkpoint (19), a validation box (20) with its short names
// and creation origin, and the preload of a mesh (48).
TEST(sCreationOrders, ChallengeObjectOrdersFollowTheirWireTables)
{
    cTestCoreServices tServices;
    lgMatrix mPlacement;
    mPlacement.SetPosition(P3d(7, 8, 9));
    auto Fixed = [](const char* pText)
    {
        lcStringFixed<126> s;
        s.AssignText(pText);
        return s;
    };
    std::vector<uint8_t> aStorage;
    auto* pCheckpoint = Zeroed<sOrderCheckpointCreate>(aStorage);
    // The arguments reach the wire in the order of this call. The two false flags, at 494 and 639,
    // and the final 0 at 641 need no line in the image because cBytes starts out as zeros.
    pCheckpoint->Init(12, Fixed("CP1"), Fixed("cp.ldo"), Fixed("cpcol.ldo"), mPlacement,
                      P3d(-1, 0, -2), P3d(1, 3, 2), true, 2, true, false, Fixed("ding.wav"),
                      P3d(0, 4, 0), 0.5f, false, true, 0);
    cBytes e19(645);
    e19.Header(19);
    e19.U32(8, 12);
    e19.Str(12, "CP1");
    e19.Str(140, "cp.ldo");
    e19.Str(268, "cpcol.ldo");
    e19.Identity(396, 7, 8, 9);
    e19.Vec(464, -1, 0, -2);
    e19.Vec(476, 1, 3, 2);
    e19.U8(488, 1);
    e19.U32(489, 2);
    e19.U8(493, 1);
    e19.Str(495, "ding.wav");
    e19.Vec(623, 0, 4, 0);
    e19.F32(635, 0.5f);
    e19.U8(640, 1);
    EXPECT_BYTES(*pCheckpoint, e19);

    lcStringFixed<126> asFiles[8];
    asFiles[0] = Fixed("goal0.ldo");
    asFiles[7] = Fixed("goal7.ldo");
    const std::string sLong(70, 'x'); // cut to the 58 characters of the short form, traced
    std::vector<uint8_t> aBox;
    auto* pBox = Zeroed<sOrderValidationBoxCreate>(aBox);
    pBox->Init(13, Fixed(sLong.c_str()), Fixed("Goal.ini"), asFiles, mPlacement, P3d(-1, -1, -1),
               P3d(1, 1, 1), false, true, 1, Fixed("goal.wav"), P3d(0, 1, 0), 3, 5);
    cBytes e20(790);
    e20.Header(20);
    e20.U32(8, 13);
    // A short name takes 60 bytes: 2 for the length and 58 for the text with its terminator. Of
    // the 70 characters 57 remain, the length word says 57, and the next name starts at 72.
    e20.Str(12, sLong.substr(0, 57).c_str());
    e20.Str(72, "Goal.ini");
    e20.Str(132, "goal0.ldo");
    // Eight short names start at 132, so index 7 is at 132 + 420 = 552 and ends at 612, where the
    // matrix begins. The six names left unset between them must be empty.
    e20.Str(132 + 7 * 60, "goal7.ldo");
    e20.Identity(612, 7, 8, 9);
    e20.Vec(680, -1, -1, -1);
    e20.Vec(692, 1, 1, 1);
    e20.U8(705, 1);
    e20.U32(706, 1);
    e20.Str(710, "goal.wav");
    e20.Vec(770, 0, 1, 0);
    e20.U32(782, 3);
    e20.U32(786, 5);
    EXPECT_BYTES(*pBox, e20);
    // Cutting the name is not silent: it has to leave a report on the trace channel.
    EXPECT_TRUE(tServices.HasReport(E_ERRORCHANNEL_TRACE, "Size too long"))
        << tServices.DescribeReports();

    std::vector<uint8_t> aPreload;
    auto* pPreload = Zeroed<sOrderPreload>(aPreload);
    pPreload->Init(21, Fixed("team3.ldo"), true);
    cBytes e48(137);
    // The 21 goes into the resident bits of the header and not to offset 8, where the mesh name
    // starts. The name takes 128 bytes, so the flag at 136 is the last byte of the order.
    e48.Header(48, 21);
    e48.Str(8, "team3.ldo");
    e48.U8(136, 1);
    EXPECT_BYTES(*pPreload, e48);
}
