#include "step.h"

#include <cstdint>

#include "memory.h"

// The iterative island stepper: projected SOR over the joints' rows with warm start and periodic
// reshuffling, then integration. Joints write rows of 12 floats (linear and angular part for the
// first body, then for the second); the solver keeps each body's half of a row as 4-float vectors.

// The orders of an island of m rows after each of its shuffles, as positions in the order before
// the first, and the generator's state after each. The generator starts at 0 for every island,
// so the shuffles depend on m alone: drawn once per world, they are copies for every step after.
struct dxShuffleRows
{
    int32_t m;
    int32_t count;  // shuffles held
    uint32_t* seed; // count; owned
    int32_t* perm;  // count * m; owned
};

// A block of the table's entries; the entries follow the header, 16-byte aligned.
struct dxShuffleChunk
{
    dxShuffleChunk* next;
    size_t size; // bytes after the header
    size_t used;
    size_t pad;
};

namespace
{
uint32_t g_uRandSeed = 0;

constexpr int k_ROW = 12;

// Four floats handled as one. The compiler applies each operation lane by lane, exactly as four
// scalar operations would (no contraction: the build turns it off), and sums across lanes are
// written out in a fixed order, so a binary gives the same bits on every machine it runs on.
typedef dReal v4 __attribute__((vector_size(16)));

// A body's constraint force rate (cforce): linear and angular part, lane 3 unused. Aligned so
// that both parts load as one 8-float vector.
struct alignas(32) sForce
{
    v4 l;
    v4 a;
};

// One body's half of a row: J scaled by the row's Ad, and the inverse mass times J (iMJ).
struct sHalf
{
    v4 jl;
    v4 ja;
    v4 ml;
    v4 ma;
};

// Everything a sweep reads and writes of a row, in three cache lines: one per half (a row
// without a second body has a zero second half), then its scalars and its lambda. The sweeps
// walk rows by byte offset: every field of a row is then one load at a fixed distance from
// the offset, where separate arrays by index cost each row an address computation per array
// and the registers to hold their starts. The bounds are lo - a and hi + a with
// a = |hc * lambda of the row at fsrc|: a row bounded by another row's force (findex) has
// lo = hi = 0 and hc = its copy of hi; any other row has hc = 0 and fsrc = itself.
struct alignas(64) sSolverRow
{
    sHalf half[2];
    dReal rhs;   // scaled by Ad
    dReal adcfm; // Ad times cfm
    dReal lo;
    dReal hi;
    dReal hc;
    dReal lambda; // during the sweeps only; sRows::lambda before and after
    int32_t fsrc; // byte offset of the bounding row
    // Byte offsets of the bodies' force slots in cforce. A row with one body has as second the
    // first body's zero slot (a force that stays zero): a slot shared by every such row would
    // make each wait for the last one's store, where only rows of one body must wait.
    int32_t f1;
    int32_t f2;
};

static_assert(sizeof(sSolverRow) == 192, "a row is three cache lines");

int32_t rowOffset(int row)
{
    return row * static_cast<int32_t>(sizeof(sSolverRow));
}

sSolverRow& rowAt(sSolverRow* rows, int32_t offset)
{
    return *reinterpret_cast<sSolverRow*>(reinterpret_cast<char*>(rows) + offset);
}

sForce& forceAt(sForce* cforce, int32_t offset)
{
    return *reinterpret_cast<sForce*>(reinterpret_cast<char*>(cforce) + offset);
}

int32_t forceOffset(int body)
{
    return body * static_cast<int32_t>(sizeof(sForce));
}

// One island's step: its members and the scratch arrays the steps share.
struct sIsland
{
    dxWorld* world;
    dxBody* const* body;
    int nb;
    dReal h;
    dReal h1;      // 1 / h
    dReal* invI;   // world-frame inverse inertia per body
    v4* invIc;     // its columns, 3 per body, lane 3 zero
    dxJoint** jnt; // joints with rows, in island order
    int* jm;       // rows of each
    int* ofs;      // first row of each
    int njk;
    int m; // all rows
};

// The rows as the joints write them (J is kept unscaled, for the feedback) and their values.
struct sRows
{
    dReal* J;
    dReal* c;
    dReal* cfm;
    dReal* lo;
    dReal* hi;
    dReal* rhs;
    dReal* lambda;
    int* findex; // absolute row index, -1 none
    int* jb;     // 2 per row: island body indices, -1 none
};

template <class T> T* scratch(dxWorld* w, size_t count)
{
    return static_cast<T*>(dxScratchAlloc(w, count * sizeof(T)));
}

template <class T> T* alignedScratch(dxWorld* w, size_t count)
{
    const uintptr_t p =
        reinterpret_cast<uintptr_t>(dxScratchAlloc(w, count * sizeof(T) + alignof(T)));
    return reinterpret_cast<T*>((p + alignof(T) - 1) & ~static_cast<uintptr_t>(alignof(T) - 1));
}

dReal dot6(const dReal* a, const dReal* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3] + a[4] * b[4] + a[5] * b[5];
}

v4 splat(dReal x)
{
    return v4{x, x, x, x};
}

