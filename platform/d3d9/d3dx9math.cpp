/*
 * Builds and applies the matrices, vectors, planes and quaternions of the D3DX maths API, and
 * packs floats into 16-bit halves and back. Matrices act on row vectors: the vector stands on the
 * left, translation sits in the fourth row, and in a product A * B the effect of A comes first.
 * Functions with a pOut return it so that calls can be nested, except that inverting a singular
 * matrix returns null. Nothing is kept between calls, and a vector, matrix, plane or quaternion
 * result is complete before it is stored, so input and output may be the same object.
 */
#include "d3dx9math.h"

#include <cmath>
#include <cstring>

// Elements come row by row, so the sixteen-value lists below read as four rows of four, with any
// translation in the 13th to 15th values.
D3DXMATRIX::D3DXMATRIX(float f11, float f12, float f13, float f14, float f21, float f22, float f23,
                       float f24, float f31, float f32, float f33, float f34, float f41, float f42,
                       float f43, float f44)
    : D3DMATRIX{{{f11, f12, f13, f14, f21, f22, f23, f24, f31, f32, f33, f34, f41, f42, f43, f44}}}
{
}

D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX& rOther) const
{
    D3DXMATRIX sOut;
    D3DXMatrixMultiply(&sOut, this, &rOther);
    return sOut;
}

// The left operand is also the output here, which works because D3DXMatrixMultiply sums into a
// local matrix first.
D3DXMATRIX& D3DXMATRIX::operator*=(const D3DXMATRIX& rOther)
{
    D3DXMatrixMultiply(this, this, &rOther);
    return *this;
}

// Exact comparison without a tolerance: 0 equals -0, and a matrix holding a NaN is not even equal
// to itself.
bool D3DXMATRIX::operator==(const D3DXMATRIX& rOther) const
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m[r][c] != rOther.m[r][c])
                return false;
    return true;
}

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* pOut)
{
    *pOut = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return pOut;
}

// Element (r, c) is row r of A times column c of B. With A a translation by 1 along x and B a
// scaling by 2, a point at x = 3 goes to (3 + 1) * 2 = 8; swapping A and B would give 3 * 2 + 1 =
// 7.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* pOut, const D3DXMATRIX* pA, const D3DXMATRIX* pB)
{
    // Writing straight to pOut would destroy elements still to be read when pOut is pA or pB.
    D3DXMATRIX sR;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            sR.m[r][c] = pA->m[r][0] * pB->m[0][c] + pA->m[r][1] * pB->m[1][c] +
                         pA->m[r][2] * pB->m[2][c] + pA->m[r][3] * pB->m[3][c];
    *pOut = sR;
    return pOut;
}

D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* pOut, const D3DXMATRIX* pM)
{
    // In place, m[0][1] would be overwritten before it is read for m[1][0], hence the local copy.
    D3DXMATRIX sR;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            sR.m[r][c] = pM->m[c][r];
    *pOut = sR;
    return pOut;
}

