/*
 * Does the small fixed-size algebra of the dynamics: matrix products, normalising, conversions
 * between rotation forms, and the factoring and inverting of symmetric matrices. Matrices are rows
 * of four floats, the last being padding, and quaternions put the scalar first. Axis and angle
 * become a quaternion and then a matrix; the mass check and the inverse both rest on one in-place
 * Cholesky factorisation. No state is kept between calls, but which outputs may share storage with
 * inputs differs by function.
 */
#include "odemath.h"

#include <cmath>
#include <cstdint>

namespace
{
// The stride is 4, so at(A, 1, 2) is A[6].
inline dReal& at(dReal* A, int i, int j)
{
    return A[i * 4 + j];
}
inline dReal at(const dReal* A, int i, int j)
{
    return A[i * 4 + j];
}

// A row of a 3x4 matrix as four floats. Each lane of a product of rows is computed as the
// scalar sums are, left to right without contraction, so every float is the scalar one.
typedef dReal v4 __attribute__((vector_size(16)));
typedef int32_t v4i __attribute__((vector_size(16)));

v4 loadRow(const dReal* A, int i)
{
    v4 r;
    __builtin_memcpy(&r, A + i * 4, sizeof(r));
    return r;
}

// The padding lane is written 0 whatever the padding of the inputs held.
void storeRow(dReal* A, int i, v4 v)
{
    // Masking bits clears the lane even if it holds NaN, which multiplying by 0 would not.
    const v4i keep = {-1, -1, -1, 0};
    v = reinterpret_cast<v4>(reinterpret_cast<v4i>(v) & keep);
    __builtin_memcpy(A + i * 4, &v, sizeof(v));
}

v4 splat(dReal x)
{
    return v4{x, x, x, x};
}

// Row i of A = B C where c0..c2 are the rows of C (or of its transpose).
v4 productRow(const dReal* B, int i, v4 c0, v4 c1, v4 c2)
{
    return (splat(at(B, i, 0)) * c0 + splat(at(B, i, 1)) * c1) + splat(at(B, i, 2)) * c2;
}

// A = B C from the rows c0..c2 of C (or of its transpose); every row of B is read before A is
// written.
void storeProduct(dReal* A, const dReal* B, v4 c0, v4 c1, v4 c2)
{
    const v4 a0 = productRow(B, 0, c0, c1, c2);
    const v4 a1 = productRow(B, 1, c0, c1, c2);
    const v4 a2 = productRow(B, 2, c0, c1, c2);
    storeRow(A, 0, a0);
    storeRow(A, 1, a1);
    storeRow(A, 2, a2);
}
} // namespace

// A may be B or C: the rows of C are loaded first, and storeProduct is done with B before it
// stores.
void dMultiply0_333(dReal* A, const dReal* B, const dReal* C)
{
    const v4 c0 = loadRow(C, 0);
    const v4 c1 = loadRow(C, 1);
    const v4 c2 = loadRow(C, 2);
    storeProduct(A, B, c0, c1, c2);
}

// A = transpose(B) C. Elements are stored as they are found, so A must overlap neither input: A(0,
// 0) would replace B(0, 0) before A(0, 1) reads it.
void dMultiply1_333(dReal* A, const dReal* B, const dReal* C)
{
    for (int i = 0; i < 3; i++)
    {
        for (int j = 0; j < 3; j++)
            at(A, i, j) =
                at(B, 0, i) * at(C, 0, j) + at(B, 1, i) * at(C, 1, j) + at(B, 2, i) * at(C, 2, j);
        at(A, i, 3) = 0;
    }
}