// Per body: tag = island index, the world-frame inverse inertia, gyroscopic torque.
void prepareBodies(sIsland& isl)
{
    isl.invI = scratch<dReal>(isl.world, static_cast<size_t>(isl.nb) * 12);
    isl.invIc = scratch<v4>(isl.world, static_cast<size_t>(isl.nb) * 3);
    for (int i = 0; i < isl.nb; i++)
    {
        dxBody* b = isl.body[i];
        b->tag = i;
        dMatrix3 tmp;
        dMultiply0_333(tmp, b->R, b->invI);
        dReal* invI = isl.invI + i * 12;
        dMultiply2_333(invI, tmp, b->R);
        for (int k = 0; k < 3; k++)
            isl.invIc[i * 3 + k] = v4{invI[k], invI[4 + k], invI[8 + k], 0};
        dMatrix3 Iw;
        dMultiply0_333(tmp, b->R, b->mass.I);
        dMultiply2_333(Iw, tmp, b->R);
        dReal L[3];
        dReal gyro[3];
        dMultiply0_331(L, Iw, b->avel);
        dCross(gyro, b->avel, L);
        for (int k = 0; k < 3; k++)
            b->tacc[k] -= gyro[k];
    }
}

void addGravity(const sIsland& isl)
{
    for (int i = 0; i < isl.nb; i++)
    {
        dxBody* b = isl.body[i];
        if (b->flags & dxBodyNoGravity)
            continue;
        const dReal* g = (b->flags & dxBodyOwnGravity) ? b->gravity : isl.world->gravity;
        for (int k = 0; k < 3; k++)
            b->facc[k] += b->mass.mass * g[k];
    }
}

// Joints without rows this step are dropped; the others keep their order.
void collectJoints(sIsland& isl, dxJoint* const* joint, int nj)
{
    isl.jnt = scratch<dxJoint*>(isl.world, static_cast<size_t>(nj));
    isl.jm = scratch<int>(isl.world, static_cast<size_t>(nj));
    isl.ofs = scratch<int>(isl.world, static_cast<size_t>(nj));
    isl.njk = 0;
    isl.m = 0;
    for (int i = 0; i < nj; i++)
    {
        dxJoint::Info1 info1 = {0, 0};
        joint[i]->joint_class->getInfo1(joint[i], &info1);
        if (info1.m > 0)
        {
            isl.jnt[isl.njk] = joint[i];
            isl.jm[isl.njk] = info1.m;
            isl.ofs[isl.njk] = isl.m;
            isl.m += info1.m;
            isl.njk++;
        }
    }
}

sRows allocateRows(const sIsland& isl)
{
    const size_t um = static_cast<size_t>(isl.m);
    sRows r;
    // Four floats more: the last row's last three are read as a 4-float vector.
    r.J = scratch<dReal>(isl.world, um * k_ROW + 4);
    r.c = scratch<dReal>(isl.world, um);
    r.cfm = scratch<dReal>(isl.world, um);
    r.lo = scratch<dReal>(isl.world, um);
    r.hi = scratch<dReal>(isl.world, um);
    r.rhs = scratch<dReal>(isl.world, um);
    r.lambda = scratch<dReal>(isl.world, um);
    r.findex = scratch<int>(isl.world, um);
    r.jb = scratch<int>(isl.world, um * 2);
    return r;
}

// Every joint writes its rows; findex becomes absolute and each row learns its bodies.
void fillRows(const sIsland& isl, const sRows& r)
{
    dSetZero(r.J, isl.m * k_ROW + 4);
    for (int i = 0; i < isl.m; i++)
    {
        r.c[i] = 0;
        r.cfm[i] = isl.world->global_cfm;
        r.lo[i] = -dInfinity;
        r.hi[i] = dInfinity;
        r.findex[i] = -1;
    }
    for (int i = 0; i < isl.njk; i++)
    {
        const int o = isl.ofs[i];
        dxJoint::Info2 info;
        info.fps = isl.h1;
        info.erp = isl.world->global_erp;
        info.J1l = r.J + o * k_ROW;
        info.J1a = info.J1l + 3;
        info.J2l = info.J1l + 6;
        info.J2a = info.J1l + 9;
        info.rowskip = k_ROW;
        info.c = r.c + o;
        info.cfm = r.cfm + o;
        info.lo = r.lo + o;
        info.hi = r.hi + o;
        info.findex = r.findex + o;
        isl.jnt[i]->joint_class->getInfo2(isl.jnt[i], &info);
        const int b1 = isl.jnt[i]->node[0].body->tag;
        const dxBody* b2 = isl.jnt[i]->node[1].body;
        for (int k = o; k < o + isl.jm[i]; k++)
        {
            if (r.findex[k] >= 0)
                r.findex[k] += o;
            r.jb[k * 2] = b1;
            r.jb[k * 2 + 1] = b2 ? b2->tag : -1;
        }
    }
}

