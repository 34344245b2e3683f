#pragma once
// Helpers of the physics library tests: row arrays filled as the solver fills them, and a
// ground plane at y = 0 made of hand-made contacts (no collision library needed).
#include <cstring>

#include "joint.h"
#include "step.h"
#include "world.h"

struct sOdeRows
{
    dReal J[6 * 12];
    dReal c[6];
    dReal cfm[6];
    dReal lo[6];
    dReal hi[6];
    int32_t findex[6];
    dxJoint::Info1 info1;

    // getInfo1 then getInfo2 on the solver's defaults, as the stepper would call them.
    void build(dxJoint* j, dReal fps, dReal erp, dReal cfmDefault = 1e-5f)
    {
        memset(J, 0, sizeof(J));
        for (int i = 0; i < 6; i++)
        {
            c[i] = 0;
            cfm[i] = cfmDefault;
            lo[i] = -dInfinity;
            hi[i] = dInfinity;
            findex[i] = -1;
        }
        info1 = {0, 0};
        j->joint_class->getInfo1(j, &info1);
        if (info1.m == 0)
            return;
        dxJoint::Info2 info2;
        info2.fps = fps;
        info2.erp = erp;
        info2.J1l = J;
        info2.J1a = J + 3;
        info2.J2l = J + 6;
        info2.J2a = J + 9;
        info2.rowskip = 12;
        info2.c = c;
        info2.cfm = cfm;
        info2.lo = lo;
        info2.hi = hi;
        info2.findex = findex;
        j->joint_class->getInfo2(j, &info2);
    }
    const dReal* row(int r) const { return J + r * 12; }
};

// Contacts of an axis-aligned-at-rest box of half size 'half' against the plane y = 0: one per
// corner below the plane, attached to the body alone.
inline int addBoxGroundContacts(dxWorld* w, dxJointGroup* g, dxBody* b, const dReal* half,
                                const dSurfaceParameters& surface)
{
    int n = 0;
    for (int corner = 0; corner < 8; corner++)
    {
        dReal local[3] = {(corner & 1) ? half[0] : -half[0], (corner & 2) ? half[1] : -half[1],
                          (corner & 4) ? half[2] : -half[2]};
        dReal p[3];
        dMultiply0_331(p, b->R, local);
        for (int i = 0; i < 3; i++)
            p[i] += b->pos[i];
        if (p[1] >= 0)
            continue;
        dContact c;
        memset(&c, 0, sizeof(c));
        c.surface = surface;
        c.geom.pos[0] = p[0];
        c.geom.pos[1] = p[1];
        c.geom.pos[2] = p[2];
        c.geom.normal[1] = 1;
        c.geom.depth = -p[1];
        dJointAttach(dJointCreateContact(w, g, &c), b, nullptr);
        n++;
    }
    return n;
}