void dMultiply2_333(dReal* A, const dReal* B, const dReal* C)
{
    // The columns of C: lane j of B's row times column k is B(i, k) C(j, k).
    const v4 r0 = loadRow(C, 0);
    const v4 r1 = loadRow(C, 1);
    const v4 r2 = loadRow(C, 2);
    const v4 t01 = __builtin_shufflevector(r0, r1, 0, 4, 1, 5); // C00 C10 C01 C11
    const v4 t23 = __builtin_shufflevector(r0, r1, 2, 6, 3, 7); // C02 C12 C03 C13
    // Index 4 is C20, repeated to fill the padding lane that storeRow later clears.
    const v4 c0 = __builtin_shufflevector(t01, r2, 0, 1, 4, 4);
    const v4 c1 = __builtin_shufflevector(t01, r2, 2, 3, 5, 5);
    const v4 c2 = __builtin_shufflevector(t23, r2, 0, 1, 6, 6);
    storeProduct(A, B, c0, c1, c2);
}

// Scales a to unit length, with a zero vector becoming (1, 0, 0). For (0, 3, -4), k is 2, the
// others become 0 and 0.75, and l = 0.8 gives (0, 0.6, -0.8).
void dNormalise3(dReal* a)
{
    dReal a0 = dFabs(a[0]);
    dReal a1 = dFabs(a[1]);
    dReal a2 = dFabs(a[2]);
    int k = 0;
    if (a1 > a0)
        k = (a2 > a1) ? 2 : 1;
    else if (a2 > a0)
        k = 2;
    if (k == 0 && a0 <= 0)
    {
        a[0] = 1;
        a[1] = 0;
        a[2] = 0;
        return;
    }
    // Dividing by the largest component first keeps the squares in range.
    int i1 = (k + 1) % 3;
    int i2 = (k + 2) % 3;
    dReal ak = dFabs(a[k]);
    a[i1] /= ak;
    a[i2] /= ak;
    dReal l = dRecip(dSqrt(a[i1] * a[i1] + a[i2] * a[i2] + 1));
    a[i1] *= l;
    a[i2] *= l;
    a[k] = (a[k] < 0) ? -l : l;
}

// A zero quaternion becomes the identity. The squares are summed unscaled, so components tiny
// enough to underflow end there too.
void dNormalise4(dReal* q)
{
    dReal l = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    if (l > 0)
    {
        l = dRecip(dSqrt(l));
        q[0] *= l;
        q[1] *= l;
        q[2] *= l;
        q[3] *= l;
    }
    else
    {
        q[0] = 1;
        q[1] = 0;
        q[2] = 0;
        q[3] = 0;
    }
}

// Completes a unit n to an orthonormal frame with q = n x p; (0, 0, 1) gives p = (0, -1, 0) and q
// = (1, 0, 0). Neither output may overlap n, which is still read after p is written.
void dPlaneSpace(const dReal* n, dReal* p, dReal* q)
{
    // The limit is the square root of one half; on either side a stays at about one half or more
    // for a unit n, so k cannot blow up.
    if (dFabs(n[2]) > 0.70710677f)
    {
        dReal a = n[1] * n[1] + n[2] * n[2];
        dReal k = dRecip(dSqrt(a));
        p[0] = 0;
        p[1] = -n[2] * k;
        p[2] = n[1] * k;
        q[0] = a * k;
        q[1] = -n[0] * p[2];
        q[2] = n[0] * p[1];
    }
    else
    {
        dReal a = n[0] * n[0] + n[1] * n[1];
        dReal k = dRecip(dSqrt(a));
        p[0] = -n[1] * k;
        p[1] = n[0] * k;
        p[2] = 0;
        q[0] = -n[2] * p[1];
        q[1] = n[2] * p[0];
        q[2] = a * k;
    }
}

void dRSetIdentity(dMatrix3 R)
{
    for (int i = 0; i < 12; i++)
        R[i] = 0;
    R[0] = 1;
    R[5] = 1;
    R[10] = 1;
}