// rhs = c / h minus J times the velocity the bodies would have without constraints, per h.
void computeRhs(const sIsland& isl, const sRows& r)
{
    dReal* tmp1 = scratch<dReal>(isl.world, static_cast<size_t>(isl.nb) * 6);
    for (int i = 0; i < isl.nb; i++)
    {
        dxBody* b = isl.body[i];
        dReal* t = tmp1 + i * 6;
        for (int k = 0; k < 3; k++)
            t[k] = b->facc[k] * b->invMass + b->lvel[k] * isl.h1;
        dMultiply0_331(t + 3, isl.invI + i * 12, b->tacc);
        for (int k = 0; k < 3; k++)
            t[3 + k] += b->avel[k] * isl.h1;
    }
    for (int i = 0; i < isl.m; i++)
    {
        const dReal* Ji = r.J + i * k_ROW;
        dReal sum = dot6(Ji, tmp1 + r.jb[i * 2] * 6);
        if (r.jb[i * 2 + 1] >= 0)
            sum += dot6(Ji + 6, tmp1 + r.jb[i * 2 + 1] * 6);
        r.rhs[i] = r.c[i] * isl.h1 - sum;
        r.cfm[i] *= isl.h1;
    }
}

void loadWarmStart(const sIsland& isl, const sRows& r)
{
    for (int i = 0; i < isl.njk; i++)
        for (int k = 0; k < isl.jm[i]; k++)
            r.lambda[isl.ofs[i] + k] = isl.jnt[i]->lambda[k];
}

typedef int32_t v4i __attribute__((vector_size(16)));

// Lane 3 made zero by a mask, in registers: setting the lane alone goes through memory, and the
// vector read back over that smaller store waits for it.
v4 zeroLane3(v4 v)
{
    const v4i keep = {-1, -1, -1, 0};
    return reinterpret_cast<v4>(reinterpret_cast<v4i>(v) & keep);
}

// Three floats of J as a 4-float vector (the fourth float read is the next one's, or padding).
v4 loadJ(const dReal* a)
{
    v4 r;
    __builtin_memcpy(&r, a, sizeof(r));
    return zeroLane3(r);
}

// One body's half of a row, lane 3 zero: J, iMJ (the inverse mass times the linear part, the
// world-frame inverse inertia times the angular part, each lane the row of dMultiply0_331) and
// the dot of iMJ with J, summed in dot6's order, so that every float is the scalar one.
struct sHalfParts
{
    v4 jl;
    v4 ja;
    v4 ml;
    v4 ma;
    dReal dot;
};

inline __attribute__((always_inline)) sHalfParts halfParts(const dxBody* b, const v4* invIc,
                                                           const dReal* J)
{
    sHalfParts p;
    p.jl = loadJ(J);
    p.ja = loadJ(J + 3);
    p.ml = zeroLane3(splat(b->invMass) * p.jl);
    p.ma = zeroLane3((invIc[0] * splat(p.ja[0]) + invIc[1] * splat(p.ja[1])) +
                     invIc[2] * splat(p.ja[2]));
    const v4 pl = p.ml * p.jl;
    const v4 pa = p.ma * p.ja;
    p.dot = ((((pl[0] + pl[1]) + pl[2]) + pa[0]) + pa[1]) + pa[2];
    return p;
}

sHalf scaledHalf(const sHalfParts& p, dReal Ad)
{
    return {p.jl * splat(Ad), p.ja * splat(Ad), p.ml, p.ma};
}

// The rows as the sweeps read them: iMJ, Ad = w / (J iMJ + cfm), J and rhs scaled by Ad. True
// when a row's two bodies are one (see sweepRowWide).
bool buildSolverRows(const sIsland& isl, const sRows& r, sSolverRow* rows)
{
    bool selfRow = false;
    for (int i = 0; i < isl.m; i++)
    {
        const dReal* J = r.J + i * k_ROW;
        const int b1 = r.jb[i * 2];
        const int b2 = r.jb[i * 2 + 1];
        const sHalfParts p1 = halfParts(isl.body[b1], isl.invIc + b1 * 3, J);
        dReal sum = p1.dot;
        sHalf h2{};
        dReal Ad;
        if (b2 >= 0)
        {
            const sHalfParts p2 = halfParts(isl.body[b2], isl.invIc + b2 * 3, J + 6);
            sum += p2.dot;
            Ad = isl.world->qs.w / (sum + r.cfm[i]);
            h2 = scaledHalf(p2, Ad);
        }
        else
        {
            Ad = isl.world->qs.w / (sum + r.cfm[i]);
        }
        sSolverRow& s = rows[i];
        s.half[0] = scaledHalf(p1, Ad);
        s.half[1] = h2;
        s.rhs = r.rhs[i] * Ad;
        s.adcfm = Ad * r.cfm[i];
        s.lo = r.lo[i];
        s.hi = r.hi[i];
        s.hc = 0;
        s.lambda = r.lambda[i];
        s.fsrc = rowOffset(i);
        s.f1 = forceOffset(b1);
        s.f2 = forceOffset(b2 >= 0 ? b2 : isl.nb + b1);
        if (r.findex[i] >= 0)
        {
            s.lo = 0;
            s.hi = 0;
            s.hc = r.hi[i];
            s.fsrc = rowOffset(r.findex[i]);
        }
        selfRow = selfRow || b1 == b2;
    }
    return selfRow;
}

