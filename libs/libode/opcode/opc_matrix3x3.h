#pragma once
#include "opc_point.h"

namespace Opcode
{
// m[row][column], rows stored one after the other. Points are row vectors: p' = p . M.
class Matrix3x3
{
public:
    void Identity()
    {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                m[i][j] = i == j ? 1.0f : 0.0f;
    }
    void Zero()
    {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                m[i][j] = 0.0f;
    }
    Matrix3x3 operator*(const Matrix3x3& b) const
    {
        Matrix3x3 r;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                r.m[i][j] = m[i][0] * b.m[0][j] + m[i][1] * b.m[1][j] + m[i][2] * b.m[2][j];
        return r;
    }

    float m[3][3] = {};
};

// Row vector times matrix: component j = p.x m[0][j] + p.y m[1][j] + p.z m[2][j].
inline Point operator*(const Point& p, const Matrix3x3& r)
{
    return Point(p.x * r.m[0][0] + p.y * r.m[1][0] + p.z * r.m[2][0],
                 p.x * r.m[0][1] + p.y * r.m[1][1] + p.z * r.m[2][1],
                 p.x * r.m[0][2] + p.y * r.m[1][2] + p.z * r.m[2][2]);
}
} // namespace Opcode