// The columns of R become a, the part of b perpendicular to a, and their cross product, the first
// two normalised. If a is zero or nothing of b remains, R keeps its old contents and the caller is
// not told. The padding is not written.
void dRFrom2Axes(dMatrix3 R, dReal ax, dReal ay, dReal az, dReal bx, dReal by, dReal bz)
{
    dReal l = dSqrt(ax * ax + ay * ay + az * az);
    if (l <= 0)
        return;
    l = dRecip(l);
    ax *= l;
    ay *= l;
    az *= l;
    dReal k = ax * bx + ay * by + az * bz;
    bx -= k * ax;
    by -= k * ay;
    bz -= k * az;
    l = dSqrt(bx * bx + by * by + bz * bz);
    if (l <= 0)
        return;
    l = dRecip(l);
    bx *= l;
    by *= l;
    bz *= l;
    at(R, 0, 0) = ax;
    at(R, 1, 0) = ay;
    at(R, 2, 0) = az;
    at(R, 0, 1) = bx;
    at(R, 1, 1) = by;
    at(R, 2, 1) = bz;
    at(R, 0, 2) = ay * bz - by * az;
    at(R, 1, 2) = az * bx - bz * ax;
    at(R, 2, 2) = ax * by - bx * ay;
}

void dQSetIdentity(dQuaternion q)
{
    q[0] = 1;
    q[1] = 0;
    q[2] = 0;
    q[3] = 0;
}

// The angle is in radians and the axis may have any length but zero, which gives the identity.
// Axis (0, 0, 2) with a half turn gives l = 0.5 and q close to (0, 0, 0, 1).
void dQFromAxisAndAngle(dQuaternion q, dReal ax, dReal ay, dReal az, dReal angle)
{
    dReal l = ax * ax + ay * ay + az * az;
    if (l <= 0)
    {
        dQSetIdentity(q);
        return;
    }
    angle *= 0.5f;
    q[0] = dCos(angle);
    l = dSin(angle) * dRecip(dSqrt(l));
    q[1] = ax * l;
    q[2] = ay * l;
    q[3] = az * l;
}

void dRFromAxisAndAngle(dMatrix3 R, dReal ax, dReal ay, dReal az, dReal angle)
{
    dQuaternion q;
    dQFromAxisAndAngle(q, ax, ay, az, angle);
    dQtoR(q, R);
}

void dRtoQ(const dMatrix3 R, dQuaternion q)
{
    dReal tr = at(R, 0, 0) + at(R, 1, 1) + at(R, 2, 2);
    if (tr >= 0)
    {
        dReal s = dSqrt(tr + 1);
        q[0] = 0.5f * s;
        s = 0.5f * dRecip(s);
        q[1] = (at(R, 2, 1) - at(R, 1, 2)) * s;
        q[2] = (at(R, 0, 2) - at(R, 2, 0)) * s;
        q[3] = (at(R, 1, 0) - at(R, 0, 1)) * s;
        return;
    }
    int c;
    // With a negative trace q[0] is below one half, so the largest diagonal entry picks a larger
    // component to divide by. A half turn about x has diagonal 1, -1, -1: c = 0, s = 2 and q = (0,
    // 1, 0, 0).
    if (at(R, 1, 1) > at(R, 0, 0))
        c = (at(R, 2, 2) > at(R, 1, 1)) ? 2 : 1;
    else
        c = (at(R, 2, 2) > at(R, 0, 0)) ? 2 : 0;
    dReal s;
    switch (c)
    {
    case 0:
        s = dSqrt(at(R, 0, 0) - (at(R, 1, 1) + at(R, 2, 2)) + 1);
        q[1] = 0.5f * s;
        s = 0.5f * dRecip(s);
        q[2] = (at(R, 0, 1) + at(R, 1, 0)) * s;
        q[3] = (at(R, 2, 0) + at(R, 0, 2)) * s;
        q[0] = (at(R, 2, 1) - at(R, 1, 2)) * s;
        break;
    case 1:
        s = dSqrt(at(R, 1, 1) - (at(R, 2, 2) + at(R, 0, 0)) + 1);
        q[2] = 0.5f * s;
        s = 0.5f * dRecip(s);
        q[3] = (at(R, 1, 2) + at(R, 2, 1)) * s;
        q[1] = (at(R, 0, 1) + at(R, 1, 0)) * s;
        q[0] = (at(R, 0, 2) - at(R, 2, 0)) * s;
        break;
    default:
        s = dSqrt(at(R, 2, 2) - (at(R, 0, 0) + at(R, 1, 1)) + 1);
        q[3] = 0.5f * s;
        s = 0.5f * dRecip(s);
        q[1] = (at(R, 2, 0) + at(R, 0, 2)) * s;
        q[2] = (at(R, 1, 2) + at(R, 2, 1)) * s;
        q[0] = (at(R, 1, 0) - at(R, 0, 1)) * s;
        break;
    }
}

