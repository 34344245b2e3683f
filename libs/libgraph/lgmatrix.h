#pragma once
#include <cstdint>

#include "p3d.h" // P3d arguments and rows

// The one transform type of the game: a 4x4 float matrix in the row-vector convention (a point
// transforms as p x M; row 0 side, row 1 up, row 2 forward, row 3 position) laid out exactly
// like a D3DX matrix, plus a changed flag that every write sets and that only the consumers of
// derived data clear. Works in place and never allocates.
class lgMatrix
{
public:
    // Movement types of Move. Local steps act in the matrix's own frame, world steps in world
    // axes; "level" moves follow the horizontal projection of an axis, and the world turn and
    // rise keep their sense when the matrix is upside down. Angles are degrees.
    enum : uint32_t
    {
        k_MOVE_NONE = 0,
        k_MOVE_FORWARD,       // local +z
        k_MOVE_BACKWARD,      // local -z
        k_MOVE_RIGHT,         // local +x
        k_MOVE_LEFT,          // local -x
        k_MOVE_UP,            // local +y
        k_MOVE_DOWN,          // local -y
        k_MOVE_TURN_Y,        // local, about y by +amount
        k_MOVE_TURN_Y_BACK,   // local, about y by -amount
        k_MOVE_TURN_X_BACK,   // local, about x by -amount
        k_MOVE_TURN_X,        // local, about x by +amount
        k_MOVE_TURN_Z_BACK,   // local, about z by -amount
        k_MOVE_TURN_Z,        // local, about z by +amount
        k_MOVE_LEVEL_FORWARD, // world, along the forward axis's horizontal projection
        k_MOVE_LEVEL_BACKWARD,
        k_MOVE_LEVEL_RIGHT, // world, along the side axis's horizontal projection
        k_MOVE_LEVEL_LEFT,
        k_MOVE_YAW,      // world, about the vertical, position kept
        k_MOVE_YAW_BACK, // the same by -amount
        k_MOVE_RISE,     // world, up
        k_MOVE_SINK,     // world, down
        k_MOVE_TURN_X_BACK_ALIAS, // as k_MOVE_TURN_X_BACK
        k_MOVE_TURN_X_ALIAS,      // as k_MOVE_TURN_X
        k_MOVE_TYPE_MAX = k_MOVE_TURN_X_ALIAS
    };
    // Modes of Translate.
    enum : int32_t
    {
        k_TRANSLATE_LOCAL = 1,
        k_TRANSLATE_WORLD = 2
    };

    lgMatrix() { SetIdentity(); }
    lgMatrix(const lgMatrix& rOther) { *this = rOther; }
    lgMatrix(float f11, float f12, float f13, float f14, float f21, float f22, float f23, float f24,
             float f31, float f32, float f33, float f34, float f41, float f42, float f43,
             float f44);
    // Copies the floats and sets the flag; assigning a matrix to itself changes nothing.
    lgMatrix& operator=(const lgMatrix& rOther);

    void SetIdentity();
    // Inverse into another matrix (a hard check refuses this one or a singular matrix); the
    // destination's flag is left as it was.
    void Invert(lgMatrix& rDestination) const;
    // Position linear, rotation by spherical interpolation; a negative ratio is traced and ignored.
    void BlendSlerp(const lgMatrix& rTarget, float fRatio);
    // Camera smoothing: position toward the target, then z and y axes turned toward its own.
    void BlendAxes(const lgMatrix& rTarget, float fRatio);
    // The target's rotation with an interpolated position; 0 <= ratio < 1 (hard check).
    void BlendPosition(const lgMatrix& rTarget, float fRatio);
    // One free-camera step (amount in units or degrees); types above 22 are reported.
    void Move(float fAmount, uint32_t uType);
    // Rotation whose forward axis is the direction (basis of lcMaths::BuildBasis), at the position.
    void SetFromDirection(const P3d& rDirection, const P3d& rPosition);
    // k_TRANSLATE_LOCAL: offset in the local frame; k_TRANSLATE_WORLD: in world axes; any other
    // mode: the matrix becomes the translation.
    void Translate(const P3d& rOffset, int32_t iMode);

    // this x other: this applies first.
    lgMatrix operator*(const lgMatrix& rOther) const;
    // (p, 1) x M divided by w.
    P3d TransformCoord(const P3d& rPoint) const;
    // (v, 0) x M.
    P3d TransformNormal(const P3d& rVector) const;

    float& operator()(uint32_t uRow, uint32_t uColumn) { return m_aElements[uRow][uColumn]; }
    float operator()(uint32_t uRow, uint32_t uColumn) const { return m_aElements[uRow][uColumn]; }
    // The sixteen floats, row-major: hand them to D3DX and to effects as they are.
    float* GetData() { return &m_aElements[0][0]; }
    const float* GetData() const { return &m_aElements[0][0]; }
    P3d GetRow(uint32_t uRow) const;
    void SetRow(uint32_t uRow, const P3d& rValue); // sets the flag
    P3d GetPosition() const { return GetRow(3); }
    void SetPosition(const P3d& rPosition) { SetRow(3, rPosition); }

    bool IsChanged() const { return m_bChanged; }
    void SetChanged(bool bChanged) { m_bChanged = bChanged; }

private:
    void TurnAxisToward(uint32_t uRow, const lgMatrix& rTarget, float fRatio, bool* pParallel);

    float m_aElements[4][4];
    bool m_bChanged = true;
};

// Rotation quaternion of a matrix's upper 3x3 part, stored w, x, y, z.
struct lgQuaternion
{
    float m_fW = 1.0f;
    float m_fX = 0.0f;
    float m_fY = 0.0f;
    float m_fZ = 0.0f;

    void SetFromMatrix(const lgMatrix& rMatrix);
};