// cforce of the warm start: every row's iMJ times its lambda, rows in ascending order.
void applyWarmStart(int m, const sSolverRow* rows, const dReal* lambda, sForce* cforce)
{
    for (int i = 0; i < m; i++)
    {
        const sHalf* h = rows[i].half;
        sForce& f1 = forceAt(cforce, rows[i].f1);
        sForce& f2 = forceAt(cforce, rows[i].f2);
        f1.l += h[0].ml * lambda[i];
        f1.a += h[0].ma * lambda[i];
        f2.l += h[1].ml * lambda[i];
        f2.a += h[1].ma * lambda[i];
    }
}

// Rows unbounded by others first, so friction rows see fresh normal forces; rows by byte offset.
int* orderRows(dxWorld* w, int m, const int* findex)
{
    int* order = scratch<int>(w, static_cast<size_t>(m));
    int n = 0;
    for (int i = 0; i < m; i++)
        if (findex[i] < 0)
            order[n++] = rowOffset(i);
    for (int i = 0; i < m; i++)
        if (findex[i] >= 0)
            order[n++] = rowOffset(i);
    return order;
}

// The generator's recurrence on a state of the caller's (dRand and dRandInt use the library's).
uint32_t nextRand(uint32_t& seed)
{
    seed = seed * 1664525u + 1013904223u;
    return seed;
}

// r % d without a division, which the shuffles would otherwise wait for once per row: the high
// half of (M r mod 2^64) d, with M = 2^64 / d rounded up, is r % d for every 32-bit r and d
// (Lemire, Kaser and Kurz, "Faster remainder by direct computation", 2019).
constexpr uint32_t k_FAST_DIVISORS = 1024;

struct sDivisors
{
    uint64_t m[k_FAST_DIVISORS];
};

constexpr sDivisors makeDivisors()
{
    sDivisors t{};
    for (uint32_t d = 1; d < k_FAST_DIVISORS; d++)
        t.m[d] = UINT64_MAX / d + 1; // d = 1 wraps to 0: every remainder by 1 is 0
    return t;
}

constexpr sDivisors k_DIVISORS = makeDivisors();

uint32_t remainderOf(uint32_t r, uint32_t d)
{
    if (d >= k_FAST_DIVISORS)
        return r % d;
    __extension__ typedef unsigned __int128 u128;
    const uint64_t low = k_DIVISORS.m[d] * r;
    return static_cast<uint32_t>((static_cast<u128>(low) * d) >> 64);
}

int randInt(uint32_t& seed, int n)
{
    uint32_t r = nextRand(seed);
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
    return static_cast<int>(remainderOf(r, un));
}

void shuffleRows(int* order, int m, uint32_t& seed)
{
    for (int i = 1; i < m; i++)
    {
        const int swapi = randInt(seed, i + 1);
        const int tmp = order[i];
        order[i] = order[swapi];
        order[swapi] = tmp;
    }
}

// Islands of more rows shuffle with the generator itself: a car's island has about 40 rows, and
// the tables of every row count up to this take about 100 KB.
constexpr int k_TABLE_ROWS = 128;

bool g_bTablesAllowed = true;

// Shuffles of one island's rows in a sweep of the given iterations (at 0, 8, 16, ...).
int shufflesOf(int m, int iterations)
{
    return m >= 2 ? (iterations + 7) / 8 : 0;
}

constexpr size_t k_SHUFFLE_CHUNK = 16 * 1024;

// Memory for an entry from the table's chunks; a new chunk is at least as large as all chunks
// so far, so that a world meeting many row counts adds few blocks.
void* shuffleBytes(dxShuffleTable& t, size_t bytes)
{
    bytes = (bytes + 15) & ~static_cast<size_t>(15);
    dxShuffleChunk* c = t.chunks;
    if (c == nullptr || c->used + bytes > c->size)
    {
        size_t held = 0;
        for (const dxShuffleChunk* h = t.chunks; h; h = h->next)
            held += h->size;
        size_t size = bytes > k_SHUFFLE_CHUNK ? bytes : k_SHUFFLE_CHUNK;
        size = size > held ? size : held;
        c = static_cast<dxShuffleChunk*>(dAlloc(sizeof(dxShuffleChunk) + size));
        c->next = t.chunks;
        c->size = size;
        c->used = 0;
        t.chunks = c;
    }
    void* p = reinterpret_cast<char*>(c) + sizeof(dxShuffleChunk) + c->used;
    c->used += bytes;
    return p;
}

dxShuffleRows* makeShuffleRows(dxShuffleTable& t, int m, int count)
{
    dxShuffleRows* e = static_cast<dxShuffleRows*>(shuffleBytes(t, sizeof(dxShuffleRows)));
    e->m = m;
    e->count = count;
    e->seed = static_cast<uint32_t*>(
        shuffleBytes(t, sizeof(uint32_t) * static_cast<size_t>(count)));
    e->perm = static_cast<int32_t*>(
        shuffleBytes(t, sizeof(int32_t) * static_cast<size_t>(count * m)));
    uint32_t seed = 0;
    for (int k = 0; k < count; k++)
    {
        int32_t* perm = e->perm + k * m;
        for (int j = 0; j < m; j++)
            perm[j] = k == 0 ? j : perm[j - m];
        shuffleRows(perm, m, seed);
        e->seed[k] = seed;
    }
    return e;
}

