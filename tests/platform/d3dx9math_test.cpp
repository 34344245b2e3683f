/*
 * Checks the D3DX matrix, quaternion, plane and half-float functions against results worked out by
 * hand. The matrix tests build a matrix, send points through Transform, which applies it and
 * divides by w, and compare with ExpectVector, while MatrixNear compares whole matrices. Vectors
 * are rows multiplied from the left, so translations sit in the last row and products read left to
 * right. Tests share no state, but within a test later checks often reuse matrices or quaternions
 * set earlier, so the order of statements matters.
 */
#include "d3dx9math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
const float k_fPi = 3.14159265358979f;

::testing::AssertionResult MatrixNear(const D3DXMATRIX& rA, const D3DXMATRIX& rB,
                                      float fTolerance = 1e-5f)
{
    // Stops at the first element, in row order, that differs by more than the tolerance, and names
    // it in the failure message.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::fabs(rA.m[r][c] - rB.m[r][c]) > fTolerance)
                return ::testing::AssertionFailure()
                       << "element " << r << "," << c << ": " << rA.m[r][c] << " vs " << rB.m[r][c];
    return ::testing::AssertionSuccess();
}

// The vector is taken as (x, y, z, 1) and the result is divided by its w, so the projection tests
// get coordinates after the perspective divide.
D3DXVECTOR3 Transform(const D3DXVECTOR3& v, const D3DXMATRIX& m)
{
    D3DXVECTOR3 r;
    D3DXVec3TransformCoord(&r, &v, &m);
    return r;
}

// Uses EXPECT, so one wrong component does not hide the others. Failures point at the lines in
// here, not at the caller.
void ExpectVector(const D3DXVECTOR3& v, float x, float y, float z, float fTolerance = 1e-5f)
{
    EXPECT_NEAR(v.x, x, fTolerance);
    EXPECT_NEAR(v.y, y, fTolerance);
    EXPECT_NEAR(v.z, z, fTolerance);
}
} // namespace

TEST(D3DXMath, MultiplyAppliesTheLeftMatrixFirst)
{
    D3DXMATRIX mT, mS, mTS, mST;
    D3DXMatrixTranslation(&mT, 1, 2, 3);
    D3DXMatrixScaling(&mS, 2, 2, 2);
    D3DXMatrixMultiply(&mTS, &mT, &mS);
    D3DXMatrixMultiply(&mST, &mS, &mT);
    // Translate then scale: the translation is scaled too. Row 3 holds it.
    EXPECT_TRUE(MatrixNear(mTS, D3DXMATRIX(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 2, 4, 6, 1)));
    // Scaling first leaves the later translation alone, so row 3 stays 1, 2, 3.
    EXPECT_TRUE(MatrixNear(mST, D3DXMATRIX(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1)));
    // (1,1,1) is moved to (2,3,4), then doubled to (4,6,8).
    ExpectVector(Transform(D3DXVECTOR3(1, 1, 1), mTS), 4, 6, 8);
    // The output may be one of the inputs.
    D3DXMatrixMultiply(&mT, &mT, &mS);
    EXPECT_TRUE(MatrixNear(mT, mTS));
    // Both sides are S*T*S, grouped differently. By now mT holds the product T*S, so mTS and mST
    // are used instead.
    EXPECT_TRUE(MatrixNear(mS * mTS, mST * mS));
}

