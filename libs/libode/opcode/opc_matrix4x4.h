#pragma once
#include "opc_matrix3x3.h"

namespace Opcode
{
// m[row][column]; a rigid transform holds its rotation in the upper-left block (rows are the
// images of the local axes) and its translation in row 3. Points are row vectors.
class Matrix4x4
{
public:
    void Identity()
    {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                m[i][j] = i == j ? 1.0f : 0.0f;
    }
    Matrix4x4 operator*(const Matrix4x4& b) const;
    void GetRotation(Matrix3x3& r) const
    {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                r.m[i][j] = m[i][j];
    }
    Point GetTrans() const { return Point(m[3][0], m[3][1], m[3][2]); }
    void SetTrans(const Point& p)
    {
        m[3][0] = p.x;
        m[3][1] = p.y;
        m[3][2] = p.z;
    }

    float m[4][4] = {};
};

// The point carried by the transform: p . R + T.
inline Point operator*(const Point& p, const Matrix4x4& t)
{
    return Point(p.x * t.m[0][0] + p.y * t.m[1][0] + p.z * t.m[2][0] + t.m[3][0],
                 p.x * t.m[0][1] + p.y * t.m[1][1] + p.z * t.m[2][1] + t.m[3][1],
                 p.x * t.m[0][2] + p.y * t.m[1][2] + p.z * t.m[2][2] + t.m[3][2]);
}

// Inverse of a rigid transform (rotation transposed, translation rotated back). Dest and
// src must differ; a scaled or sheared src gives a wrong inverse.
void InvertPRMatrix(Matrix4x4& dest, const Matrix4x4& src);
} // namespace Opcode
