/*
 * Checks the inverse of a rigid transform by carrying points there and back, and the box
 * containment test against a fixed outer box of half size 2. Expected values are worked out by
 * hand from simple shifts and from turns of 45 and 90 degrees.
 */
#include <gtest/gtest.h>

#include "opc_matrix4x4.h"
#include "opc_obb.h"

using namespace Opcode;

TEST(Matrix4x4, InvertPRMatrixUndoesARigidTransform)
{
    Matrix4x4 m;
    m.Identity();
    m.SetTrans(Point(1, 2, 3));
    Matrix4x4 inv;
    InvertPRMatrix(inv, m);
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(inv.m[i][j], i == j ? 1.0f : 0.0f);
        EXPECT_EQ(inv.m[i][3], 0.0f);
    }
    EXPECT_EQ(inv.GetTrans(), Point(-1, -2, -3));
    EXPECT_EQ(inv.m[3][3], 1.0f);

    // 90 degrees about z (x goes to y) then (1, 0, 0): the inverse carries (1, 1, 0) to (1, 0, 0).
    Matrix4x4 r;
    r.Identity();
    // Points are row vectors multiplied from the left, so row 0 is where x goes, (0, 1, 0), and
    // row 1 is where y goes, (-1, 0, 0).
    r.m[0][0] = 0;
    r.m[0][1] = 1;
    r.m[1][0] = -1;
    r.m[1][1] = 0;
    r.SetTrans(Point(1, 0, 0));
    // The inverse can't just negate the shift; it must turn it back as well, which gives (0, 1, 0)
    // here and not (-1, 0, 0).
    InvertPRMatrix(inv, r);
    const Point p = Point(1, 1, 0) * inv;
    EXPECT_FLOAT_EQ(p.x, 1.0f);
    EXPECT_FLOAT_EQ(p.y, 0.0f);
    EXPECT_FLOAT_EQ(p.z, 0.0f);
    const Point back = p * r;
    EXPECT_FLOAT_EQ(back.x, 1.0f);
    EXPECT_FLOAT_EQ(back.y, 1.0f);
}

TEST(OBB, IsInsideCountsTouchingFacesAndRejectsBoxesSticking_out)
{
    struct sCase
    {
        const char* m_pName;
        Point m_InnerCenter;
        float m_fInnerHalf;
        bool m_bRotated;
        bool m_bInside;
    };
    // Turned by 45 degrees, a half size h reaches h * 1.414 along x and y: 1.6 gives 2.26 and
    // sticks out of 2, while 1.4 gives 1.98 and fits. Unturned, a reach of exactly 2 still counts
    // as inside.
    const sCase cases[] = {
        {"half size 1 in half size 2", Point(0, 0, 0), 1.0f, false, true},
        {"moved to 1.5 sticks out", Point(1.5f, 0, 0), 1.0f, false, false},
        {"identical boxes", Point(0, 0, 0), 2.0f, false, true},
        {"touching a face from inside", Point(1, 0, 0), 1.0f, false, true},
        {"rotated 45 degrees sticks out", Point(0, 0, 0), 1.6f, true, false},
        {"rotated 45 degrees fits", Point(0, 0, 0), 1.4f, true, true},
    };
    OBB outer;
    outer.mCenter = Point(0, 0, 0);
    outer.mExtents = Point(2, 2, 2);
    outer.mRot.Identity();
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        OBB inner;
        inner.mCenter = c.m_InnerCenter;
        inner.mExtents = Point(c.m_fInnerHalf, c.m_fInnerHalf, c.m_fInnerHalf);
        inner.mRot.Identity();
        if (c.m_bRotated)
        {
            const float s = 0.70710678f;
            inner.mRot.m[0][0] = s;
            inner.mRot.m[0][1] = s;
            inner.mRot.m[1][0] = -s;
            inner.mRot.m[1][1] = s;
        }
        EXPECT_EQ(inner.IsInside(outer), c.m_bInside);
    }
}
