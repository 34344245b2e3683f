/*
 * Does the matrix arithmetic by handing the sixteen floats straight to D3DX, except for operator*,
 * which uses SSE. Points are row vectors, so the left factor acts first: a step multiplied on the
 * left works in the matrix's own frame, one on the right in world axes. A turn in world axes also
 * swings the position about the origin, so the position is saved before it and put back after. The
 * blend methods bring a matrix toward a target by a ratio.
 */
#include "lgmatrix.h"

#include <cmath>
#include <cstring>
#include <xmmintrin.h>

#include "d3dx9math.h"
#include "lcglobals.h"
#include "lcmaths.h"

namespace
{
const float k_fDegreesToRadians = 0.017453292f;

// D3DX writes through this pointer without touching m_bChanged, so the methods that write this way
// set or restore the flag themselves.
D3DXMATRIX* Dx(lgMatrix& rMatrix)
{
    return reinterpret_cast<D3DXMATRIX*>(rMatrix.GetData());
}

const D3DXMATRIX* Dx(const lgMatrix& rMatrix)
{
    return reinterpret_cast<const D3DXMATRIX*>(rMatrix.GetData());
}

static_assert(sizeof(D3DXMATRIX) == sizeof(float) * 16, "lgMatrix hands its floats to D3DX");
} // namespace

lgMatrix::lgMatrix(float f11, float f12, float f13, float f14, float f21, float f22, float f23,
                   float f24, float f31, float f32, float f33, float f34, float f41, float f42,
                   float f43, float f44)
    : m_aElements{
          {f11, f12, f13, f14}, {f21, f22, f23, f24}, {f31, f32, f33, f34}, {f41, f42, f43, f44}}
{
}

lgMatrix& lgMatrix::operator=(const lgMatrix& rOther)
{
    if (this == &rOther)
        return *this;
    std::memcpy(m_aElements, rOther.m_aElements, sizeof(m_aElements));
    m_bChanged = true;
    return *this;
}

void lgMatrix::SetIdentity()
{
    static const float k_aIdentity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    std::memcpy(m_aElements, k_aIdentity, sizeof(m_aElements));
    m_bChanged = true;
}

void lgMatrix::Invert(lgMatrix& rDestination) const
{
    LC_ASSERT(&rDestination != this);
    if (&rDestination == this)
        return;
    bool bChanged = rDestination.m_bChanged;
    const D3DXMATRIX* pCheck = D3DXMatrixInverse(Dx(rDestination), nullptr, Dx(*this));
    LC_ASSERT(pCheck != nullptr);
    rDestination.m_bChanged = bChanged;
}

void lgMatrix::BlendSlerp(const lgMatrix& rTarget, float fRatio)
{
    if (fRatio < 0.0f)
    {
        LC_TRACE("ratio should be >= 0 : %f", fRatio);
        return;
    }
    if (fRatio == 0.0f)
        return;
    // Both positions are read before the product below overwrites this matrix. The ratio has no
    // upper limit: from x = 0 to x = 10, 0.25 gives 2.5 and 1.5 overshoots to 15.
    P3d vFrom = GetPosition(), vTo = rTarget.GetPosition();
    P3d vPosition = vFrom + (vTo - vFrom) * fRatio;
    D3DXQUATERNION q1, q2, q;
    D3DXQuaternionRotationMatrix(&q1, Dx(*this));
    D3DXQuaternionRotationMatrix(&q2, Dx(rTarget));
    D3DXQuaternionSlerp(&q, &q1, &q2, fRatio);
    D3DXMATRIX mRotation, mTranslation;
    D3DXMatrixRotationQuaternion(&mRotation, &q);
    D3DXMatrixTranslation(&mTranslation, vPosition.x, vPosition.y, vPosition.z);
    // Rotation first, then translation: the other order would turn vPosition about the origin
    // instead of leaving it in row 3.
    D3DXMatrixMultiply(Dx(*this), &mRotation, &mTranslation);
    m_bChanged = true;
}