// Expands the determinant over pairs of rows: s0 to s5 come from rows 0 and 1, c0 to c5 from rows
// 2 and 3, and both the determinant and the inverse reuse them. For a diagonal of 2, 4, 5, 1, s0
// is 8 and c5 is 5, so the determinant is 40 and r.m[0][0] is 4 * 5 / 40 = 0.5.
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* pOut, float* pDeterminant, const D3DXMATRIX* pM)
{
    // Cofactors of the 2x2 minors of the lower and upper halves.
    const float(*a)[4] = pM->m;
    float s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1];
    float s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
    float s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3];
    float s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
    float s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3];
    float s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];
    float c5 = a[2][2] * a[3][3] - a[3][2] * a[2][3];
    float c4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
    float c3 = a[2][1] * a[3][2] - a[3][1] * a[2][2];
    float c2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
    float c1 = a[2][0] * a[3][2] - a[3][0] * a[2][2];
    float c0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];
    // Each s is paired with the c made from the other two columns, so their numbers add up to 5.
    float fDet = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // Stored before the singular test, so the caller gets the determinant even when there is no
    // inverse.
    if (pDeterminant != nullptr)
        *pDeterminant = fDet;
    // Only an exact zero, an infinity or a NaN is refused, and pOut is then left as it was. A tiny
    // determinant passes and gives very large elements.
    if (fDet == 0.0f || !std::isfinite(fDet))
        return nullptr;
    float k = 1.0f / fDet;
    D3DXMATRIX r;
    // The cofactors are laid out transposed: the first two columns of the result combine the upper
    // rows with the c values, the last two combine the lower rows with the s values.
    r.m[0][0] = (a[1][1] * c5 - a[1][2] * c4 + a[1][3] * c3) * k;
    r.m[0][1] = (-a[0][1] * c5 + a[0][2] * c4 - a[0][3] * c3) * k;
    r.m[0][2] = (a[3][1] * s5 - a[3][2] * s4 + a[3][3] * s3) * k;
    r.m[0][3] = (-a[2][1] * s5 + a[2][2] * s4 - a[2][3] * s3) * k;
    r.m[1][0] = (-a[1][0] * c5 + a[1][2] * c2 - a[1][3] * c1) * k;
    r.m[1][1] = (a[0][0] * c5 - a[0][2] * c2 + a[0][3] * c1) * k;
    r.m[1][2] = (-a[3][0] * s5 + a[3][2] * s2 - a[3][3] * s1) * k;
    r.m[1][3] = (a[2][0] * s5 - a[2][2] * s2 + a[2][3] * s1) * k;
    r.m[2][0] = (a[1][0] * c4 - a[1][1] * c2 + a[1][3] * c0) * k;
    r.m[2][1] = (-a[0][0] * c4 + a[0][1] * c2 - a[0][3] * c0) * k;
    r.m[2][2] = (a[3][0] * s4 - a[3][1] * s2 + a[3][3] * s0) * k;
    r.m[2][3] = (-a[2][0] * s4 + a[2][1] * s2 - a[2][3] * s0) * k;
    r.m[3][0] = (-a[1][0] * c3 + a[1][1] * c1 - a[1][2] * c0) * k;
    r.m[3][1] = (a[0][0] * c3 - a[0][1] * c1 + a[0][2] * c0) * k;
    r.m[3][2] = (-a[3][0] * s3 + a[3][1] * s1 - a[3][2] * s0) * k;
    r.m[3][3] = (a[2][0] * s3 - a[2][1] * s1 + a[2][2] * s0) * k;
    *pOut = r;
    return pOut;
}

D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* pOut, float fX, float fY, float fZ)
{
    // The identity supplies every element that the three assignments below leave alone.
    D3DXMatrixIdentity(pOut);
    pOut->_41 = fX;
    pOut->_42 = fY;
    pOut->_43 = fZ;
    return pOut;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* pOut, float fX, float fY, float fZ)
{
    D3DXMatrixIdentity(pOut);
    pOut->_11 = fX;
    pOut->_22 = fY;
    pOut->_33 = fZ;
    return pOut;
}

// Angles are in radians. A positive one turns +y towards +z: at a quarter turn (0, 1, 0) becomes
// (0, 0, 1).
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* pOut, float fAngle)
{
    float c = std::cos(fAngle), s = std::sin(fAngle);
    *pOut = D3DXMATRIX(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
    return pOut;
}

// A positive angle turns +z towards +x, which is why the signs of s are the reverse of those in
// the X and Z versions.
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* pOut, float fAngle)
{
    float c = std::cos(fAngle), s = std::sin(fAngle);
    *pOut = D3DXMATRIX(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
    return pOut;
}

// A positive angle turns +x towards +y.
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* pOut, float fAngle)
{
    float c = std::cos(fAngle), s = std::sin(fAngle);
    *pOut = D3DXMATRIX(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return pOut;
}

// Turns about an axis through the origin. For the axis (0, 0, 1) the terms reduce to the matrix of
// D3DXMatrixRotationZ.
D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* pOut, const D3DXVECTOR3* pAxis, float fAngle)
{
    D3DXVECTOR3 v;
    // The formula holds only for a unit axis, so the caller may pass one of another length.
    D3DXVec3Normalize(&v, pAxis);
    float c = std::cos(fAngle), s = std::sin(fAngle), t = 1.0f - c;
    *pOut = D3DXMATRIX(t * v.x * v.x + c, t * v.x * v.y + s * v.z, t * v.x * v.z - s * v.y, 0,
                       t * v.x * v.y - s * v.z, t * v.y * v.y + c, t * v.y * v.z + s * v.x, 0,
                       t * v.x * v.z + s * v.y, t * v.y * v.z - s * v.x, t * v.z * v.z + c, 0, 0, 0,
                       0, 1);
    return pOut;
}