// The shuffles of an island of m rows whose generator starts at 0, made on first use; null
// where the island shuffles with the generator (no shuffle, or too many rows).
const dxShuffleRows* tableShuffles(dxWorld* w, int m)
{
    const int count = shufflesOf(m, w->qs.num_iterations);
    if (count == 0 || m > k_TABLE_ROWS)
        return nullptr;
    dxShuffleTable& t = w->shuffles;
    if (m >= t.size)
    {
        const int32_t size = m + 1 > 2 * t.size ? m + 1 : 2 * t.size;
        t.byRows = static_cast<dxShuffleRows**>(
            dRealloc(t.byRows, sizeof(dxShuffleRows*) * static_cast<size_t>(t.size),
                     sizeof(dxShuffleRows*) * static_cast<size_t>(size)));
        for (int32_t i = t.size; i < size; i++)
            t.byRows[i] = nullptr;
        t.size = size;
    }
    // An entry made for fewer iterations is left in its chunk until the world goes.
    dxShuffleRows*& e = t.byRows[m];
    if (e == nullptr || e->count < count)
        e = makeShuffleRows(t, m, count);
    return e;
}

// (lane 0 + lane 1) + (lane 2 + lane 3), the same sum in every lane.
v4 sumLanes(v4 v)
{
    const v4 t = v + __builtin_shufflevector(v, v, 1, 0, 3, 2);
    return t + __builtin_shufflevector(t, t, 2, 3, 0, 1);
}

// What a sweep reads and writes of an island, held by value: the rows' stores may alias
// anything, so fields read through a reference would be loaded again for every row.
struct sSweep
{
    const int* order;
    sSolverRow* rows;
    sForce* cforce;
    int m;
};

// One row of a Gauss-Seidel sweep: its lambda moves to the projection of its solution given the
// forces of all other rows on [lo, hi], and its change is added to its bodies' forces at once.
// Rows in random order make every branch a guess, so there are none: a missing second body is
// the zero force slot with a zero half row, the bounds of all rows share one formula, and the
// projection selects lanes.
inline __attribute__((always_inline)) void sweepRow(int offset, const sSweep& w)
{
    sSolverRow& s = rowAt(w.rows, offset);
    const sHalf* h = s.half;
    sForce& f1 = forceAt(w.cforce, s.f1);
    sForce& f2 = forceAt(w.cforce, s.f2);
    const dReal a = dFabs(s.hc * rowAt(w.rows, s.fsrc).lambda);
    const v4 dots = (h[0].jl * f1.l + h[0].ja * f1.a) + (h[1].jl * f2.l + h[1].ja * f2.a);
    const v4 old = splat(s.lambda);
    const v4 delta = splat(s.rhs - s.lambda * s.adcfm) - sumLanes(dots);
    const v4 next = old + delta;
    const v4 lo = splat(s.lo - a);
    const v4 hi = splat(s.hi + a);
    const auto below = next < lo;
    const auto clamped = below | (next > hi);
    const v4 bound = below ? lo : hi;
    const v4 change = clamped ? bound - old : delta;
    s.lambda = (clamped ? bound : next)[0];
    f1.l += change * h[0].ml;
    f1.a += change * h[0].ma;
    f2.l += change * h[1].ml;
    f2.a += change * h[1].ma;
}

// The same row on processors with 8-float vectors: a body's half row (J, then iMJ) and its force
// are each two 4-float parts held as one 8-float vector, so one operation does the work of two.
// Every lane sees the same operations in the same order as in sweepRow: the dot's parts are
// added as (J linear * f linear + J angular * f angular) per body, the first body's sum first.
// Both halves of a vector then hold the same sums (lane k + lane k + 4 in either order is one
// float), so the change reaches the forces without a widening on the chain from one row's
// forces to the next row's. Both bodies' forces are loaded before either is written: rows whose
// two bodies are one take sweepRow.
typedef dReal v8 __attribute__((vector_size(32)));

// AVX2 for the broadcasts from a register; the operations are AVX's, no fused multiply-add.
#define QS_WIDE __attribute__((target("avx2")))

QS_WIDE inline __attribute__((always_inline)) v8 load8(const v4* p)
{
    v8 r;
    __builtin_memcpy(&r, p, sizeof(r));
    return r;
}

QS_WIDE inline __attribute__((always_inline)) void store8(v4* p, v8 v)
{
    __builtin_memcpy(p, &v, sizeof(v));
}

QS_WIDE inline __attribute__((always_inline)) v8 splat8(dReal x)
{
    return v8{x, x, x, x, x, x, x, x};
}

// Lane k + lane k + 4 in every lane.
QS_WIDE inline __attribute__((always_inline)) v8 addHalves(v8 v)
{
    return v + __builtin_shufflevector(v, v, 4, 5, 6, 7, 0, 1, 2, 3);
}

