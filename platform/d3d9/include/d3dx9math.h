#pragma once
// D3DX 9 maths of our stand-in. Row vectors: a point transforms as p x M, the translation is in
// row 3, and A x B applies A first. Needs no device.
#include "d3d9types.h"

struct D3DXVECTOR2
{
    float x, y;
    D3DXVECTOR2() = default;
    D3DXVECTOR2(float fX, float fY) : x(fX), y(fY) {}
};

struct D3DXVECTOR3 : public D3DVECTOR
{
    D3DXVECTOR3() = default;
    D3DXVECTOR3(float fX, float fY, float fZ) : D3DVECTOR{fX, fY, fZ} {}
    D3DXVECTOR3 operator+(const D3DXVECTOR3& v) const { return {x + v.x, y + v.y, z + v.z}; }
    D3DXVECTOR3 operator-(const D3DXVECTOR3& v) const { return {x - v.x, y - v.y, z - v.z}; }
    D3DXVECTOR3 operator*(float f) const { return {x * f, y * f, z * f}; }
};

struct D3DXVECTOR4
{
    float x, y, z, w;
    D3DXVECTOR4() = default;
    D3DXVECTOR4(float fX, float fY, float fZ, float fW) : x(fX), y(fY), z(fZ), w(fW) {}
};

struct D3DXQUATERNION
{
    float x, y, z, w;
    D3DXQUATERNION() = default;
    D3DXQUATERNION(float fX, float fY, float fZ, float fW) : x(fX), y(fY), z(fZ), w(fW) {}
};

// Plane a x + b y + c z + d = 0.
struct D3DXPLANE
{
    float a, b, c, d;
    D3DXPLANE() = default;
    D3DXPLANE(float fA, float fB, float fC, float fD) : a(fA), b(fB), c(fC), d(fD) {}
    operator float*() { return &a; }
    operator const float*() const { return &a; }
};

struct D3DXMATRIX : public D3DMATRIX
{
    D3DXMATRIX() = default;
    D3DXMATRIX(const D3DMATRIX& m) : D3DMATRIX(m) {}
    D3DXMATRIX(float f11, float f12, float f13, float f14, float f21, float f22, float f23,
               float f24, float f31, float f32, float f33, float f34, float f41, float f42,
               float f43, float f44);
    float& operator()(UINT uRow, UINT uCol) { return m[uRow][uCol]; }
    float operator()(UINT uRow, UINT uCol) const { return m[uRow][uCol]; }
    operator float*() { return &_11; }
    operator const float*() const { return &_11; }
    D3DXMATRIX operator*(const D3DXMATRIX& rOther) const;
    D3DXMATRIX& operator*=(const D3DXMATRIX& rOther);
    bool operator==(const D3DXMATRIX& rOther) const;
};

// Every function writes its result through the first pointer and returns it; the output may alias
// an input.
D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* pOut);
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* pOut, const D3DXMATRIX* pA, const D3DXMATRIX* pB);
D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* pOut, const D3DXMATRIX* pM);
// Null for a singular matrix (pOut untouched); the determinant goes to pDeterminant when given.
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* pOut, float* pDeterminant, const D3DXMATRIX* pM);
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* pOut, float fX, float fY, float fZ);
D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* pOut, float fX, float fY, float fZ);
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* pOut, float fAngle);
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* pOut, float fAngle);
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* pOut, float fAngle);
D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* pOut, const D3DXVECTOR3* pAxis, float fAngle);
D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* pOut, const D3DXQUATERNION* pQ);
D3DXMATRIX* D3DXMatrixLookAtRH(D3DXMATRIX* pOut, const D3DXVECTOR3* pEye, const D3DXVECTOR3* pAt,
                               const D3DXVECTOR3* pUp);
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* pOut, const D3DXVECTOR3* pEye, const D3DXVECTOR3* pAt,
                               const D3DXVECTOR3* pUp);
// Depth maps near..far to z/w 0..1.
D3DXMATRIX* D3DXMatrixPerspectiveFovRH(D3DXMATRIX* pOut, float fFovY, float fAspect, float fNear,
                                       float fFar);
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* pOut, float fFovY, float fAspect, float fNear,
                                       float fFar);
D3DXMATRIX* D3DXMatrixOrthoRH(D3DXMATRIX* pOut, float fWidth, float fHeight, float fNear,
                              float fFar);
D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* pOut, float fWidth, float fHeight, float fNear,
                              float fFar);
// Mirror through the plane (normalised first).
D3DXMATRIX* D3DXMatrixReflect(D3DXMATRIX* pOut, const D3DXPLANE* pPlane);

float D3DXVec3Length(const D3DXVECTOR3* pV);
float D3DXVec3Dot(const D3DXVECTOR3* pA, const D3DXVECTOR3* pB);
D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* pOut, const D3DXVECTOR3* pA, const D3DXVECTOR3* pB);
D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV);
// (x, y, z, 1) x M, divided by the resulting w.
D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM);
// (x, y, z, 0) x M.
D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV,
                                     const D3DXMATRIX* pM);
D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV, const D3DXMATRIX* pM);

D3DXPLANE* D3DXPlaneFromPointNormal(D3DXPLANE* pOut, const D3DXVECTOR3* pPoint,
                                    const D3DXVECTOR3* pNormal);
D3DXPLANE* D3DXPlaneNormalize(D3DXPLANE* pOut, const D3DXPLANE* pP);
// The plane as a row vector times M; pass the inverse-transpose of the point transform.
D3DXPLANE* D3DXPlaneTransform(D3DXPLANE* pOut, const D3DXPLANE* pP, const D3DXMATRIX* pM);

D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* pOut, const D3DXMATRIX* pM);
D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ);
// Shortest arc: q2 is negated when the two are more than 90 degrees apart in 4D.
D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ1,
                                    const D3DXQUATERNION* pQ2, float fT);

// IEEE binary16, round to nearest even.
struct D3DXFLOAT16
{
    WORD value;
};
D3DXFLOAT16* D3DXFloat32To16Array(D3DXFLOAT16* pOut, const float* pIn, UINT uCount);
float* D3DXFloat16To32Array(float* pOut, const D3DXFLOAT16* pIn, UINT uCount);
