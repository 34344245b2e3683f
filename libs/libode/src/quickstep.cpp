#include "step.h"

#include <cmath>

#include "memory.h"

// The iterative island stepper: projected SOR over the joints' rows with warm start and periodic
// reshuffling, then integration. Rows are 12 floats: linear and angular part for the first
// body, then for the second.

namespace
{
uint32_t g_uRandSeed = 0;

constexpr int k_ROW = 12;

struct sLcpRows
{
    int m;
    dReal* J;      // m rows of 12, overwritten
    const int* jb; // 2 per row: island body indices, -1 none
    dReal* lambda;
    dReal* rhs; // overwritten
    dReal* lo;
    dReal* hi;
    const dReal* cfm;
    const int* findex; // absolute row index, -1 none
};

template <class T> T* scratch(dxWorld* w, size_t count)
{
    return static_cast<T*>(dxScratchAlloc(w, count * sizeof(T)));
}

dReal dot6(const dReal* a, const dReal* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3] + a[4] * b[4] + a[5] * b[5];
}

void computeInvMJt(const sLcpRows& r, dReal* iMJ, dxBody* const* body, const dReal* invI)
{
    for (int i = 0; i < r.m; i++)
    {
        const dReal* J = r.J + i * k_ROW;
        dReal* out = iMJ + i * k_ROW;
        for (int side = 0; side < 2; side++)
        {
            int b = r.jb[i * 2 + side];
            if (b < 0)
                continue;
            dReal k = body[b]->invMass;
            for (int j = 0; j < 3; j++)
                out[side * 6 + j] = k * J[side * 6 + j];
            dMultiply0_331(out + side * 6 + 3, invI + b * 12, J + side * 6 + 3);
        }
    }
}

void sorLcp(dxWorld* w, const sLcpRows& r, int nb, dxBody* const* body, const dReal* invI,
            dReal* cforce)
{
    const int m = r.m;
    for (int i = 0; i < m; i++)
        r.lambda[i] *= 0.9f;
    dReal* hicopy = scratch<dReal>(w, static_cast<size_t>(m));
    for (int i = 0; i < m; i++)
        hicopy[i] = r.hi[i];

    dReal* iMJ = scratch<dReal>(w, static_cast<size_t>(m) * k_ROW);
    dSetZero(iMJ, m * k_ROW);
    computeInvMJt(r, iMJ, body, invI);

    dSetZero(cforce, nb * 6);
    for (int i = 0; i < m; i++)
    {
        for (int side = 0; side < 2; side++)
        {
            int b = r.jb[i * 2 + side];
            if (b < 0)
                continue;
            for (int k = 0; k < 6; k++)
                cforce[b * 6 + k] += iMJ[i * k_ROW + side * 6 + k] * r.lambda[i];
        }
    }

    dReal* Ad = scratch<dReal>(w, static_cast<size_t>(m));
    for (int i = 0; i < m; i++)
    {
        dReal* J = r.J + i * k_ROW;
        const dReal* M = iMJ + i * k_ROW;
        dReal sum = dot6(M, J);
        if (r.jb[i * 2 + 1] >= 0)
            sum += dot6(M + 6, J + 6);
        Ad[i] = w->qs.w / (sum + r.cfm[i]);
    }
    for (int i = 0; i < m; i++)
    {
        dReal* J = r.J + i * k_ROW;
        for (int k = 0; k < k_ROW; k++)
            J[k] *= Ad[i];
        r.rhs[i] *= Ad[i];
        Ad[i] *= r.cfm[i];
    }

    // Unbounded-by-others rows first, so friction rows see fresh normal forces.
    int* order = scratch<int>(w, static_cast<size_t>(m));
    int n = 0;
    for (int i = 0; i < m; i++)
        if (r.findex[i] < 0)
            order[n++] = i;
    for (int i = 0; i < m; i++)
        if (r.findex[i] >= 0)
            order[n++] = i;

    for (int iteration = 0; iteration < w->qs.num_iterations; iteration++)
    {
        if ((iteration & 7) == 0 && m >= 2)
        {
            for (int i = 1; i < m; i++)
            {
                int swapi = dRandInt(i + 1);
                int tmp = order[i];
                order[i] = order[swapi];
                order[swapi] = tmp;
            }
        }
        for (int o = 0; o < m; o++)
        {
            int i = order[o];
            if (r.findex[i] >= 0)
            {
                r.hi[i] = dFabs(hicopy[i] * r.lambda[r.findex[i]]);
                r.lo[i] = -r.hi[i];
            }
            const dReal* J = r.J + i * k_ROW;
            int b1 = r.jb[i * 2];
            int b2 = r.jb[i * 2 + 1];
            dReal delta = r.rhs[i] - r.lambda[i] * Ad[i];
            delta -= dot6(cforce + b1 * 6, J);
            if (b2 >= 0)
                delta -= dot6(cforce + b2 * 6, J + 6);

            dReal newlambda = r.lambda[i] + delta;
            if (newlambda < r.lo[i])
            {
                delta = r.lo[i] - r.lambda[i];
                r.lambda[i] = r.lo[i];
            }
            else if (newlambda > r.hi[i])
            {
                delta = r.hi[i] - r.lambda[i];
                r.lambda[i] = r.hi[i];
            }
            else
            {
                r.lambda[i] = newlambda;
            }
            const dReal* M = iMJ + i * k_ROW;
            for (int k = 0; k < 6; k++)
                cforce[b1 * 6 + k] += delta * M[k];
            if (b2 >= 0)
                for (int k = 0; k < 6; k++)
                    cforce[b2 * 6 + k] += delta * M[6 + k];
        }
    }
}