// sumLanes in each half.
QS_WIDE inline __attribute__((always_inline)) v8 sumLanes8(v8 v)
{
    const v8 t = v + __builtin_shufflevector(v, v, 1, 0, 3, 2, 5, 4, 7, 6);
    return t + __builtin_shufflevector(t, t, 2, 3, 0, 1, 6, 7, 4, 5);
}

// Every lane sees sweepRow's operations on the row's scalars, hence its floats. A clamped row's
// change is its bound minus the old lambda, which needs neither next nor the forces: both
// differences are made beside the dot, so that after next only the two tests and the selections
// stand between one row's forces and the next row's.
QS_WIDE inline __attribute__((always_inline)) v8 absLanes(v8 v)
{
    typedef int32_t v8i __attribute__((vector_size(32)));
    return reinterpret_cast<v8>(reinterpret_cast<v8i>(v) & 0x7fffffff);
}

QS_WIDE inline __attribute__((always_inline)) void sweepRowWide(int offset, const sSweep& w)
{
    sSolverRow& s = rowAt(w.rows, offset);
    const sHalf* h = s.half;
    sForce& f1 = forceAt(w.cforce, s.f1);
    sForce& f2 = forceAt(w.cforce, s.f2);
    const v8 a = absLanes(splat8(s.hc) * splat8(rowAt(w.rows, s.fsrc).lambda));
    const v8 F1 = load8(&f1.l);
    const v8 F2 = load8(&f2.l);
    const v8 dots = addHalves(load8(&h[0].jl) * F1) + addHalves(load8(&h[1].jl) * F2);
    const v8 old = splat8(s.lambda);
    const v8 lo = splat8(s.lo) - a;
    const v8 hi = splat8(s.hi) + a;
    const v8 loChange = lo - old;
    const v8 hiChange = hi - old;
    const v8 delta = (splat8(s.rhs) - old * splat8(s.adcfm)) - sumLanes8(dots);
    const v8 next = old + delta;
    const auto below = next < lo;
    const auto above = next > hi;
    const v8 change = below ? loChange : (above ? hiChange : delta);
    s.lambda = (below ? lo : (above ? hi : next))[0];
    store8(&f1.l, F1 + change * load8(&h[0].ml));
    store8(&f2.l, F2 + change * load8(&h[1].ml));
}

// What projected SOR keeps of an island between its preparation and its sweeps.
struct sSor
{
    sRows r;
    sSolverRow* rows;
    int* order; // byte offsets of rows
    // With a table, the order before the first shuffle (order is then made from it); else order.
    int* base;
    const dxShuffleRows* table; // borrowed from the world; null: shuffles draw from seed
    int shuffle;                // shuffles done
    sForce* cforce; // one slot per body, then a zero slot per body
    uint32_t seed;  // the island's generator, reset to 0 for every island
    bool selfRow;   // a row whose two bodies are one
};

// The next shuffle of an island's rows: the table's order and generator state where it has one,
// which are those of drawing from a generator started at 0.
void reshuffle(sSor& sor, int m)
{
    if (sor.table == nullptr)
    {
        shuffleRows(sor.order, m, sor.seed);
        return;
    }
    const int32_t* perm = sor.table->perm + sor.shuffle * m;
    for (int j = 0; j < m; j++)
        sor.order[j] = sor.base[perm[j]];
    sor.seed = sor.table->seed[sor.shuffle];
    sor.shuffle++;
}

// Everything before the sweeps: damped warm start, solver rows, forces of the warm start, order.
void prepareSor(const sIsland& isl, sSor& sor, uint32_t seed)
{
    const int m = isl.m;
    const sRows& r = sor.r;
    for (int i = 0; i < m; i++)
        r.lambda[i] *= 0.9f;
    sor.rows = alignedScratch<sSolverRow>(isl.world, static_cast<size_t>(m));
    sor.selfRow = buildSolverRows(isl, r, sor.rows);
    for (int i = 0; i < 2 * isl.nb; i++)
        sor.cforce[i] = sForce{v4{}, v4{}};
    applyWarmStart(m, sor.rows, r.lambda, sor.cforce);
    sor.base = orderRows(isl.world, m, r.findex);
    sor.table = seed == 0 && g_bTablesAllowed ? tableShuffles(isl.world, m) : nullptr;
    sor.order = sor.table ? scratch<int>(isl.world, static_cast<size_t>(m)) : sor.base;
    sor.shuffle = 0;
    sor.seed = seed;
}

sSweep sweepOf(const sIsland& isl, const sSor& sor)
{
    return {sor.order, sor.rows, sor.cforce, isl.m};
}

void sweepIsland(const sSweep w)
{
    for (int o = 0; o < w.m; o++)
        sweepRow(w.order[o], w);
}

// The sweeps of up to k_GROUP islands. Each row of a sweep waits for the forces the row before it
// wrote, so one island's sweep is a chain of latencies; the islands share no body, so their rows
// are taken in turn and the processor overlaps the chains. Every island sees its own rows in its
// own order: the results are those of sweeping the islands one after the other.
constexpr int k_GROUP = 4;