// Expects a unit quaternion and does not normalise it. With x = y = 0 and z = w = 0.7071, the
// first row comes out as about (0, 1, 0), a quarter turn about z.
D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* pOut, const D3DXQUATERNION* pQ)
{
    float x = pQ->x, y = pQ->y, z = pQ->z, w = pQ->w;
    *pOut = D3DXMATRIX(1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0,
                       2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0,
                       2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0, 0, 0,
                       0, 1);
    return pOut;
}

namespace
{
// Builds the view matrix for both hands; rZ is the view space z axis in world space, of whatever
// length. The axes fill the columns, which inverts the rotation, and the fourth row moves the eye
// to the origin.
D3DXMATRIX* LookAt(D3DXMATRIX* pOut, const D3DXVECTOR3& rEye, const D3DXVECTOR3& rZ,
                   const D3DXVECTOR3* pUp)
{
    D3DXVECTOR3 vZ, vX, vY;
    D3DXVec3Normalize(&vZ, &rZ);
    // Up only has to lie roughly upwards, since the true y axis is derived from z and x
    // afterwards. If up is parallel to z, the cross product is zero and the x and y columns become
    // zero too.
    D3DXVec3Cross(&vX, pUp, &vZ);
    D3DXVec3Normalize(&vX, &vX);
    D3DXVec3Cross(&vY, &vZ, &vX);
    *pOut =
        D3DXMATRIX(vX.x, vY.x, vZ.x, 0, vX.y, vY.y, vZ.y, 0, vX.z, vY.z, vZ.z, 0,
                   -D3DXVec3Dot(&vX, &rEye), -D3DXVec3Dot(&vY, &rEye), -D3DXVec3Dot(&vZ, &rEye), 1);
    return pOut;
}
} // namespace

D3DXMATRIX* D3DXMatrixLookAtRH(D3DXMATRIX* pOut, const D3DXVECTOR3* pEye, const D3DXVECTOR3* pAt,
                               const D3DXVECTOR3* pUp)
{
    // The z axis runs from the target back to the eye, so what the camera sees has negative view
    // z.
    return LookAt(pOut, *pEye, *pEye - *pAt, pUp);
}

D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* pOut, const D3DXVECTOR3* pEye, const D3DXVECTOR3* pAt,
                               const D3DXVECTOR3* pUp)
{
    // The z axis runs from the eye to the target, so what the camera sees has positive view z.
    return LookAt(pOut, *pEye, *pAt - *pEye, pUp);
}

D3DXMATRIX* D3DXMatrixPerspectiveFovRH(D3DXMATRIX* pOut, float fFovY, float fAspect, float fNear,
                                       float fFar)
{
    // The cotangent of half the vertical angle: 90 degrees gives 1, and an aspect of 2 then makes
    // the x scale 0.5.
    float fYScale = 1.0f / std::tan(fFovY * 0.5f);
    float fXScale = fYScale / fAspect;
    // Maps depth to 0..1 after the divide by w, which is -z. With near 1 and far 101, fQ is -1.01:
    // z = -1 gives 1.01 - 1.01 = 0, and z = -101 gives 101 over w = 101, which is 1.
    float fQ = fFar / (fNear - fFar);
    *pOut = D3DXMATRIX(fXScale, 0, 0, 0, 0, fYScale, 0, 0, 0, 0, fQ, -1, 0, 0, fNear * fQ, 0);
    return pOut;
}

D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* pOut, float fFovY, float fAspect, float fNear,
                                       float fFar)
{
    float fYScale = 1.0f / std::tan(fFovY * 0.5f);
    float fXScale = fYScale / fAspect;
    // Here w is +z, so fQ is positive and the offset in the fourth row is negative; near still
    // maps to 0 and far to 1.
    float fQ = fFar / (fFar - fNear);
    *pOut = D3DXMATRIX(fXScale, 0, 0, 0, 0, fYScale, 0, 0, 0, 0, fQ, 1, 0, 0, -fNear * fQ, 0);
    return pOut;
}

// No perspective: w stays 1. View z = -fNear maps to depth 0 and z = -fFar to 1.
D3DXMATRIX* D3DXMatrixOrthoRH(D3DXMATRIX* pOut, float fWidth, float fHeight, float fNear,
                              float fFar)
{
    *pOut = D3DXMATRIX(2.0f / fWidth, 0, 0, 0, 0, 2.0f / fHeight, 0, 0, 0, 0, 1.0f / (fNear - fFar),
                       0, 0, 0, fNear / (fNear - fFar), 1);
    return pOut;
}

