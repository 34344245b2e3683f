// Packed car and body states of cResidentCar.
#include <cmath>
#include <cstring>

#include "cresidentcar.h"
#include "d3dx9math.h"

namespace
{
constexpr float k_DEG_TO_RAD = 0.017453292f;
constexpr float k_RAD_TO_DEG = 57.29578f;

// The scratch array has room for k_PACKED_CAR_STATE values, so uCount must not exceed that. Half
// floats keep about 11 significant bits: 2049 cannot be held exactly.
void ToHalves(const float* pIn, uint16_t* pOut, uint32_t uCount)
{
    D3DXFLOAT16 a[cResidentCar::k_PACKED_CAR_STATE];
    D3DXFloat32To16Array(a, pIn, uCount);
    for (uint32_t i = 0; i < uCount; ++i)
    {
        pOut[i] = a[i].value;
    }
}

void FromHalves(const uint16_t* pIn, float* pOut, uint32_t uCount)
{
    D3DXFLOAT16 a[cResidentCar::k_PACKED_CAR_STATE];
    for (uint32_t i = 0; i < uCount; ++i)
    {
        a[i].value = pIn[i];
    }
    D3DXFloat16To32Array(pOut, a, uCount);
}

// Rotation of the quaternion (w, x, y, z) as it comes, then the translation.
void MatrixOfQuaternion(const float* pQ, const P3d& rPosition, lgMatrix& rOut)
{
    // The w-first order must match PutQuaternion. The formula expects unit length, and nothing
    // here normalises the input.
    const float w = pQ[0], x = pQ[1], y = pQ[2], z = pQ[3];
    rOut.SetIdentity();
    rOut.SetRow(0, P3d(1.0f - 2.0f * y * y - 2.0f * z * z, 2.0f * (x * y - w * z),
                       2.0f * (x * z + w * y)));
    rOut.SetRow(1, P3d(2.0f * (x * y + w * z), 1.0f - 2.0f * x * x - 2.0f * z * z,
                       2.0f * (y * z - w * x)));
    rOut.SetRow(2, P3d(2.0f * (x * z - w * y), 2.0f * (y * z + w * x),
                       1.0f - 2.0f * x * x - 2.0f * y * y));
    rOut.SetPosition(rPosition);
    rOut.SetChanged(true);
}

void PutQuaternion(const lgMatrix& rMatrix, float* pOut)
{
    lgQuaternion q;
    q.SetFromMatrix(rMatrix);
    pOut[0] = q.m_fW;
    pOut[1] = q.m_fX;
    pOut[2] = q.m_fY;
    pOut[3] = q.m_fZ;
}

void PutPoint(const P3d& r, float* pOut)
{
    pOut[0] = r.x;
    pOut[1] = r.y;
    pOut[2] = r.z;
}
} // namespace

// Expects the body in pStates[0] and the wheels after it. Slots: 0 to 2 linear velocity, 3 to 5
// angular velocity, 6 to 9 wheel heights, 10 wheel spin rate, 11 steering angle, 12 to 14
// position, 15 to 18 quaternion, 19 throttle, 20 steering. UnpackState reads the same slots, so
// both must change together.
void cResidentCar::PackState(const sPhysicObjectState* pStates, uint16_t* pOut, float fThrottle,
                             float fSteering)
{
    float a[k_PACKED_CAR_STATE];
    const sPhysicObjectState& rBody = pStates[0];
    PutPoint(rBody.m_vLinearVelocity, a + 0);
    PutPoint(rBody.m_vAngularVelocity, a + 3);
    for (uint32_t i = 0; i < k_WHEELS; ++i)
    {
        // Only the height of each wheel is kept; its x and z are restored from the anchors.
        a[6 + i] = pStates[1 + i].m_mMatrix(3, 1);
    }
    // The first wheel's spin rate stands for all of them when the state is unpacked.
    a[10] = pStates[1].m_vAngularVelocity.x;
    // Side axis of a wheel turned by t about up is (cos t, 0, -sin t), whatever its spin.
    const lgMatrix& rFront = pStates[1].m_mMatrix;
    // For a turn of 30 degrees the axis is (0.866, 0, -0.5), and atan2(0.5, 0.866) gives 30 back.
    a[11] = std::atan2(-rFront(0, 2), rFront(0, 0)) * k_RAD_TO_DEG;
    PutPoint(rBody.m_mMatrix.GetPosition(), a + 12);
    PutQuaternion(rBody.m_mMatrix, a + 15);
    a[19] = fThrottle;
    a[20] = fSteering;
    ToHalves(a, pOut, k_PACKED_CAR_STATE);
}