// Turns the matrix about its own position so that row uRow covers the given share of the angle to
// the target's row. The cross product gives the axis and the sine, the dot product the cosine:
// unit rows at right angles give 1 and 0, a quarter turn, of which a ratio of 0.5 takes 45
// degrees. Parallel or opposite rows have a zero cross product and so no axis, and nothing is
// turned.
void lgMatrix::TurnAxisToward(uint32_t uRow, const lgMatrix& rTarget, float fRatio, bool* pParallel)
{
    P3d a = GetRow(uRow), b = rTarget.GetRow(uRow);
    P3d c = lcMaths::CrossProduct(a, b);
    float fCross = lcMaths::fNorme(c);
    *pParallel = fCross == 0.0f;
    if (*pParallel)
        return;
    float fLengths = lcMaths::fNorme(a) * lcMaths::fNorme(b);
    float fAngle = lcMaths::fATan2(fCross / fLengths, lcMaths::fDotProduct(a, b) / fLengths);
    D3DXVECTOR3 vAxis(c.x / fCross, c.y / fCross, c.z / fCross);
    D3DXMATRIX mRotation;
    D3DXMatrixRotationAxis(&mRotation, &vAxis,
                           fAngle * 180.0f / lcMaths::k_PI * fRatio * lcMaths::k_PI / 180.0f);
    P3d vPosition = GetPosition();
    D3DXMatrixMultiply(Dx(*this), Dx(*this), &mRotation);
    SetRow(3, vPosition);
    m_bChanged = true;
}

void lgMatrix::BlendAxes(const lgMatrix& rTarget, float fRatio)
{
    if (fRatio < 0.0f)
    {
        LC_TRACE("ratio should be >= 0 : %f", fRatio);
        return;
    }
    if (fRatio == 0.0f)
        return;
    P3d vStep = (rTarget.GetPosition() - GetPosition()) * fRatio;
    Translate(vStep, k_TRANSLATE_WORLD);
    bool bParallel = false;
    // The z axis goes first. With orthonormal matrices and a ratio of 1 the z axes then coincide,
    // so the turn for y runs about z and leaves it in place; with a smaller ratio the second turn
    // can move z again.
    TurnAxisToward(2, rTarget, fRatio, &bParallel);
    TurnAxisToward(1, rTarget, fRatio, &bParallel);
}

void lgMatrix::BlendPosition(const lgMatrix& rTarget, float fRatio)
{
    LC_ASSERT(fRatio >= 0.0f && fRatio < 1.0f);
    // Saved before the assignment replaces the position along with the rotation.
    P3d vFrom = GetPosition();
    *this = rTarget;
    SetPosition(vFrom + (rTarget.GetPosition() - vFrom) * fRatio);
}