// Only the z scale differs in sign from the right-handed version, so z = fNear maps to 0 and z =
// fFar to 1.
D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* pOut, float fWidth, float fHeight, float fNear,
                              float fFar)
{
    *pOut = D3DXMATRIX(2.0f / fWidth, 0, 0, 0, 0, 2.0f / fHeight, 0, 0, 0, 0, 1.0f / (fFar - fNear),
                       0, 0, 0, fNear / (fNear - fFar), 1);
    return pOut;
}

D3DXMATRIX* D3DXMatrixReflect(D3DXMATRIX* pOut, const D3DXPLANE* pPlane)
{
    D3DXPLANE p;
    // The factors of 2 assume a unit normal. For the plane y = 2, given as (0, 1, 0, -2), y is
    // scaled by -1 and moved by 4, so y = 5 lands on -1. A zero normal becomes a zero plane and
    // yields the identity.
    D3DXPlaneNormalize(&p, pPlane);
    *pOut = D3DXMATRIX(1 - 2 * p.a * p.a, -2 * p.b * p.a, -2 * p.c * p.a, 0, -2 * p.a * p.b,
                       1 - 2 * p.b * p.b, -2 * p.c * p.b, 0, -2 * p.a * p.c, -2 * p.b * p.c,
                       1 - 2 * p.c * p.c, 0, -2 * p.a * p.d, -2 * p.b * p.d, -2 * p.c * p.d, 1);
    return pOut;
}

float D3DXVec3Length(const D3DXVECTOR3* pV)
{
    return std::sqrt(pV->x * pV->x + pV->y * pV->y + pV->z * pV->z);
}

float D3DXVec3Dot(const D3DXVECTOR3* pA, const D3DXVECTOR3* pB)
{
    return pA->x * pB->x + pA->y * pB->y + pA->z * pB->z;
}

D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* pOut, const D3DXVECTOR3* pA, const D3DXVECTOR3* pB)
{
    D3DXVECTOR3 v(pA->y * pB->z - pA->z * pB->y, pA->z * pB->x - pA->x * pB->z,
                  pA->x * pB->y - pA->y * pB->x);
    *pOut = v;
    return pOut;
}

D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV)
{
    float fLength = D3DXVec3Length(pV);
    // A zero vector stays zero instead of turning into NaNs; LookAt and D3DXComputeTangent can
    // both pass one.
    if (fLength == 0.0f)
        *pOut = D3DXVECTOR3(0, 0, 0);
    else
        *pOut = *pV * (1.0f / fLength);
    return pOut;
}

// Treats the vector as a point with w = 1, so translation applies, and divides by the resulting w
// to undo a projection.
D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM)
{
    float x = pV->x, y = pV->y, z = pV->z;
    float w = x * pM->_14 + y * pM->_24 + z * pM->_34 + pM->_44;
    // A w of zero has no finite point, and the result is then (0, 0, 0).
    float k = w != 0.0f ? 1.0f / w : 0.0f;
    *pOut = D3DXVECTOR3((x * pM->_11 + y * pM->_21 + z * pM->_31 + pM->_41) * k,
                        (x * pM->_12 + y * pM->_22 + z * pM->_32 + pM->_42) * k,
                        (x * pM->_13 + y * pM->_23 + z * pM->_33 + pM->_43) * k);
    return pOut;
}

// Treats the vector as a direction with w = 0: the fourth row is ignored and the length is not
// restored after a scaling.
D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM)
{
    float x = pV->x, y = pV->y, z = pV->z;
    *pOut = D3DXVECTOR3(x * pM->_11 + y * pM->_21 + z * pM->_31,
                        x * pM->_12 + y * pM->_22 + z * pM->_32,
                        x * pM->_13 + y * pM->_23 + z * pM->_33);
    return pOut;
}

// Keeps the w of the result and does not divide by it.
D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV, const D3DXMATRIX* pM)
{
    float v[4] = {pV->x, pV->y, pV->z, pV->w};
    float r[4];
    for (int c = 0; c < 4; ++c)
        r[c] = v[0] * pM->m[0][c] + v[1] * pM->m[1][c] + v[2] * pM->m[2][c] + v[3] * pM->m[3][c];
    *pOut = D3DXVECTOR4(r[0], r[1], r[2], r[3]);
    return pOut;
}

// Points p of the plane satisfy a*x + b*y + c*z + d = 0. The point (0, 3, 0) with normal (0, 1, 0)
// gives d = -3.
D3DXPLANE* D3DXPlaneFromPointNormal(D3DXPLANE* pOut, const D3DXVECTOR3* pPoint,
                                    const D3DXVECTOR3* pNormal)
{
    *pOut = D3DXPLANE(pNormal->x, pNormal->y, pNormal->z, -D3DXVec3Dot(pPoint, pNormal));
    return pOut;
}

