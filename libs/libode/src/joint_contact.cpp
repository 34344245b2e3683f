/*
 * Turns one contact point into solver rows in two passes. The first pass decides how many rows the
 * surface needs and stores the count in the_m; the second reads the_m to know which friction rows
 * to fill, so it has to run after the first. Row 0 pushes along the normal, with a target speed
 * taken from penetration depth or bounce. Rows 1 and 2 resist sliding along two tangents.
 */
#include "joint.h"

// The contact joint: one non-penetration row and up to two friction rows per contact point.

static void contactGetInfo1(dxJoint* j, dxJoint::Info1* info)
{
    dxJointContact* c = static_cast<dxJointContact*>(j);
    dSurfaceParameters& s = c->contact.surface;
    // Negative friction is written back as zero, so the second pass reads the clamped value.
    if (s.mu < 0)
        s.mu = 0;
    int m;
    int nub;
    if (s.mode & dContactMu2)
    {
        if (s.mu2 < 0)
            s.mu2 = 0;
        m = 1 + (s.mu > 0 ? 1 : 0) + (s.mu2 > 0 ? 1 : 0);
        nub = (s.mu == dInfinity ? 1 : 0) + (s.mu2 == dInfinity ? 1 : 0);
    }
    else
    {
        // Without a second coefficient both tangents share mu: 0.5 gives three rows and nub 0,
        // infinity gives three rows and nub 2.
        m = (s.mu > 0) ? 3 : 1;
        nub = (s.mu == dInfinity) ? 2 : 0;
    }
    c->the_m = m;
    info->m = m;
    info->nub = nub;
}

static void contactGetInfo2(dxJoint* j, dxJoint::Info2* info)
{
    dxJointContact* jc = static_cast<dxJointContact*>(j);
    const dContact& ct = jc->contact;
    const dSurfaceParameters& sp = ct.surface;
    dxBody* b1 = j->node[0].body;
    dxBody* b2 = j->node[1].body;
    const int s = info->rowskip;
    const dReal* pos = ct.geom.pos;

    dReal c1[3];
    dReal c2[3] = {0, 0, 0};
    for (int i = 0; i < 3; i++)
    {
        c1[i] = pos[i] - b1->pos[i];
        if (b2)
            c2[i] = pos[i] - b2->pos[i];
    }
    // Attached with only its second body given: that body stands first, so flip the normal.
    dReal n[4];
    for (int i = 0; i < 3; i++)
        n[i] = (j->flags & dJOINT_REVERSE) ? -ct.geom.normal[i] : ct.geom.normal[i];
    n[3] = 0;

    auto setRows = [&](int row, const dReal* dir)
    {
        dReal t[3];
        for (int i = 0; i < 3; i++)
            info->J1l[row * s + i] = dir[i];
        // The point's speed along dir is dir dot v plus (c1 cross dir) dot w, hence this angular
        // part. Body 2 gets the opposite signs, so the row measures relative speed.
        dCross(t, c1, dir);
        for (int i = 0; i < 3; i++)
            info->J1a[row * s + i] = t[i];
        if (b2)
        {
            dCross(t, c2, dir);
            for (int i = 0; i < 3; i++)
            {
                info->J2l[row * s + i] = -dir[i];
                info->J2a[row * s + i] = -t[i];
            }
        }
    };

    setRows(0, n);
    dReal erp = (sp.mode & dContactSoftERP) ? sp.soft_erp : info->erp;
    dReal depth = ct.geom.depth - j->world->contactp.min_depth;
    if (depth < 0)
        depth = 0;
    dReal k = info->fps * erp;
    // At fps 60 and erp 0.2, k is 12, so a depth of 0.01 beyond min_depth asks for 0.12. The
    // max_vel cap keeps a deep overlap from throwing the bodies apart.
    info->c[0] = k * depth;
    if (info->c[0] > j->world->contactp.max_vel)
        info->c[0] = j->world->contactp.max_vel;
    if (sp.mode & dContactSoftCFM)
        info->cfm[0] = sp.soft_cfm;

    if (sp.mode & dContactBounce)
    {
        // Reads row 0 back, so setRows(0, n) must come first. A negative value means approach: -2
        // with bounce 0.5 asks for 1, and the larger of that and the depth correction wins. A
        // negative bounce_vel turns bouncing off.
        dReal outgoing = dDot(info->J1l, b1->lvel) + dDot(info->J1a, b1->avel);
        if (b2)
            outgoing += dDot(info->J2l, b2->lvel) + dDot(info->J2a, b2->avel);
        if (sp.bounce_vel >= 0 && -outgoing > sp.bounce_vel)
        {
            dReal newc = -sp.bounce * outgoing;
            if (newc > info->c[0])
                info->c[0] = newc;
        }
    }
    info->lo[0] = 0;
    info->hi[0] = dInfinity;

    if (jc->the_m >= 2)
    {
        dReal t1[4];
        dReal t2[4];
        if (sp.mode & dContactFDir1)
        {
            dCopyVector3(t1, ct.fdir1);
            dCross(t2, n, t1);
        }
        else
        {
            dPlaneSpace(n, t1, t2);
        }
        setRows(1, t1);
        if (sp.mode & dContactMotion1)
            info->c[1] = sp.motion1;
        info->lo[1] = -sp.mu;
        info->hi[1] = sp.mu;
        // Index 0 ties this row to the normal row, so its bounds scale with the normal force
        // instead of being fixed force limits.
        if (sp.mode & dContactApprox1_1)
            info->findex[1] = 0;
        if (sp.mode & dContactSlip1)
            info->cfm[1] = sp.slip1;

        if (jc->the_m >= 3)
        {
            setRows(2, t2);
            if (sp.mode & dContactMotion2)
                info->c[2] = sp.motion2;
            if (sp.mode & dContactMu2)
            {
                info->lo[2] = -sp.mu2;
                info->hi[2] = sp.mu2;
            }
            else
            {
                info->lo[2] = -sp.mu;
                info->hi[2] = sp.mu;
            }
            if (sp.mode & dContactApprox1_2)
                info->findex[2] = 0;
            if (sp.mode & dContactSlip2)
                info->cfm[2] = sp.slip2;
        }
    }
}

dxJointClass dx_contact_class = {sizeof(dxJointContact), nullptr, &contactGetInfo1,
                                 &contactGetInfo2, dJointTypeContact};