TEST(D3DXMath, InverseUndoesAndSingularMatricesAreRefused)
{
    D3DXMATRIX mS, mT, mR, mM, mInverse, mProduct, mIdentity;
    D3DXMatrixScaling(&mS, 2, 4, 8);
    D3DXMatrixTranslation(&mT, 1, 2, 3);
    D3DXMatrixRotationY(&mR, 0.7f);
    mM = mS * mR * mT;
    float fDet = 0;
    ASSERT_NE(D3DXMatrixInverse(&mInverse, &fDet, &mM), nullptr);
    // Rotation and translation have determinant 1, which leaves 2 * 4 * 8 = 64 from the scale.
    EXPECT_NEAR(fDet, 64.0f, 1e-3f);
    D3DXMatrixIdentity(&mIdentity);
    EXPECT_TRUE(MatrixNear(mM * mInverse, mIdentity));
    // Hand-worked: the inverse of scale then translate is untranslate then unscale.
    D3DXMATRIX mST = mS * mT;
    // The determinant pointer is optional.
    ASSERT_NE(D3DXMatrixInverse(&mInverse, nullptr, &mST), nullptr);
    // Row 3 is the negated translation divided by the scale: -1/2, -2/4 and -3/8.
    EXPECT_TRUE(MatrixNear(mInverse, D3DXMATRIX(0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0,
                                                -0.5f, -0.5f, -0.375f, 1)));

    D3DXMATRIX mSingular;
    // A zero y scale flattens space, so the determinant is 0 and no inverse exists.
    D3DXMatrixScaling(&mSingular, 1, 0, 1);
    // A known value goes into the output first, so that a write by the refused call would show.
    mProduct = mIdentity;
    EXPECT_EQ(D3DXMatrixInverse(&mProduct, &fDet, &mSingular), nullptr);
    // fDet held about 64 before the call, so a 0 proves the determinant is reported even when the
    // inverse is refused.
    EXPECT_EQ(fDet, 0.0f);
    EXPECT_TRUE(MatrixNear(mProduct, mIdentity)); // untouched
}

TEST(D3DXMath, LookAtAndProjectionsMapDepthToZeroOne)
{
    D3DXVECTOR3 vUp(0, 1, 0), vAt(0, 0, 0);
    D3DXMATRIX mView;
    // Left-handed: the camera looks down +z.
    D3DXVECTOR3 vEyeLh(0, 0, -5);
    D3DXMatrixLookAtLH(&mView, &vEyeLh, &vAt, &vUp);
    // The eye is 5 units behind the origin, so the origin lands 5 ahead of it, at +z.
    ExpectVector(Transform(D3DXVECTOR3(0, 0, 0), mView), 0, 0, 5);
    ExpectVector(Transform(D3DXVECTOR3(1, 2, 0), mView), 1, 2, 5);
    // Right-handed: the camera looks down -z, x stays to the right.
    D3DXVECTOR3 vEyeRh(0, 0, 5);
    D3DXMatrixLookAtRH(&mView, &vEyeRh, &vAt, &vUp);
    ExpectVector(Transform(D3DXVECTOR3(1, 2, 0), mView), 1, 2, -5);
    // Looking along +x from the origin (RH): a point ahead is at negative z.
    D3DXVECTOR3 vEye0(0, 0, 0), vAhead(1, 0, 0);
    D3DXMatrixLookAtRH(&mView, &vEye0, &vAhead, &vUp);
    ExpectVector(Transform(D3DXVECTOR3(3, 0, 0), mView), 0, 0, -3);
    // With the view along +x and y up, a right-handed camera has world +z on its right, so (0,0,1)
    // becomes view x = 1.
    ExpectVector(Transform(D3DXVECTOR3(0, 0, 1), mView), 1, 0, 0);

    D3DXMATRIX mProjection;
    // Half of the 90 degree field of view is 45 degrees, so the y scale is cot 45 = 1 and the x
    // scale is 1 / aspect = 0.5. Depth uses 3 / (3 - 1) = 1.5 and -1 * 1.5 = -1.5.
    D3DXMatrixPerspectiveFovLH(&mProjection, k_fPi / 2, 2.0f, 1.0f, 3.0f);
    EXPECT_TRUE(MatrixNear(mProjection,
                           D3DXMATRIX(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.5f, 1, 0, 0, -1.5f, 0)));
    ExpectVector(Transform(D3DXVECTOR3(0, 0, 1), mProjection), 0, 0, 0);
    // A far corner: x = 6 * 0.5 = 3, y = 3, z = 3 * 1.5 - 1.5 = 3 and w = 3, which divides to
    // (1,1,1).
    ExpectVector(Transform(D3DXVECTOR3(6, 3, 3), mProjection), 1, 1, 1);
    D3DXMatrixPerspectiveFovRH(&mProjection, k_fPi / 2, 2.0f, 1.0f, 3.0f);
    EXPECT_TRUE(MatrixNear(mProjection,
                           D3DXMATRIX(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1.5f, -1, 0, 0, -1.5f, 0)));
    ExpectVector(Transform(D3DXVECTOR3(0, 0, -1), mProjection), 0, 0, 0);
    // Here w is -z, so a point in front of the camera, at negative z, still gets a positive w of
    // 3.
    ExpectVector(Transform(D3DXVECTOR3(6, 3, -3), mProjection), 1, 1, 1);
    D3DXMatrixOrthoRH(&mProjection, 64, 48, 1, 101);
    // Half of the 64 by 48 volume is 32 by 24, so this is the right bottom edge on the near plane.
    ExpectVector(Transform(D3DXVECTOR3(32, -24, -1), mProjection), 1, -1, 0);
    ExpectVector(Transform(D3DXVECTOR3(0, 0, -101), mProjection), 0, 0, 1);
    D3DXMatrixOrthoLH(&mProjection, 64, 48, 1, 101);
    // Orthographic depth is linear: (51 - 1) / (101 - 1) = 0.5.
    ExpectVector(Transform(D3DXVECTOR3(0, 0, 51), mProjection), 0, 0, 0.5f);
}