void multiplyJtLambda(dReal* out, const dReal* J, int col, const dReal* lambda, int rows)
{
    for (int k = 0; k < 6; k++)
        out[k] = 0;
    for (int i = 0; i < rows; i++)
        for (int k = 0; k < 6; k++)
            out[k] += lambda[i] * J[i * k_ROW + col + k];
}

dReal sinc(dReal x)
{
    if (dFabs(x) < 0.0001f)
        return 1 - x * x * 0.16666667f;
    return dSin(x) / x;
}

} // namespace

void dRandSetSeed(uint32_t s)
{
    g_uRandSeed = s;
}

uint32_t dRandGetSeed()
{
    return g_uRandSeed;
}

uint32_t dRand()
{
    g_uRandSeed = g_uRandSeed * 1664525u + 1013904223u;
    return g_uRandSeed;
}

int dRandInt(int n)
{
    uint32_t r = dRand();
    uint32_t un = static_cast<uint32_t>(n);
    if (un <= 65536)
    {
        r ^= r >> 16;
        if (un <= 256)
        {
            r ^= r >> 8;
            if (un <= 16)
            {
                r ^= r >> 4;
                if (un <= 4)
                {
                    r ^= r >> 2;
                    if (un <= 2)
                        r ^= r >> 1;
                }
            }
        }
    }
    return static_cast<int>(r % un);
}

void dxStepBody(dxBody* b, dReal h)
{
    for (int i = 0; i < 3; i++)
        b->pos[i] += h * b->lvel[i];

    if (b->flags & dxBodyFlagFiniteRotation)
    {
        dReal irv[3] = {0, 0, 0};
        dQuaternion qr;
        dReal hh = h * 0.5f;
        if (b->flags & dxBodyFlagFiniteRotationAxis)
        {
            dReal k = dDot(b->finite_rot_axis, b->avel);
            dReal frv[3];
            for (int i = 0; i < 3; i++)
            {
                frv[i] = b->finite_rot_axis[i] * k;
                irv[i] = b->avel[i] - frv[i];
            }
            dReal theta = k * hh;
            qr[0] = dCos(theta);
            dReal s = sinc(theta) * hh;
            for (int i = 0; i < 3; i++)
                qr[i + 1] = frv[i] * s;
        }
        else
        {
            dReal theta = dLength(b->avel) * hh;
            qr[0] = dCos(theta);
            dReal s = sinc(theta) * hh;
            for (int i = 0; i < 3; i++)
                qr[i + 1] = b->avel[i] * s;
        }
        dQuaternion q2;
        dQMultiply0(q2, qr, b->q);
        for (int i = 0; i < 4; i++)
            b->q[i] = q2[i];
        if (b->flags & dxBodyFlagFiniteRotationAxis)
        {
            // The orthogonal part is added with half a step (hh, not h); kept so on purpose.
            dVector4 dq;
            dWtoDQ(irv, b->q, dq);
            for (int i = 0; i < 4; i++)
                b->q[i] += hh * dq[i];
        }
    }
    else
    {
        dVector4 dq;
        dWtoDQ(b->avel, b->q, dq);
        for (int i = 0; i < 4; i++)
            b->q[i] += h * dq[i];
    }
    dNormalise4(b->q);
    dQtoR(b->q, b->R);
    for (dxGeom* g = b->geom; g; g = dGeomGetBodyNext(g))
        dGeomMoved(g);
}