// q must be unit length; it is not normalised here, and otherwise R would not be a rotation.
void dQtoR(const dQuaternion q, dMatrix3 R)
{
    dReal qq1 = 2 * q[1] * q[1];
    dReal qq2 = 2 * q[2] * q[2];
    dReal qq3 = 2 * q[3] * q[3];
    at(R, 0, 0) = 1 - qq2 - qq3;
    at(R, 0, 1) = 2 * (q[1] * q[2] - q[0] * q[3]);
    at(R, 0, 2) = 2 * (q[1] * q[3] + q[0] * q[2]);
    at(R, 0, 3) = 0;
    at(R, 1, 0) = 2 * (q[1] * q[2] + q[0] * q[3]);
    at(R, 1, 1) = 1 - qq1 - qq3;
    at(R, 1, 2) = 2 * (q[2] * q[3] - q[0] * q[1]);
    at(R, 1, 3) = 0;
    at(R, 2, 0) = 2 * (q[1] * q[3] - q[0] * q[2]);
    at(R, 2, 1) = 2 * (q[2] * q[3] + q[0] * q[1]);
    at(R, 2, 2) = 1 - qq1 - qq2;
    at(R, 2, 3) = 0;
}

// The product turns by qc first, then qb. qa must be neither input, as qa[0] is written before
// they are last read.
void dQMultiply0(dQuaternion qa, const dQuaternion qb, const dQuaternion qc)
{
    qa[0] = qb[0] * qc[0] - qb[1] * qc[1] - qb[2] * qc[2] - qb[3] * qc[3];
    qa[1] = qb[0] * qc[1] + qb[1] * qc[0] + qb[2] * qc[3] - qb[3] * qc[2];
    qa[2] = qb[0] * qc[2] + qb[2] * qc[0] + qb[3] * qc[1] - qb[1] * qc[3];
    qa[3] = qb[0] * qc[3] + qb[3] * qc[0] + qb[1] * qc[2] - qb[2] * qc[1];
}

// Conjugates qb, the inverse for a unit quaternion. That copy lets qa be qb, but not qc.
void dQMultiply1(dQuaternion qa, const dQuaternion qb, const dQuaternion qc)
{
    const dQuaternion cb = {qb[0], -qb[1], -qb[2], -qb[3]};
    dQMultiply0(qa, cb, qc);
}

// Here qc is the conjugated copy, so qa may be qc but not qb.
void dQMultiply2(dQuaternion qa, const dQuaternion qb, const dQuaternion qc)
{
    const dQuaternion cc = {qc[0], -qc[1], -qc[2], -qc[3]};
    dQMultiply0(qa, qb, cc);
}

void dQMultiply3(dQuaternion qa, const dQuaternion qb, const dQuaternion qc)
{
    const dQuaternion cb = {qb[0], -qb[1], -qb[2], -qb[3]};
    const dQuaternion cc = {qc[0], -qc[1], -qc[2], -qc[3]};
    dQMultiply0(qa, cb, cc);
}

// Rate of change of q for a world-frame w: half the product of (0, w) and q. The identity with w =
// (0, 0, 2) gives (0, 0, 0, 1).
void dWtoDQ(const dVector3 w, const dQuaternion q, dVector4 dq)
{
    dq[0] = 0.5f * (-w[0] * q[1] - w[1] * q[2] - w[2] * q[3]);
    dq[1] = 0.5f * (w[0] * q[0] + w[1] * q[3] - w[2] * q[2]);
    dq[2] = 0.5f * (-w[0] * q[3] + w[1] * q[0] + w[2] * q[1]);
    dq[3] = 0.5f * (w[0] * q[2] - w[1] * q[1] + w[2] * q[0]);
}