void lgMatrix::Move(float fAmount, uint32_t uType)
{
    // Set before the type is checked, so k_MOVE_NONE and an unknown type raise the flag too.
    m_bChanged = true;
    if (uType > k_MOVE_TYPE_MAX)
    {
        LC_ERROR("unknown movement");
        return;
    }
    D3DXMATRIX mStep;
    bool bLocal = true;
    float fAngle = fAmount * k_fDegreesToRadians;
    // Drops the vertical part of an axis and rescales the rest, so a tilted view does not shorten
    // the step: row (0, 0.8, 0.6) with an amount of 2 gives h of about 0.6 and a step of about 2
    // along z. The 1e-8 prevents a division by zero for an exactly vertical axis, whose step is
    // then zero.
    auto Horizontal = [&](uint32_t uRow, float fSign)
    {
        P3d v = GetRow(uRow);
        float h = std::sqrt(v.x * v.x + v.z * v.z + 1e-8f);
        D3DXMatrixTranslation(&mStep, v.x * (fSign * fAmount / h), 0.0f,
                              v.z * (fSign * fAmount / h));
        bLocal = false;
    };
    // About 1 while the up axis points upward and about -1 upside down. With the up axis exactly
    // horizontal it is 0, so yaw, rise and sink have no effect.
    float fUpY = m_aElements[1][1];
    float fUpSign = fUpY / std::sqrt(fUpY * fUpY + 1e-8f);
    switch (uType)
    {
    case k_MOVE_NONE:
        return;
    case k_MOVE_FORWARD:
        D3DXMatrixTranslation(&mStep, 0, 0, fAmount);
        break;
    case k_MOVE_BACKWARD:
        D3DXMatrixTranslation(&mStep, 0, 0, -fAmount);
        break;
    case k_MOVE_RIGHT:
        D3DXMatrixTranslation(&mStep, fAmount, 0, 0);
        break;
    case k_MOVE_LEFT:
        D3DXMatrixTranslation(&mStep, -fAmount, 0, 0);
        break;
    case k_MOVE_UP:
        D3DXMatrixTranslation(&mStep, 0, fAmount, 0);
        break;
    case k_MOVE_DOWN:
        D3DXMatrixTranslation(&mStep, 0, -fAmount, 0);
        break;
    case k_MOVE_TURN_Y:
        D3DXMatrixRotationY(&mStep, fAngle);
        break;
    case k_MOVE_TURN_Y_BACK:
        D3DXMatrixRotationY(&mStep, -fAngle);
        break;
    case k_MOVE_TURN_X_BACK:
    case k_MOVE_TURN_X_BACK_ALIAS:
        D3DXMatrixRotationX(&mStep, -fAngle);
        break;
    case k_MOVE_TURN_X:
    case k_MOVE_TURN_X_ALIAS:
        D3DXMatrixRotationX(&mStep, fAngle);
        break;
    case k_MOVE_TURN_Z_BACK:
        D3DXMatrixRotationZ(&mStep, -fAngle);
        break;
    case k_MOVE_TURN_Z:
        D3DXMatrixRotationZ(&mStep, fAngle);
        break;
    case k_MOVE_LEVEL_FORWARD:
        Horizontal(2, 1.0f);
        break;
    case k_MOVE_LEVEL_BACKWARD:
        Horizontal(2, -1.0f);
        break;
    case k_MOVE_LEVEL_RIGHT:
        Horizontal(0, 1.0f);
        break;
    case k_MOVE_LEVEL_LEFT:
        Horizontal(0, -1.0f);
        break;
    case k_MOVE_YAW:
    case k_MOVE_YAW_BACK:
    {
        // A turn about the world vertical whose sense does not flip upside down.
        D3DXMatrixRotationY(&mStep, (uType == k_MOVE_YAW ? fAngle : -fAngle) * fUpSign);
        P3d vPosition = GetPosition();
        D3DXMatrixMultiply(Dx(*this), Dx(*this), &mStep);
        SetRow(3, vPosition);
        // Returns because the product is already made; going on to the end would apply mStep a
        // second time.
        return;
    }
    case k_MOVE_RISE:
        D3DXMatrixTranslation(&mStep, 0, fAmount * fUpSign, 0);
        bLocal = false;
        break;
    case k_MOVE_SINK:
        D3DXMatrixTranslation(&mStep, 0, -fAmount * fUpSign, 0);
        bLocal = false;
        break;
    default:
        return;
    }
    if (bLocal)
        D3DXMatrixMultiply(Dx(*this), &mStep, Dx(*this));
    else
        D3DXMatrixMultiply(Dx(*this), Dx(*this), &mStep);
}

// Column 3 is not written, so the matrix must already hold 0, 0, 0, 1 there, as it does after
// SetIdentity.
void lgMatrix::SetFromDirection(const P3d& rDirection, const P3d& rPosition)
{
    P3d vForward, vThird, vSide;
    lcMaths::BuildBasis(rDirection, vForward, vThird, vSide);
    SetRow(0, vSide);
    SetRow(1, vThird);
    SetRow(2, vForward);
    SetRow(3, rPosition);
}

void lgMatrix::Translate(const P3d& rOffset, int32_t iMode)
{
    D3DXMATRIX mT;
    D3DXMatrixTranslation(&mT, rOffset.x, rOffset.y, rOffset.z);
    m_bChanged = true;
    if (iMode == k_TRANSLATE_LOCAL)
        D3DXMatrixMultiply(Dx(*this), &mT, Dx(*this));
    else if (iMode == k_TRANSLATE_WORLD)
        D3DXMatrixMultiply(Dx(*this), Dx(*this), &mT);
    else
        std::memcpy(m_aElements, &mT, sizeof(m_aElements));
}