void dxQuickStepper(dxWorld* world, dxBody* const* body, int nb, dxJoint* const* joint, int nj,
                    dReal stepsize)
{
    const dxScratchMark mark = dxScratchGetMark(world);
    const dReal h = stepsize;
    const dReal h1 = dRecip(stepsize);

    for (int i = 0; i < nb; i++)
        body[i]->tag = i;

    dReal* invI = scratch<dReal>(world, static_cast<size_t>(nb) * 12);
    for (int i = 0; i < nb; i++)
    {
        dxBody* b = body[i];
        dMatrix3 tmp;
        dMultiply0_333(tmp, b->R, b->invI);
        dMultiply2_333(invI + i * 12, tmp, b->R);
        dMatrix3 Iw;
        dMultiply0_333(tmp, b->R, b->mass.I);
        dMultiply2_333(Iw, tmp, b->R);
        // Gyroscopic torque.
        dReal L[3];
        dReal gyro[3];
        dMultiply0_331(L, Iw, b->avel);
        dCross(gyro, b->avel, L);
        for (int k = 0; k < 3; k++)
            b->tacc[k] -= gyro[k];
    }

    for (int i = 0; i < nb; i++)
    {
        dxBody* b = body[i];
        if (b->flags & dxBodyNoGravity)
            continue;
        const dReal* g = (b->flags & dxBodyOwnGravity) ? b->gravity : world->gravity;
        for (int k = 0; k < 3; k++)
            b->facc[k] += b->mass.mass * g[k];
    }

    // Joints without rows this step are dropped; the others keep their order.
    dxJoint** jnt = scratch<dxJoint*>(world, static_cast<size_t>(nj));
    int* jm = scratch<int>(world, static_cast<size_t>(nj));
    int* ofs = scratch<int>(world, static_cast<size_t>(nj));
    int njk = 0;
    int m = 0;
    for (int i = 0; i < nj; i++)
    {
        dxJoint::Info1 info1 = {0, 0};
        joint[i]->joint_class->getInfo1(joint[i], &info1);
        if (info1.m > 0)
        {
            jnt[njk] = joint[i];
            jm[njk] = info1.m;
            ofs[njk] = m;
            m += info1.m;
            njk++;
        }
    }

    dReal* cforce = scratch<dReal>(world, static_cast<size_t>(nb) * 6);
    if (m > 0)
    {
        const size_t um = static_cast<size_t>(m);
        dReal* J = scratch<dReal>(world, um * k_ROW);
        dReal* Jcopy = scratch<dReal>(world, um * k_ROW);
        dReal* c = scratch<dReal>(world, um);
        dReal* cfm = scratch<dReal>(world, um);
        dReal* lo = scratch<dReal>(world, um);
        dReal* hi = scratch<dReal>(world, um);
        dReal* rhs = scratch<dReal>(world, um);
        dReal* lambda = scratch<dReal>(world, um);
        int* findex = scratch<int>(world, um);
        int* jb = scratch<int>(world, um * 2);
        dSetZero(J, m * k_ROW);
        for (int i = 0; i < m; i++)
        {
            c[i] = 0;
            cfm[i] = world->global_cfm;
            lo[i] = -dInfinity;
            hi[i] = dInfinity;
            findex[i] = -1;
        }

        for (int i = 0; i < njk; i++)
        {
            dxJoint::Info2 info;
            info.fps = h1;
            info.erp = world->global_erp;
            info.J1l = J + ofs[i] * k_ROW;
            info.J1a = info.J1l + 3;
            info.J2l = info.J1l + 6;
            info.J2a = info.J1l + 9;
            info.rowskip = k_ROW;
            info.c = c + ofs[i];
            info.cfm = cfm + ofs[i];
            info.lo = lo + ofs[i];
            info.hi = hi + ofs[i];
            info.findex = findex + ofs[i];
            jnt[i]->joint_class->getInfo2(jnt[i], &info);
            for (int k = 0; k < jm[i]; k++)
                if (findex[ofs[i] + k] >= 0)
                    findex[ofs[i] + k] += ofs[i];
        }

        for (int i = 0; i < m * k_ROW; i++)
            Jcopy[i] = J[i];

        for (int i = 0; i < njk; i++)
        {
            dxBody* b1 = jnt[i]->node[0].body;
            dxBody* b2 = jnt[i]->node[1].body;
            for (int k = 0; k < jm[i]; k++)
            {
                jb[(ofs[i] + k) * 2] = b1->tag;
                jb[(ofs[i] + k) * 2 + 1] = b2 ? b2->tag : -1;
            }
        }

        dReal* tmp1 = scratch<dReal>(world, static_cast<size_t>(nb) * 6);
        for (int i = 0; i < nb; i++)
        {
            dxBody* b = body[i];
            dReal* t = tmp1 + i * 6;
            for (int k = 0; k < 3; k++)
                t[k] = b->facc[k] * b->invMass + b->lvel[k] * h1;
            dMultiply0_331(t + 3, invI + i * 12, b->tacc);
            for (int k = 0; k < 3; k++)
                t[3 + k] += b->avel[k] * h1;
        }

        for (int i = 0; i < m; i++)
        {
            const dReal* Ji = J + i * k_ROW;
            dReal sum = dot6(Ji, tmp1 + jb[i * 2] * 6);
            if (jb[i * 2 + 1] >= 0)
                sum += dot6(Ji + 6, tmp1 + jb[i * 2 + 1] * 6);
            rhs[i] = c[i] * h1 - sum;
        }
        for (int i = 0; i < m; i++)
            cfm[i] *= h1;

        for (int i = 0; i < m; i++)
            lambda[i] = 0;
        for (int i = 0; i < njk; i++)
            for (int k = 0; k < jm[i]; k++)
                lambda[ofs[i] + k] = jnt[i]->lambda[k];

        sLcpRows rows = {m, J, jb, lambda, rhs, lo, hi, cfm, findex};
        sorLcp(world, rows, nb, body, invI, cforce);

        for (int i = 0; i < njk; i++)
            for (int k = 0; k < jm[i]; k++)
                jnt[i]->lambda[k] = lambda[ofs[i] + k];

        for (int i = 0; i < nb; i++)
        {
            dxBody* b = body[i];
            for (int k = 0; k < 3; k++)
            {
                b->lvel[k] += h * cforce[i * 6 + k];
                b->avel[k] += h * cforce[i * 6 + 3 + k];
            }
        }

        for (int i = 0; i < njk; i++)
        {
            dJointFeedback* fb = jnt[i]->feedback;
            if (!fb)
                continue;
            dReal data[6];
            multiplyJtLambda(data, Jcopy + ofs[i] * k_ROW, 0, lambda + ofs[i], jm[i]);
            for (int k = 0; k < 3; k++)
            {
                fb->f1[k] = data[k];
                fb->t1[k] = data[3 + k];
            }
            if (jnt[i]->node[1].body)
            {
                multiplyJtLambda(data, Jcopy + ofs[i] * k_ROW, 6, lambda + ofs[i], jm[i]);
                for (int k = 0; k < 3; k++)
                {
                    fb->f2[k] = data[k];
                    fb->t2[k] = data[3 + k];
                }
            }
        }
    }

    for (int i = 0; i < nb; i++)
    {
        dxBody* b = body[i];
        for (int k = 0; k < 3; k++)
        {
            b->lvel[k] += h * b->invMass * b->facc[k];
            b->tacc[k] *= h;
        }
        dReal dw[3];
        dMultiply0_331(dw, invI + i * 12, b->tacc);
        for (int k = 0; k < 3; k++)
            b->avel[k] += dw[k];
    }

    for (int i = 0; i < nb; i++)
        dxStepBody(body[i], h);

    for (int i = 0; i < nb; i++)
    {
        dxBody* b = body[i];
        for (int k = 0; k < 3; k++)
        {
            b->facc[k] = 0;
            b->tacc[k] = 0;
        }
    }
    dxScratchRelease(world, mark);
}