D3DXPLANE* D3DXPlaneNormalize(D3DXPLANE* pOut, const D3DXPLANE* pP)
{
    float fLength = std::sqrt(pP->a * pP->a + pP->b * pP->b + pP->c * pP->c);
    // d is scaled along with the normal so the plane stays where it is; afterwards the plane
    // equation yields a true distance. A zero normal gives four zeros.
    float k = fLength != 0.0f ? 1.0f / fLength : 0.0f;
    *pOut = D3DXPLANE(pP->a * k, pP->b * k, pP->c * k, pP->d * k);
    return pOut;
}

// Multiplies (a, b, c, d) as a row vector. To carry a plane along with points moved by M, pass the
// transposed inverse of M, not M itself.
D3DXPLANE* D3DXPlaneTransform(D3DXPLANE* pOut, const D3DXPLANE* pP, const D3DXMATRIX* pM)
{
    D3DXVECTOR4 v(pP->a, pP->b, pP->c, pP->d);
    D3DXVec4Transform(&v, &v, pM);
    *pOut = D3DXPLANE(v.x, v.y, v.z, v.w);
    return pOut;
}

// Expects a pure rotation. In each branch s is four times the component taken from the square
// root, and the others are sums or differences of mirrored elements divided by it.
D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* pOut, const D3DXMATRIX* pM)
{
    const D3DXMATRIX& m = *pM;
    float fTrace = m._11 + m._22 + m._33;
    D3DXQUATERNION q;
    // A positive trace means w is large enough to divide by. For the identity the trace is 3, s is
    // 4 and w is 1.
    if (fTrace > 0.0f)
    {
        float s = std::sqrt(fTrace + 1.0f) * 2.0f;
        q = D3DXQUATERNION((m._23 - m._32) / s, (m._31 - m._13) / s, (m._12 - m._21) / s,
                           0.25f * s);
    }
    else if (m._11 > m._22 && m._11 > m._33)
    {
        // With a trace of zero or less, the largest diagonal element picks the largest of x, y and
        // z, which keeps s well away from zero. A half turn about x has the diagonal 1, -1, -1, so
        // s is 4 and x is 1.
        float s = std::sqrt(1.0f + m._11 - m._22 - m._33) * 2.0f;
        q = D3DXQUATERNION(0.25f * s, (m._12 + m._21) / s, (m._13 + m._31) / s,
                           (m._23 - m._32) / s);
    }
    else if (m._22 > m._33)
    {
        float s = std::sqrt(1.0f + m._22 - m._11 - m._33) * 2.0f;
        q = D3DXQUATERNION((m._12 + m._21) / s, 0.25f * s, (m._23 + m._32) / s,
                           (m._31 - m._13) / s);
    }
    else
    {
        float s = std::sqrt(1.0f + m._33 - m._11 - m._22) * 2.0f;
        q = D3DXQUATERNION((m._13 + m._31) / s, (m._23 + m._32) / s, 0.25f * s,
                           (m._12 - m._21) / s);
    }
    *pOut = q;
    return pOut;
}

D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ)
{
    float fLength = std::sqrt(pQ->x * pQ->x + pQ->y * pQ->y + pQ->z * pQ->z + pQ->w * pQ->w);
    float k = fLength != 0.0f ? 1.0f / fLength : 0.0f;
    *pOut = D3DXQUATERNION(pQ->x * k, pQ->y * k, pQ->z * k, pQ->w * k);
    return pOut;
}

// Blends along the arc between two unit quaternions; fT = 0 gives pQ1, and fT = 1 gives pQ2 or its
// negation.
D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ1,
                                    const D3DXQUATERNION* pQ2, float fT)
{
    D3DXQUATERNION b = *pQ2;
    float fDot = pQ1->x * b.x + pQ1->y * b.y + pQ1->z * b.z + pQ1->w * b.w;
    // q and -q are the same rotation, so flipping one end makes the blend take the shorter way
    // round.
    if (fDot < 0.0f)
    {
        b = D3DXQUATERNION(-b.x, -b.y, -b.z, -b.w);
        fDot = -fDot;
    }
    float k0 = 1.0f - fT, k1 = fT;
    // Near 1 the angle and its sine approach zero and the division would lose its precision, so
    // the linear weights stay. This also keeps a dot product slightly above 1 out of acos.
    if (fDot < 0.9999f)
    {
        float fTheta = std::acos(fDot);
        float fSin = std::sin(fTheta);
        k0 = std::sin((1.0f - fT) * fTheta) / fSin;
        k1 = std::sin(fT * fTheta) / fSin;
    }
    *pOut = D3DXQUATERNION(k0 * pQ1->x + k1 * b.x, k0 * pQ1->y + k1 * b.y, k0 * pQ1->z + k1 * b.z,
                           k0 * pQ1->w + k1 * b.w);
    return pOut;
}

