/*
 * Checks the vector, quaternion and matrix routines against hand-worked values, against each other
 * and against sums written out in full. Matrices are three rows of four floats with the fourth as
 * padding, so several tests fill outputs with marker values to see which floats a routine writes.
 * The random inputs come from fixed seeds, so a failing run can be repeated exactly.
 */
#include "odemath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
// Advances the caller's seed, so successive calls continue one sequence. Sixteen middle bits are
// scaled to the range from -1 to just under 1: 0 gives -1 and 32768 gives 0. The low eight bits
// are dropped because they repeat quickly in such a generator, whose unsigned overflow simply
// wraps.
void randomQuaternion(uint32_t& seed, dQuaternion q)
{
    for (int i = 0; i < 4; i++)
    {
        seed = seed * 1664525u + 1013904223u;
        q[i] = static_cast<dReal>((seed >> 8) & 0xFFFF) / 32768.0f - 1.0f;
    }
    dNormalise4(q);
}

// Skips the padding float of each row, so matrices that differ only there count as equal.
void expectMatrixNear(const dReal* A, const dReal* B, dReal tol)
{
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            EXPECT_NEAR(A[i * 4 + j], B[i * 4 + j], tol) << "element " << i << "," << j;
}
} // namespace

TEST(odemath, Normalise3PicksTheLargestComponentAndHandlesZero)
{
    struct sCase
    {
        const char* m_pName;
        dReal in[3];
        dReal out[3];
    };
    // The tiny case shows why scaling by the largest component comes first: 1e-30 squared
    // underflows to 0 in a float, while (1, 0, 1) after scaling has the usable length of root 2.
    const sCase cases[] = {
        {"zero becomes x", {0, 0, 0}, {1, 0, 0}},
        {"negative y", {0, -3, 0}, {0, -1, 0}},
        {"tie goes to x", {2, 2, 1}, {2.0f / 3, 2.0f / 3, 1.0f / 3}},
        {"largest z",
         {1, -2, 4},
         {1 / std::sqrt(21.0f), -2 / std::sqrt(21.0f), 4 / std::sqrt(21.0f)}},
        {"tiny values", {1e-30f, 0, 1e-30f}, {0.70710678f, 0, 0.70710678f}},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        dVector3 v = {c.in[0], c.in[1], c.in[2], 7};
        dNormalise3(v);
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(v[i], c.out[i], 1e-6f);
        EXPECT_EQ(v[3], 7) << "fourth float untouched";
    }
}

TEST(odemath, QuaternionAndMatrixConversionsAgree)
{
    dMatrix3 I;
    dRSetIdentity(I);
    dQuaternion q;
    dRtoQ(I, q);
    EXPECT_EQ(q[0], 1);
    EXPECT_EQ(q[1], 0);

    // 180 degrees about x: negative trace, case 0.
    const dMatrix3 flipX = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0};
    dRtoQ(flipX, q);
    EXPECT_NEAR(q[0], 0, 1e-7f);
    EXPECT_NEAR(q[1], 1, 1e-7f);
    EXPECT_NEAR(q[2], 0, 1e-7f);
    EXPECT_NEAR(q[3], 0, 1e-7f);

    // Round trips and the product rule over many rotations: R(a * b) = R(a) R(b).
    uint32_t seed = 12345;
    for (int n = 0; n < 200; n++)
    {
        dQuaternion a;
        dQuaternion b;
        randomQuaternion(seed, a);
        randomQuaternion(seed, b);
        dMatrix3 Ra;
        dMatrix3 Rb;
        dQtoR(a, Ra);
        dQtoR(b, Rb);
        dQuaternion back;
        // The round trip is compared as matrices, not quaternions, because q and -q give the same
        // matrix and the conversion may return either.
        dRtoQ(Ra, back);
        dMatrix3 Rback;
        dQtoR(back, Rback);
        expectMatrixNear(Ra, Rback, 2e-6f);

        dQuaternion ab;
        dQMultiply0(ab, a, b);
        dMatrix3 Rab;
        dQtoR(ab, Rab);
        dMatrix3 RaRb;
        dMultiply0_333(RaRb, Ra, Rb);
        expectMatrixNear(Rab, RaRb, 2e-6f);

        // conj(a) * b is R(a)^T R(b).
        dQMultiply1(ab, a, b);
        dQtoR(ab, Rab);
        dMultiply1_333(RaRb, Ra, Rb);
        expectMatrixNear(Rab, RaRb, 2e-6f);
    }
}