// Wheels are rebuilt, not restored exactly: each takes the body's linear velocity and the shared
// spin rate, and its rotation about the axle starts from zero. pAnchors needs one entry per wheel.
void cResidentCar::UnpackState(const uint16_t* pIn, sPhysicObjectState* pStates, float& rThrottle,
                               float& rSteering, const P3d* pAnchors)
{
    float a[k_PACKED_CAR_STATE];
    FromHalves(pIn, a, k_PACKED_CAR_STATE);
    rThrottle = a[19];
    rSteering = a[20];
    sPhysicObjectState& rBody = pStates[0];
    rBody.m_vLinearVelocity = P3d(a[0], a[1], a[2]);
    rBody.m_vAngularVelocity = P3d(a[3], a[4], a[5]);
    MatrixOfQuaternion(a + 15, P3d(a[12], a[13], a[14]), rBody.m_mMatrix);
    D3DXMATRIX mTurn;
    const D3DXVECTOR3 vUp(0.0f, 1.0f, 0.0f);
    D3DXMatrixRotationAxis(&mTurn, &vUp, a[11] * k_DEG_TO_RAD);
    for (uint32_t i = 0; i < k_WHEELS; ++i)
    {
        sPhysicObjectState& rWheel = pStates[1 + i];
        rWheel.m_vLinearVelocity = rBody.m_vLinearVelocity;
        rWheel.m_vAngularVelocity = P3d(a[10], 0.0f, 0.0f);
        rWheel.m_mMatrix.SetIdentity();
        // Wheels 0 and 1 receive the steering turn; the others keep the identity rotation.
        if (i < 2)
        {
            std::memcpy(rWheel.m_mMatrix.GetData(), static_cast<const float*>(mTurn),
                        16 * sizeof(float));
        }
        // Must follow the copy above, which overwrites all 16 elements, translation included.
        rWheel.m_mMatrix.SetPosition(P3d(pAnchors[i].x, a[6 + i], pAnchors[i].z));
        rWheel.m_mMatrix.SetChanged(true);
    }
}

// Slots: 0 to 2 linear velocity, 3 to 5 angular velocity, 6 to 8 position, 9 to 12 quaternion.
// UnpackBodyState depends on this order.
void cResidentCar::PackBodyState(const sPhysicObjectState& rState, uint16_t* pOut)
{
    float a[k_PACKED_BODY_STATE];
    PutPoint(rState.m_vLinearVelocity, a + 0);
    PutPoint(rState.m_vAngularVelocity, a + 3);
    PutPoint(rState.m_mMatrix.GetPosition(), a + 6);
    PutQuaternion(rState.m_mMatrix, a + 9);
    ToHalves(a, pOut, k_PACKED_BODY_STATE);
}

void cResidentCar::UnpackBodyState(const uint16_t* pIn, sPhysicObjectState& rState)
{
    float a[k_PACKED_BODY_STATE];
    FromHalves(pIn, a, k_PACKED_BODY_STATE);
    rState.m_vLinearVelocity = P3d(a[0], a[1], a[2]);
    rState.m_vAngularVelocity = P3d(a[3], a[4], a[5]);
    MatrixOfQuaternion(a + 9, P3d(a[6], a[7], a[8]), rState.m_mMatrix);
}

// Tests the packed values directly, so a state can be rejected before it is unpacked. A count of
// zero returns true.
bool cResidentCar::IsPackedStateFinite(const uint16_t* pIn, uint32_t uCount)
{
    for (uint32_t i = 0; i < uCount; ++i)
    {
        // A half float with all five exponent bits set is an infinity or a NaN: 0x3C00, which is
        // 1.0, passes, while 0xFC00, minus infinity, fails.
        if ((pIn[i] & 0x7C00u) == 0x7C00u)
        {
            return false;
        }
    }
    return true;
}