// Replaces the lower triangle of A by L, where A = L transpose(L); entries above the diagonal are
// neither read nor changed. Rows 4 2 0, 2 5 0, 0 0 9 give L rows 2, 1 2, 0 0 3. On a return of 0,
// A may be partly overwritten.
int dFactorCholesky(dReal* A)
{
    dReal recip[3];
    for (int i = 0; i < 3; i++)
    {
        for (int j = 0; j < i; j++)
        {
            dReal sum = at(A, i, j);
            for (int k = 0; k < j; k++)
                sum -= at(A, i, k) * at(A, j, k);
            at(A, i, j) = sum * recip[j];
        }
        dReal sum = at(A, i, i);
        for (int k = 0; k < i; k++)
            sum -= at(A, i, k) * at(A, i, k);
        // Written as a negation so that NaN is rejected too.
        if (!(sum > 0))
            return 0;
        at(A, i, i) = dSqrt(sum);
        recip[i] = dRecip(at(A, i, i));
    }
    return 1;
}

// Solves L y = b downwards, then transpose(L) x = y upwards, leaving x in b. The leftovers above
// the diagonal of L are not read.
void dSolveCholesky(const dReal* L, dReal* b)
{
    dReal y[3];
    for (int i = 0; i < 3; i++)
    {
        dReal sum = b[i];
        for (int k = 0; k < i; k++)
            sum -= at(L, i, k) * y[k];
        y[i] = sum / at(L, i, i);
    }
    for (int i = 2; i >= 0; i--)
    {
        dReal sum = y[i];
        for (int k = i + 1; k < 3; k++)
            sum -= at(L, k, i) * b[k];
        b[i] = sum / at(L, i, i);
    }
}

// Solves for one unit vector per column of the inverse. Ainv may be A, and stays untouched when 0
// is returned.
int dInvertPDMatrix(const dReal* A, dReal* Ainv)
{
    dMatrix3 L;
    for (int i = 0; i < 12; i++)
        L[i] = A[i];
    if (!dFactorCholesky(L))
        return 0;
    for (int i = 0; i < 12; i++)
        Ainv[i] = 0;
    for (int i = 0; i < 3; i++)
    {
        dReal x[3] = {0, 0, 0};
        x[i] = 1;
        dSolveCholesky(L, x);
        for (int j = 0; j < 3; j++)
            at(Ainv, j, i) = x[j];
    }
    return 1;
}

// Symmetry is assumed, not tested: the lower triangle alone decides.
int dIsPositiveDefinite(const dReal* A)
{
    dMatrix3 L;
    for (int i = 0; i < 12; i++)
        L[i] = A[i];
    return dFactorCholesky(L);
}

int dMassCheck(const dMass* m)
{
    if (!(m->mass > 0))
        return 0;
    if (!dIsPositiveDefinite(m->I))
        return 0;
    // Inertia about the centre of mass: I + mass * C C, C the cross-product matrix of c.
    const dReal* c = m->c;
    // C C has -|c|^2 in its trace terms, so adding it removes the parallel-axis share: mass 2 at c
    // = (1, 0, 0) lowers the y and z moments by 2.
    dMatrix3 C = {0, -c[2], c[1], 0, c[2], 0, -c[0], 0, -c[1], c[0], 0, 0};
    dMatrix3 CC;
    dMultiply0_333(CC, C, C);
    dMatrix3 I2;
    for (int i = 0; i < 12; i++)
        I2[i] = m->I[i] + m->mass * CC[i];
    return dIsPositiveDefinite(I2);
}

// The result fails dMassCheck until a positive mass and inertia are filled in.
void dMassSetZero(dMass* m)
{
    m->mass = 0;
    dSetZero(m->c, 4);
    dSetZero(m->I, 12);
}