TEST(odemath, RFrom2AxesLeavesTheMatrixForDegenerateAxes)
{
    dMatrix3 R;
    for (int i = 0; i < 12; i++)
        R[i] = 9;
    // The three calls pass parallel axes, opposite axes and a zero first axis. None defines a
    // frame, so the nines must all survive.
    dRFrom2Axes(R, 2, 0, 0, 5, 0, 0);
    dRFrom2Axes(R, 0, 0, 2, 0, 0, -3);
    dRFrom2Axes(R, 0, 0, 0, 0, 1, 0);
    for (int i = 0; i < 12; i++)
        EXPECT_EQ(R[i], 9);

    // The first axis normalises to z. Removing the z part of (1, 0, 1) leaves x for the second,
    // and z cross x gives y for the third. These become the columns of the result, and the padding
    // keeps its nines.
    dRFrom2Axes(R, 0, 0, 2, 1, 0, 1);
    const dMatrix3 expected = {0, 1, 0, 9, 0, 0, 1, 9, 1, 0, 0, 9};
    for (int i = 0; i < 12; i++)
        EXPECT_NEAR(R[i], expected[i], 1e-6f) << i;
}

TEST(odemath, InvertPDMatrixAndItsFailure)
{
    const dMatrix3 A = {2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0};
    dMatrix3 Ainv;
    ASSERT_EQ(dInvertPDMatrix(A, Ainv), 1);
    EXPECT_FLOAT_EQ(Ainv[0], 0.5f);
    EXPECT_FLOAT_EQ(Ainv[5], 0.25f);
    EXPECT_FLOAT_EQ(Ainv[10], 0.125f);
    EXPECT_EQ(Ainv[1], 0);

    // A full symmetric positive definite matrix: A * Ainv = identity.
    const dMatrix3 B = {4, 1, 2, 0, 1, 3, 0.5f, 0, 2, 0.5f, 5, 0};
    ASSERT_EQ(dInvertPDMatrix(B, Ainv), 1);
    dMatrix3 P;
    dMultiply0_333(P, B, Ainv);
    dMatrix3 I;
    dRSetIdentity(I);
    expectMatrixNear(P, I, 1e-6f);

    // The zero in the middle of the diagonal makes this matrix not positive definite, so the
    // inversion must report failure.
    const dMatrix3 singular = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0};
    for (int i = 0; i < 12; i++)
        Ainv[i] = 3;
    EXPECT_EQ(dInvertPDMatrix(singular, Ainv), 0);
    for (int i = 0; i < 12; i++)
        EXPECT_EQ(Ainv[i], 3) << "untouched on failure";
    EXPECT_EQ(dIsPositiveDefinite(singular), 0);
    EXPECT_EQ(dIsPositiveDefinite(B), 1);
}

TEST(odemath, MassCheck)
{
    struct sCase
    {
        const char* m_pName;
        dReal mass;
        dReal cx;
        dReal diag;
        int valid;
    };
    // The inertia must stay positive definite once moved to the centre of mass. With the centre at
    // 2, the y and z entries become 1 - 1 * 4 = -3 and the mass is rejected; at 0.5 they become 1
    // - 0.25 = 0.75 and it passes.
    const sCase cases[] = {
        {"unit", 1, 0, 1, 1},
        {"centre far off", 1, 2, 1, 0},
        {"zero mass", 0, 0, 1, 0},
        {"negative mass", -1, 0, 1, 0},
        {"NaN mass", NAN, 0, 1, 0},
        {"zero inertia", 1, 0, 0, 0},
        {"centre inside", 1, 0.5f, 1, 1},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        dMass m;
        dMassSetZero(&m);
        m.mass = c.mass;
        m.c[0] = c.cx;
        // Indices 0, 5 and 10 are the diagonal of a matrix with four floats per row.
        m.I[0] = c.diag;
        m.I[5] = c.diag;
        m.I[10] = c.diag;
        EXPECT_EQ(dMassCheck(&m), c.valid);
    }
}