TEST(D3DXMath, RotationsTurnCounterClockwiseAboutTheirAxis)
{
    // Positive angles carry x to y, y to z and z to x. A third of a turn about (1,1,1) does the
    // same cycle in one step, and the axis of length 5 gives the right result only if it is
    // normalised first.
    struct sCase
    {
        const char* m_pName;
        D3DXVECTOR3 m_vAxis;
        float m_fAngle;
        D3DXVECTOR3 m_vIn, m_vOut;
    } aCases[] = {
        {"z quarter", {0, 0, 1}, k_fPi / 2, {1, 0, 0}, {0, 1, 0}},
        {"x quarter", {1, 0, 0}, k_fPi / 2, {0, 1, 0}, {0, 0, 1}},
        {"y quarter", {0, 1, 0}, k_fPi / 2, {0, 0, 1}, {1, 0, 0}},
        {"diagonal third", {1, 1, 1}, 2 * k_fPi / 3, {1, 0, 0}, {0, 1, 0}},
        {"unnormalised axis", {0, 0, 5}, k_fPi, {1, 2, 0}, {-1, -2, 0}},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        D3DXMATRIX m;
        D3DXMatrixRotationAxis(&m, &r.m_vAxis, r.m_fAngle);
        D3DXVECTOR3 v = Transform(r.m_vIn, m);
        ExpectVector(v, r.m_vOut.x, r.m_vOut.y, r.m_vOut.z);
    }
    D3DXMATRIX mAxis, mX, mY, mZ;
    D3DXVECTOR3 vX(1, 0, 0), vY(0, 1, 0), vZ(0, 0, 1);
    // At 0.3 radians both sine and cosine are far from 0 and 1, so a swapped sign or a transposed
    // matrix would show.
    D3DXMatrixRotationAxis(&mAxis, &vX, 0.3f);
    D3DXMatrixRotationX(&mX, 0.3f);
    EXPECT_TRUE(MatrixNear(mAxis, mX));
    D3DXMatrixRotationAxis(&mAxis, &vY, 0.3f);
    D3DXMatrixRotationY(&mY, 0.3f);
    EXPECT_TRUE(MatrixNear(mAxis, mY));
    D3DXMatrixRotationAxis(&mAxis, &vZ, 0.3f);
    D3DXMatrixRotationZ(&mZ, 0.3f);
    EXPECT_TRUE(MatrixNear(mAxis, mZ));
}