namespace
{
// Converts by bits, rounding to nearest with ties to the even half. 1.0 has exponent 127, which
// becomes 15, so the result is 0x3c00.
WORD FloatToHalf(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    uint32_t uSign = (u >> 16) & 0x8000;
    int iExp = (int)((u >> 23) & 0xff);
    uint32_t uMant = u & 0x7fffff;
    // Infinity keeps an empty mantissa. For a NaN, bit 0x200 is forced on, or a payload held only
    // in the low bits would turn it into infinity.
    if (iExp == 255)
        return (WORD)(uSign | 0x7c00 | (uMant != 0 ? 0x200 | (uMant >> 13) : 0));
    // Exchanges the float's exponent bias of 127 for the half's 15.
    int e = iExp - 127 + 15;
    if (e >= 31)
        return (WORD)(uSign | 0x7c00);
    if (e <= 0)
    {
        // Below half of the smallest subnormal, everything rounds to a zero that keeps its sign.
        if (e < -10)
            return (WORD)uSign;
        // The implied leading 1 must become explicit, because subnormal halves have none. 2^-15
        // gives e = 0 and a shift of 14, so 0x800000 becomes 0x200.
        uMant |= 0x800000;
        int iShift = 14 - e;
        uint32_t uHalf = uMant >> iShift;
        uint32_t uRest = uMant & ((1u << iShift) - 1);
        uint32_t uHalfway = 1u << (iShift - 1);
        if (uRest > uHalfway || (uRest == uHalfway && (uHalf & 1)))
            ++uHalf; // may carry into the smallest normal: still right
        return (WORD)(uSign | uHalf);
    }
    uint32_t uHalf = uSign | ((uint32_t)e << 10) | (uMant >> 13);
    uint32_t uRest = uMant & 0x1fff;
    // The 13 dropped bits decide the rounding, with 0x1000 as the exact middle. 65520 lies midway
    // between 0x7bff and 0x7c00, and the odd 0x7bff moves up to infinity.
    if (uRest > 0x1000 || (uRest == 0x1000 && (uHalf & 1)))
        ++uHalf; // may carry up to infinity: still right
    return (WORD)uHalf;
}

// Exact, since every half has a float equal to it. Normal exponents are raised by 112, the
// difference of the two biases.
float HalfToFloat(WORD h)
{
    uint32_t uSign = (uint32_t)(h & 0x8000) << 16;
    uint32_t uExp = (h >> 10) & 0x1f;
    uint32_t uMant = h & 0x3ff;
    uint32_t u;
    if (uExp == 0x1f)
        u = uSign | 0x7f800000 | (uMant << 13);
    else if (uExp != 0)
        u = uSign | ((uExp + 112) << 23) | (uMant << 13);
    else if (uMant == 0)
        u = uSign;
    else
    {
        // Subnormal: normalise into a float.
        int e = -1;
        // Shifts until the leading 1 reaches bit 10; the mantissa is not zero here, so the loop
        // ends. Mantissa 1 takes ten shifts and leaves e = 9, giving exponent 103, which is 2^-24.
        do
        {
            ++e;
            uMant <<= 1;
        } while ((uMant & 0x400) == 0);
        u = uSign | ((uint32_t)(112 - e) << 23) | ((uMant & 0x3ff) << 13);
    }
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}
} // namespace

D3DXFLOAT16* D3DXFloat32To16Array(D3DXFLOAT16* pOut, const float* pIn, UINT uCount)
{
    for (UINT i = 0; i < uCount; ++i)
        pOut[i].value = FloatToHalf(pIn[i]);
    return pOut;
}

// Must not run in place: each float written covers halves that are still to be read.
float* D3DXFloat16To32Array(float* pOut, const D3DXFLOAT16* pIn, UINT uCount)
{
    for (UINT i = 0; i < uCount; ++i)
        pOut[i] = HalfToFloat(pIn[i].value);
    return pOut;
}