void sweepGroup(const sIsland* isl, sSor* const* sor, int n, int iterations)
{
    sSweep w[k_GROUP];
    int common = isl[0].m;
    for (int k = 0; k < n; k++)
    {
        w[k] = sweepOf(isl[k], *sor[k]);
        common = isl[k].m < common ? isl[k].m : common;
    }
    for (int iteration = 0; iteration < iterations; iteration++)
    {
        for (int k = 0; k < n; k++)
        {
            if ((iteration & 7) == 0 && isl[k].m >= 2)
                reshuffle(*sor[k], isl[k].m);
        }
        if (n == 1)
        {
            sweepIsland(w[0]);
            continue;
        }
        for (int o = 0; o < common; o++)
        {
            for (int k = 0; k < n; k++)
                sweepRow(w[k].order[o], w[k]);
        }
        for (int k = 0; k < n; k++)
        {
            for (int o = common; o < w[k].m; o++)
                sweepRow(w[k].order[o], w[k]);
        }
    }
}

QS_WIDE void sweepIslandWide(const sSweep w)
{
    constexpr int k_AHEAD = 8;
    const int ahead = w.m - k_AHEAD;
    int o = 0;
    for (; o < ahead; o++)
    {
        sSolverRow& next = rowAt(w.rows, w.order[o + k_AHEAD]);
        __builtin_prefetch(&next.half[0]);
        __builtin_prefetch(&next.half[1]);
        __builtin_prefetch(&next.rhs);
        sweepRowWide(w.order[o], w);
    }
    for (; o < w.m; o++)
        sweepRowWide(w.order[o], w);
}

// sweepGroup's walk again, compiled for 8-float vectors: a template shared with sweepGroup would
// either carry that target into the narrow path (which must run where the processor lacks it)
// or call the wide row out of line for every row.
QS_WIDE void sweepGroupWide(const sIsland* isl, sSor* const* sor, int n, int iterations)
{
    sSweep w[k_GROUP];
    int common = isl[0].m;
    for (int k = 0; k < n; k++)
    {
        w[k] = sweepOf(isl[k], *sor[k]);
        common = isl[k].m < common ? isl[k].m : common;
    }
    for (int iteration = 0; iteration < iterations; iteration++)
    {
        for (int k = 0; k < n; k++)
        {
            if ((iteration & 7) == 0 && isl[k].m >= 2)
                reshuffle(*sor[k], isl[k].m);
        }
        if (n == 1)
        {
            sweepIslandWide(w[0]);
            continue;
        }
        for (int o = 0; o < common; o++)
        {
            for (int k = 0; k < n; k++)
                sweepRowWide(w[k].order[o], w[k]);
        }
        for (int k = 0; k < n; k++)
        {
            for (int o = common; o < w[k].m; o++)
                sweepRowWide(w[k].order[o], w[k]);
        }
    }
}

bool g_bWideAllowed = true;

// Whether this processor and its system run 8-float vectors (asked once) and they are allowed.
bool wideSweeps()
{
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide && g_bWideAllowed;
}

void multiplyJtLambda(dReal* out, const dReal* J, int col, const dReal* lambda, int rows)
{
    for (int k = 0; k < 6; k++)
        out[k] = 0;
    for (int i = 0; i < rows; i++)
        for (int k = 0; k < 6; k++)
            out[k] += lambda[i] * J[i * k_ROW + col + k];
}

// Constraint force and torque on each body of a joint with a feedback record.
void writeFeedback(const sIsland& isl, const sRows& r)
{
    for (int i = 0; i < isl.njk; i++)
    {
        dJointFeedback* fb = isl.jnt[i]->feedback;
        if (!fb)
            continue;
        const dReal* J = r.J + isl.ofs[i] * k_ROW;
        const dReal* lambda = r.lambda + isl.ofs[i];
        dReal data[6];
        multiplyJtLambda(data, J, 0, lambda, isl.jm[i]);
        for (int k = 0; k < 3; k++)
        {
            fb->f1[k] = data[k];
            fb->t1[k] = data[3 + k];
        }
        if (isl.jnt[i]->node[1].body)
        {
            multiplyJtLambda(data, J, 6, lambda, isl.jm[i]);
            for (int k = 0; k < 3; k++)
            {
                fb->f2[k] = data[k];
                fb->t2[k] = data[3 + k];
            }
        }
    }
}

// The rows of the island's joints and their solver state, up to the sweeps.
void beginConstraints(const sIsland& isl, sSor& sor, uint32_t seed)
{
    sor.r = allocateRows(isl);
    fillRows(isl, sor.r);
    computeRhs(isl, sor.r);
    loadWarmStart(isl, sor.r);
    sor.cforce = alignedScratch<sForce>(isl.world, static_cast<size_t>(isl.nb) * 2);
    prepareSor(isl, sor, seed);
}

