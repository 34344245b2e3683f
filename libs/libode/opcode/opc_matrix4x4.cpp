/*
 * Chains transforms and inverts rigid ones. As points are row vectors, a * b applies a first, then
 * b.
 */
#include "opc_matrix4x4.h"

namespace Opcode
{
Matrix4x4 Matrix4x4::operator*(const Matrix4x4& b) const
{
    Matrix4x4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = m[i][0] * b.m[0][j] + m[i][1] * b.m[1][j] + m[i][2] * b.m[2][j] +
                        m[i][3] * b.m[3][j];
    return r;
}

void InvertPRMatrix(Matrix4x4& dest, const Matrix4x4& src)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            dest.m[i][j] = src.m[j][i];
    // Minus the old translation measured along each row of the rotation; without rotation, (1, 2,
    // 3) becomes (-1, -2, -3).
    for (int j = 0; j < 3; ++j)
        dest.m[3][j] = -(src.m[3][0] * src.m[j][0] + src.m[3][1] * src.m[j][1] +
                         src.m[3][2] * src.m[j][2]);
    dest.m[0][3] = 0.0f;
    dest.m[1][3] = 0.0f;
    dest.m[2][3] = 0.0f;
    dest.m[3][3] = 1.0f;
}
} // namespace Opcode