TEST(D3DXMath, QuaternionsConvertAndSlerpTheShortWay)
{
    D3DXMATRIX mZ;
    D3DXMatrixRotationZ(&mZ, k_fPi / 2);
    D3DXQUATERNION q;
    D3DXQuaternionRotationMatrix(&q, &mZ);
    // Sine and cosine of 45 degrees, half of the quarter turn, since a quaternion stores half
    // angles.
    const float s = std::sqrt(0.5f);
    // q and -q are the same rotation, so only the size of z is checked here. The product z * w
    // below does not depend on that sign.
    EXPECT_NEAR(std::fabs(q.z), s, 1e-5f);
    EXPECT_NEAR(q.x, 0, 1e-6f);
    EXPECT_NEAR(q.z * q.w, 0.5f, 1e-5f); // same sign: a positive quarter turn
    D3DXMATRIX mBack;
    D3DXMatrixRotationQuaternion(&mBack, &q);
    EXPECT_TRUE(MatrixNear(mBack, mZ));
    // Each branch of the conversion: half turns about x, y and z have a trace of -1.
    for (int iAxis = 0; iAxis < 3; ++iAxis)
    {
        D3DXMATRIX mHalf;
        if (iAxis == 0)
            D3DXMatrixRotationX(&mHalf, k_fPi);
        else if (iAxis == 1)
            D3DXMatrixRotationY(&mHalf, k_fPi);
        else
            D3DXMatrixRotationZ(&mHalf, k_fPi);
        // At a half turn w is 0, so a conversion that divides by w fails and one must start from
        // the largest diagonal element. The matrices are compared, not the quaternions, because
        // the sign of q is free.
        D3DXQuaternionRotationMatrix(&q, &mHalf);
        D3DXMatrixRotationQuaternion(&mBack, &q);
        EXPECT_TRUE(MatrixNear(mBack, mHalf, 1e-5f)) << "axis " << iAxis;
    }

    D3DXQUATERNION qIdentity(0, 0, 0, 1), qQuarter(0, 0, s, s), qHalfway;
    // Halfway to 90 degrees is 45, whose half angle is pi / 8.
    D3DXQuaternionSlerp(&qHalfway, &qIdentity, &qQuarter, 0.5f);
    EXPECT_NEAR(qHalfway.z, std::sin(k_fPi / 8), 1e-5f);
    EXPECT_NEAR(qHalfway.w, std::cos(k_fPi / 8), 1e-5f);
    // The same rotation given with the opposite sign takes the same short path.
    D3DXQUATERNION qNegated(0, 0, -s, -s), qOther;
    // The dot product with the identity is -s, below zero, so one end must be negated before
    // blending; otherwise the path goes the long way round.
    D3DXQuaternionSlerp(&qOther, &qIdentity, &qNegated, 0.5f);
    EXPECT_NEAR(qOther.z, qHalfway.z, 1e-5f);
    EXPECT_NEAR(qOther.w, qHalfway.w, 1e-5f);
    D3DXQuaternionSlerp(&qOther, &qIdentity, &qQuarter, 0.0f);
    EXPECT_NEAR(qOther.w, 1.0f, 1e-6f);
    D3DXQuaternionSlerp(&qOther, &qIdentity, &qQuarter, 1.0f);
    EXPECT_NEAR(qOther.z, s, 1e-6f);
}

TEST(D3DXMath, PlanesReflectAndTransform)
{
    D3DXPLANE sGround;
    D3DXVECTOR3 vPoint(0, 2, 0), vNormal(0, 3, 0);
    // The normal is kept at length 3, so d = -(3 * 2) = -6.
    D3DXPlaneFromPointNormal(&sGround, &vPoint, &vNormal);
    EXPECT_EQ(sGround.d, -6.0f);
    D3DXMATRIX mReflect;
    D3DXMatrixReflect(&mReflect, &sGround);
    // The mirror is the plane y = 2 and must be normalised first: y = 5 is 3 above it and lands 3
    // below, at -1.
    ExpectVector(Transform(D3DXVECTOR3(1, 5, 3), mReflect), 1, -1, 3);
    // A plane moves with the inverse-transpose of the point transform.
    D3DXMATRIX mMove, mInverse, mInverseTranspose;
    D3DXMatrixTranslation(&mMove, 0, 5, 0);
    D3DXMatrixInverse(&mInverse, nullptr, &mMove);
    D3DXMatrixTranspose(&mInverseTranspose, &mInverse);
    D3DXPLANE sUnit(0, 1, 0, -2), sMoved;
    // The plane y = 2 moves up by 5 to y = 7, which gives d = -7 with the normal unchanged.
    D3DXPlaneTransform(&sMoved, &sUnit, &mInverseTranspose);
    EXPECT_NEAR(sMoved.b, 1.0f, 1e-6f);
    EXPECT_NEAR(sMoved.d, -7.0f, 1e-6f);
}