// After the sweeps: warm start kept for the next step, velocities changed by the constraint forces.
void endConstraints(const sIsland& isl, const sSor& sor)
{
    const sRows& r = sor.r;
    for (int i = 0; i < isl.m; i++)
        r.lambda[i] = sor.rows[i].lambda;
    for (int i = 0; i < isl.njk; i++)
        for (int k = 0; k < isl.jm[i]; k++)
            isl.jnt[i]->lambda[k] = r.lambda[isl.ofs[i] + k];
    for (int i = 0; i < isl.nb; i++)
    {
        dxBody* b = isl.body[i];
        for (int k = 0; k < 3; k++)
        {
            b->lvel[k] += isl.h * sor.cforce[i].l[k];
            b->avel[k] += isl.h * sor.cforce[i].a[k];
        }
    }
    writeFeedback(isl, r);
}

// The accumulated forces and torques change the velocities.
void applyAccumulators(const sIsland& isl)
{
    for (int i = 0; i < isl.nb; i++)
    {
        dxBody* b = isl.body[i];
        for (int k = 0; k < 3; k++)
        {
            b->lvel[k] += isl.h * b->invMass * b->facc[k];
            b->tacc[k] *= isl.h;
        }
        dReal dw[3];
        dMultiply0_331(dw, isl.invI + i * 12, b->tacc);
        for (int k = 0; k < 3; k++)
            b->avel[k] += dw[k];
    }
}

dReal sinc(dReal x)
{
    if (dFabs(x) < 0.0001f)
        return 1 - x * x * 0.16666667f;
    return dSin(x) / x;
}

} // namespace

void dxShuffleTableFree(dxWorld* world)
{
    dxShuffleTable& t = world->shuffles;
    while (t.chunks != nullptr)
    {
        dxShuffleChunk* next = t.chunks->next;
        dFree(t.chunks, sizeof(dxShuffleChunk) + t.chunks->size);
        t.chunks = next;
    }
    if (t.byRows != nullptr)
        dFree(t.byRows, sizeof(dxShuffleRows*) * static_cast<size_t>(t.size));
    t.byRows = nullptr;
    t.size = 0;
}

void dxQuickStepAllowShuffleTables(bool allow)
{
    g_bTablesAllowed = allow;
}

void dxQuickStepAllowWideSweeps(bool allow)
{
    g_bWideAllowed = allow;
}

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
    return nextRand(g_uRandSeed);
}

int dRandInt(int n)
{
    return randInt(g_uRandSeed, n);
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

namespace
{
void beginIsland(const dxIslandRef& ref, sIsland& isl, sSor& sor, uint32_t seed)
{
    isl = sIsland{};
    isl.world = ref.world;
    isl.body = ref.body;
    isl.nb = ref.nb;
    isl.h = ref.stepsize;
    isl.h1 = dRecip(ref.stepsize);
    prepareBodies(isl);
    addGravity(isl);
    collectJoints(isl, ref.joint, ref.nj);
    sor.seed = seed;
    if (isl.m > 0)
        beginConstraints(isl, sor, seed);
}

void endIsland(const sIsland& isl, const sSor& sor)
{
    if (isl.m > 0)
        endConstraints(isl, sor);
    applyAccumulators(isl);
    for (int i = 0; i < isl.nb; i++)
        dxStepBody(isl.body[i], isl.h);
    for (int i = 0; i < isl.nb; i++)
    {
        dSetZero(isl.body[i]->facc, 3);
        dSetZero(isl.body[i]->tacc, 3);
    }
}

// Islands stepped in groups; each island's generator starts at the given state.
void stepIslands(const dxIslandRef* islands, int count, uint32_t seed)
{
    for (int first = 0; first < count; first += k_GROUP)
    {
        const int n = count - first < k_GROUP ? count - first : k_GROUP;
        dxWorld* world = islands[first].world;
        const dxScratchMark mark = dxScratchGetMark(world);
        sIsland isl[k_GROUP];
        sSor sor[k_GROUP];
        // The islands that have rows, in island order.
        sIsland solved[k_GROUP];
        sSor* solvedSor[k_GROUP];
        int ns = 0;
        for (int k = 0; k < n; k++)
        {
            beginIsland(islands[first + k], isl[k], sor[k], seed);
            if (isl[k].m > 0)
            {
                solved[ns] = isl[k];
                solvedSor[ns++] = &sor[k];
            }
        }
        bool selfRow = false;
        for (int k = 0; k < ns; k++)
            selfRow = selfRow || solvedSor[k]->selfRow;
        if (ns > 0 && wideSweeps() && !selfRow)
            sweepGroupWide(solved, solvedSor, ns, world->qs.num_iterations);
        else if (ns > 0)
            sweepGroup(solved, solvedSor, ns, world->qs.num_iterations);
        for (int k = 0; k < n; k++)
            endIsland(isl[k], sor[k]);
        // The library's generator ends as the last island left it.
        g_uRandSeed = sor[n - 1].seed;
        dxScratchRelease(world, mark);
    }
}
} // namespace

void dxQuickStepIslands(const dxIslandRef* islands, int count)
{
    stepIslands(islands, count, 0);
}

void dxQuickStepper(dxWorld* world, dxBody* const* body, int nb, dxJoint* const* joint, int nj,
                    dReal stepsize)
{
    const dxIslandRef island = {world, body, nb, joint, nj, stepsize};
    stepIslands(&island, 1, g_uRandSeed);
}