// D3DX's product four floats at a time: row r is the sum of the other's rows weighted by this
// row's floats, added in D3DX's order, so every float is the same (the cars' steps make many).
lgMatrix lgMatrix::operator*(const lgMatrix& rOther) const
{
    // Unaligned loads, because the floats of an lgMatrix are only sure of a float's alignment.
    const __m128 b0 = _mm_loadu_ps(rOther.m_aElements[0]);
    const __m128 b1 = _mm_loadu_ps(rOther.m_aElements[1]);
    const __m128 b2 = _mm_loadu_ps(rOther.m_aElements[2]);
    const __m128 b3 = _mm_loadu_ps(rOther.m_aElements[3]);
    lgMatrix m;
    for (uint32_t r = 0; r < 4; ++r)
    {
        const float* a = m_aElements[r];
        __m128 v = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(a[0]), b0), _mm_mul_ps(_mm_set1_ps(a[1]), b1));
        v = _mm_add_ps(v, _mm_mul_ps(_mm_set1_ps(a[2]), b2));
        v = _mm_add_ps(v, _mm_mul_ps(_mm_set1_ps(a[3]), b3));
        _mm_storeu_ps(m.m_aElements[r], v);
    }
    return m;
}

P3d lgMatrix::TransformCoord(const P3d& rPoint) const
{
    D3DXVECTOR3 v(rPoint.x, rPoint.y, rPoint.z);
    D3DXVec3TransformCoord(&v, &v, Dx(*this));
    return P3d(v.x, v.y, v.z);
}

P3d lgMatrix::TransformNormal(const P3d& rVector) const
{
    D3DXVECTOR3 v(rVector.x, rVector.y, rVector.z);
    D3DXVec3TransformNormal(&v, &v, Dx(*this));
    return P3d(v.x, v.y, v.z);
}

P3d lgMatrix::GetRow(uint32_t uRow) const
{
    return P3d(m_aElements[uRow][0], m_aElements[uRow][1], m_aElements[uRow][2]);
}

// The row's fourth float keeps its value. uRow must be below 4; it is not checked.
void lgMatrix::SetRow(uint32_t uRow, const P3d& rValue)
{
    m_aElements[uRow][0] = rValue.x;
    m_aElements[uRow][1] = rValue.y;
    m_aElements[uRow][2] = rValue.z;
    m_bChanged = true;
}

// Works out the largest-enough component first and divides the others by it. For a rotation matrix
// s is at least 1 in the branch taken, so 0.5f / s stays small and exact. The identity has t = 3,
// s = 2 and m_fW = 1. The signs give the conjugate of D3DX's quaternion: a D3DX quarter turn about
// x has m(1, 2) = 1 and m(2, 1) = -1, which makes m_fX about -0.707.
void lgQuaternion::SetFromMatrix(const lgMatrix& m)
{
    float t = m(0, 0) + m(1, 1) + m(2, 2);
    if (t >= 0.0f)
    {
        float s = std::sqrt(t + 1.0f);
        m_fW = s / 2.0f;
        float k = 0.5f / s;
        m_fX = (m(2, 1) - m(1, 2)) * k;
        m_fY = (m(0, 2) - m(2, 0)) * k;
        m_fZ = (m(1, 0) - m(0, 1)) * k;
    }
    else if (m(0, 0) < m(1, 1) && m(1, 1) >= m(2, 2))
    {
        float s = std::sqrt(m(1, 1) - (m(2, 2) + m(0, 0)) + 1.0f);
        m_fY = s / 2.0f;
        float k = 0.5f / s;
        m_fZ = (m(2, 1) + m(1, 2)) * k;
        m_fX = (m(1, 0) + m(0, 1)) * k;
        m_fW = (m(0, 2) - m(2, 0)) * k;
    }
    else if (m(0, 0) >= m(1, 1) && m(0, 0) >= m(2, 2))
    {
        float s = std::sqrt(m(0, 0) - (m(2, 2) + m(1, 1)) + 1.0f);
        m_fX = s / 2.0f;
        float k = 0.5f / s;
        m_fY = (m(1, 0) + m(0, 1)) * k;
        m_fZ = (m(2, 0) + m(0, 2)) * k;
        m_fW = (m(2, 1) - m(1, 2)) * k;
    }
    else
    {
        float s = std::sqrt(m(2, 2) - (m(0, 0) + m(1, 1)) + 1.0f);
        m_fZ = s / 2.0f;
        float k = 0.5f / s;
        m_fX = (m(2, 0) + m(0, 2)) * k;
        m_fY = (m(2, 1) + m(1, 2)) * k;
        m_fW = (m(1, 0) - m(0, 1)) * k;
    }
}
