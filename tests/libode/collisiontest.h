#pragma once
// Helpers of the collision tests: placing geoms, colliding into an array of dContact with the
// engine's stride, and checking the contact convention.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "collision_space.h"
#include "collision_std.h"
#include "coreservices.h"
#include "odemath.h"

constexpr int k_TEST_MAX_CONTACTS = 32;

inline void placeGeom(dGeomID g, dReal x, dReal y, dReal z)
{
    dGeomSetPosition(g, x, y, z);
}

inline void rotateGeom(dGeomID g, dReal ax, dReal ay, dReal az, dReal angle)
{
    dMatrix3 R;
    dRFromAxisAndAngle(R, ax, ay, az, angle);
    dGeomSetRotation(g, R);
}

// dCollide into dContact records, as the collision engine calls it.
struct sCollision
{
    dContact contacts[k_TEST_MAX_CONTACTS];
    int n = 0;

    int run(dGeomID a, dGeomID b, int flags)
    {
        memset(contacts, 0xCD, sizeof(contacts));
        n = dCollide(a, b, flags, &contacts[0].geom, sizeof(dContact));
        return n;
    }
    const dContactGeom& operator[](int i) const { return contacts[i].geom; }
    dReal maxDepth() const
    {
        dReal d = 0;
        for (int i = 0; i < n; i++)
            d = std::max(d, contacts[i].geom.depth);
        return d;
    }
};

// The convention every collider keeps: unit normal, depth >= 0, geoms named in call order,
// no more records than the flags allow.
inline void expectContactConvention(const sCollision& c, dGeomID a, dGeomID b, int flags)
{
    int limit = std::max(1, flags & 0xFFFF);
    EXPECT_LE(c.n, limit);
    for (int i = 0; i < c.n; i++)
    {
        SCOPED_TRACE(i);
        const dContactGeom& g = c[i];
        if (!(flags & static_cast<int>(CONTACT_TEST_ONLY)))
        {
            EXPECT_NEAR(dLength(g.normal), 1.0f, 1e-4f);
            EXPECT_TRUE(std::isfinite(g.pos[0]) && std::isfinite(g.pos[1]) &&
                        std::isfinite(g.pos[2]));
        }
        EXPECT_GE(g.depth, 0.0f);
        EXPECT_EQ(g.g1, a);
        EXPECT_EQ(g.g2, b);
    }
    // Records past the limit are never touched (the first may carry the geoms of a miss).
    unsigned char untouched[sizeof(dContact)];
    memset(untouched, 0xCD, sizeof(untouched));
    for (int i = std::max(c.n, 1); i < k_TEST_MAX_CONTACTS; i++)
        EXPECT_EQ(memcmp(&c.contacts[i], untouched, sizeof(dContact)), 0) << "record " << i;
}

// Pairs reported by a space's callback, each as (lower address, higher address).
struct sPairRecorder
{
    std::vector<std::pair<dGeomID, dGeomID>> pairs;

    static void callback(void* data, dGeomID a, dGeomID b)
    {
        auto* self = static_cast<sPairRecorder*>(data);
        self->pairs.emplace_back(std::min(a, b), std::max(a, b));
    }
    std::vector<std::pair<dGeomID, dGeomID>> sorted() const
    {
        auto s = pairs;
        std::sort(s.begin(), s.end());
        return s;
    }
};

// An axis-aligned box geom covering [x0, x1] x [y0, y1] x [z0, z1].
inline dGeomID makeBoxGeom(dSpaceID space, dReal x0, dReal x1, dReal y0, dReal y1, dReal z0,
                           dReal z1)
{
    dGeomID g = dCreateBox(space, x1 - x0, y1 - y0, z1 - z0);
    placeGeom(g, 0.5f * (x0 + x1), 0.5f * (y0 + y1), 0.5f * (z0 + z1));
    return g;
}