TEST(odemath, PlaneSpaceIsOrthonormal)
{
    const dReal normals[][3] = {{0, 0, 1},       {0, 1, 0},         {1, 0, 0},
                                {0.6f, 0, 0.8f}, {0, -0.6f, -0.8f}, {0.57735f, 0.57735f, 0.57735f}};
    for (const auto& n0 : normals)
    {
        dVector3 n = {n0[0], n0[1], n0[2], 0};
        // The decimal inputs are only roughly of unit length, so they are normalised before the
        // tight tolerances below.
        dNormalise3(n);
        dReal p[3];
        dReal q[3];
        dPlaneSpace(n, p, q);
        EXPECT_NEAR(dDot(p, p), 1, 1e-6f);
        EXPECT_NEAR(dDot(q, q), 1, 1e-6f);
        EXPECT_NEAR(dDot(p, n), 0, 1e-6f);
        EXPECT_NEAR(dDot(q, n), 0, 1e-6f);
        // Fixes the handedness as well: p and q could be perpendicular unit vectors and still have
        // q pointing the wrong way.
        dReal nxp[3];
        dCross(nxp, n, p);
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(q[i], nxp[i], 1e-6f) << "q = n x p";
    }
}

// The 3x3 products give, bit for bit, the sums written out left to right (the physics' exact
// state tests rest on it), and a padding lane of 0 whatever the inputs' padding holds.
TEST(odemath, ProductsAreTheScalarSumsWithZeroPadding)
{
    const dReal nan = std::nanf("");
    uint32_t seed = 7;
    for (int round = 0; round < 200; round++)
    {
        dMatrix3 B;
        dMatrix3 C;
        for (int i = 0; i < 12; i++)
        {
            seed = seed * 1664525u + 1013904223u;
            B[i] = static_cast<dReal>(static_cast<int32_t>(seed)) * 1e-7f;
            seed = seed * 1664525u + 1013904223u;
            C[i] = static_cast<dReal>(static_cast<int32_t>(seed >> 3)) * 3e-9f;
        }
        for (int i = 0; i < 3; i++)
        {
            // A product that let the padding into its sums would turn NaN or huge here and fail
            // the comparison. This loop must follow the random fill, which also writes the
            // padding.
            B[i * 4 + 3] = nan;
            C[i * 4 + 3] = round % 2 ? nan : 1e30f;
        }
        dMatrix3 A0;
        dMatrix3 A2;
        // Starting from 5 proves that the zeros found in the padding later were really written.
        for (int i = 0; i < 12; i++)
            A0[i] = A2[i] = 5;
        dMultiply0_333(A0, B, C);
        dMultiply2_333(A2, B, C);
        for (int i = 0; i < 3; i++)
        {
            for (int j = 0; j < 3; j++)
            {
                const dReal* b = B + i * 4;
                // Row i of B times column j of C; p2 below uses row j of C instead, which is the
                // product with C transposed. The order of the additions matters, because float
                // sums round differently when regrouped.
                const dReal p0 = b[0] * C[j] + b[1] * C[4 + j] + b[2] * C[8 + j];
                const dReal p2 = b[0] * C[j * 4] + b[1] * C[j * 4 + 1] + b[2] * C[j * 4 + 2];
                // Comparing bytes is stricter than comparing values, since it also tells 0 from
                // -0.
                EXPECT_EQ(std::memcmp(&A0[i * 4 + j], &p0, sizeof(dReal)), 0) << i << "," << j;
                EXPECT_EQ(std::memcmp(&A2[i * 4 + j], &p2, sizeof(dReal)), 0) << i << "," << j;
            }
            EXPECT_EQ(A0[i * 4 + 3], 0);
            EXPECT_EQ(A2[i * 4 + 3], 0);
        }
    }
}
