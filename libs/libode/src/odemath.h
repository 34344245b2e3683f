#pragma once
// Vector, matrix, rotation and quaternion routines of the physics library, single precision on
// the layouts of common.h. Matrix element (i, j) of a dMatrix3 is float i * 4 + j.
#include "common.h"

#include <cmath>

#include "lcmaths.h"

// The same bits as lcMaths::fSqrt and lcMaths::fAbs (both correctly rounded), inline for the
// inner loops.
inline dReal dSqrt(dReal x)
{
    return std::sqrt(x);
}
inline dReal dFabs(dReal x)
{
    return std::fabs(x);
}
inline dReal dRecip(dReal x)
{
    return 1.0f / x;
}
// Trigonometry evaluated in double precision and narrowed, as the angle routines expect.
inline dReal dAtan2(dReal y, dReal x)
{
    return static_cast<dReal>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}
inline dReal dSin(dReal x)
{
    return static_cast<dReal>(std::sin(static_cast<double>(x)));
}
inline dReal dCos(dReal x)
{
    return static_cast<dReal>(std::cos(static_cast<double>(x)));
}

inline dReal dDot(const dReal* a, const dReal* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
inline dReal dLengthSquared(const dReal* a)
{
    return dDot(a, a);
}
inline dReal dLength(const dReal* a)
{
    return dSqrt(dDot(a, a));
}

// out = a x b; out must not alias a or b.
inline void dCross(dReal* out, const dReal* a, const dReal* b)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

inline void dSetZero(dReal* a, int n)
{
    for (int i = 0; i < n; i++)
        a[i] = 0;
}

inline void dCopyVector3(dReal* out, const dReal* a)
{
    out[0] = a[0];
    out[1] = a[1];
    out[2] = a[2];
}

// out = R v and out = R^T v on a dMatrix3; out must not alias v. Inline: the solver and the
// colliders run them per row and per contact.
inline void dMultiply0_331(dReal* out, const dReal* R, const dReal* v)
{
    for (int i = 0; i < 3; i++)
        out[i] = R[i * 4] * v[0] + R[i * 4 + 1] * v[1] + R[i * 4 + 2] * v[2];
}
inline void dMultiply1_331(dReal* out, const dReal* R, const dReal* v)
{
    for (int i = 0; i < 3; i++)
        out[i] = R[i] * v[0] + R[4 + i] * v[1] + R[8 + i] * v[2];
}
// 3x3 products in rows of four: A = B C, A = B^T C, A = B C^T. A must not alias B or C.
void dMultiply0_333(dReal* A, const dReal* B, const dReal* C);
void dMultiply1_333(dReal* A, const dReal* B, const dReal* C);
void dMultiply2_333(dReal* A, const dReal* B, const dReal* C);

void dNormalise3(dReal* a); // zero vector becomes (1, 0, 0); fourth float untouched
void dNormalise4(dReal* q); // zero quaternion becomes (1, 0, 0, 0)

// Two unit vectors p, q perpendicular to the unit vector n and to each other (q = n x p).
void dPlaneSpace(const dReal* n, dReal* p, dReal* q);

void dRSetIdentity(dMatrix3 R);
void dRFrom2Axes(dMatrix3 R, dReal ax, dReal ay, dReal az, dReal bx, dReal by, dReal bz);
void dRFromAxisAndAngle(dMatrix3 R, dReal ax, dReal ay, dReal az, dReal angle);
void dQSetIdentity(dQuaternion q);
void dQFromAxisAndAngle(dQuaternion q, dReal ax, dReal ay, dReal az, dReal angle);
void dRtoQ(const dMatrix3 R, dQuaternion q);
void dQtoR(const dQuaternion q, dMatrix3 R);

// Hamilton products: qa = qb * qc, conj(qb) * qc, qb * conj(qc), conj(qb) * conj(qc).
void dQMultiply0(dQuaternion qa, const dQuaternion qb, const dQuaternion qc);
void dQMultiply1(dQuaternion qa, const dQuaternion qb, const dQuaternion qc);
void dQMultiply2(dQuaternion qa, const dQuaternion qb, const dQuaternion qc);
void dQMultiply3(dQuaternion qa, const dQuaternion qb, const dQuaternion qc);
// Rate of change of q under angular velocity w (world frame).
void dWtoDQ(const dVector3 w, const dQuaternion q, dVector4 dq);

// 3x3 Cholesky in rows of four. dFactorCholesky and dInvertPDMatrix return 1 on success and 0
// when the matrix is not positive definite (dInvertPDMatrix then leaves Ainv untouched).
int dFactorCholesky(dReal* A);
void dSolveCholesky(const dReal* L, dReal* b);
int dInvertPDMatrix(const dReal* A, dReal* Ainv);
int dIsPositiveDefinite(const dReal* A);

// Mass parameters about the body's point of reference.
struct dMass
{
    dReal mass;
    dVector4 c; // centre of mass, body frame
    dMatrix3 I; // inertia tensor, body frame
};

int dMassCheck(const dMass* m); // 1 when valid
void dMassSetZero(dMass* m);