TEST(D3DXMath, HalfFloatsRoundToNearestEvenAndKeepSpecials)
{
    const float fInf = std::numeric_limits<float>::infinity();
    // Each row pairs a float with its expected half bits: 1 sign bit, 5 exponent bits and 10
    // mantissa bits. In a tie the result with an even last bit wins, so 1 + 3 * 2^-11, midway
    // between 0x3C01 and 0x3C02, gives 0x3C02.
    struct sCase
    {
        float m_f;
        WORD m_uHalf;
    } aCases[] = {
        {0.0f, 0x0000},
        {-0.0f, 0x8000},
        {1.0f, 0x3C00},
        {-2.0f, 0xC000},
        {0.5f, 0x3800},
        {65504.0f, 0x7BFF}, // largest finite
        {65520.0f, 0x7C00}, // halfway past it rounds up to infinity
        {fInf, 0x7C00},
        {-fInf, 0xFC00},
        {std::ldexp(1.0f, -14), 0x0400},    // smallest normal
        {std::ldexp(1.0f, -24), 0x0001},    // smallest subnormal
        {std::ldexp(1023.0f, -24), 0x03FF}, // largest subnormal
        {std::ldexp(1.0f, -25), 0x0000},    // tie between 0 and 1 ulp: to even
        {std::ldexp(3.0f, -25), 0x0002},    // tie between 1 and 2 ulps: to even
        {std::ldexp(1.0f, -26), 0x0000},
        {1.0f + std::ldexp(1.0f, -11), 0x3C00}, // tie: to even
        {1.0f + std::ldexp(3.0f, -11), 0x3C02}, // tie: to even (up)
        {1.0f + std::ldexp(1.0f, -10), 0x3C01},
        {std::ldexp(1.0f, -30), 0x0000},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(testing::Message() << r.m_f);
        D3DXFLOAT16 h;
        D3DXFloat32To16Array(&h, &r.m_f, 1);
        EXPECT_EQ(h.value, r.m_uHalf);
        // Every half converts back exactly to the float it stands for.
        float fBack = 0;
        // The trip starts from the half, not from the input, because the input may have been
        // rounded: 65520 becomes infinity and then stays infinity.
        D3DXFloat16To32Array(&fBack, &h, 1);
        D3DXFLOAT16 h2;
        D3DXFloat32To16Array(&h2, &fBack, 1);
        EXPECT_EQ(h2.value, h.value);
    }
    float fBack = 0;
    D3DXFLOAT16 hMinusZero = {0x8000}, hSub = {0x0001}, hNan = {0x7E00};
    D3DXFloat16To32Array(&fBack, &hMinusZero, 1);
    // -0.0f == 0.0f is true, so the sign needs its own check.
    EXPECT_TRUE(fBack == 0.0f && std::signbit(fBack));
    D3DXFloat16To32Array(&fBack, &hSub, 1);
    EXPECT_EQ(fBack, std::ldexp(1.0f, -24));
    D3DXFloat16To32Array(&fBack, &hNan, 1);
    EXPECT_TRUE(std::isnan(fBack));
    float fNan = std::numeric_limits<float>::quiet_NaN();
    D3DXFLOAT16 h;
    D3DXFloat32To16Array(&h, &fNan, 1);
    // A NaN has all exponent bits set and a nonzero mantissa. The exact payload is left open.
    EXPECT_EQ(h.value & 0x7C00, 0x7C00);
    EXPECT_NE(h.value & 0x03FF, 0);
    // Every one of the 65536 halves survives the round trip (NaNs stay NaNs).
    for (uint32_t u = 0; u < 0x10000; ++u)
    {
        D3DXFLOAT16 hIn = {(WORD)u}, hOut;
        float f;
        D3DXFloat16To32Array(&f, &hIn, 1);
        D3DXFloat32To16Array(&hOut, &f, 1);
        if (std::isnan(f))
            ASSERT_TRUE((hOut.value & 0x7C00) == 0x7C00 && (hOut.value & 0x3FF) != 0) << u;
        else
            ASSERT_EQ(hOut.value, hIn.value) << u;
    }
}
