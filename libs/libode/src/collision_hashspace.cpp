#include <cmath>

#include "collision_space.h"

namespace
{
// The table's largest size; a size is a power of two so that a bucket is a mask of the address.
constexpr uint32_t k_MAX_TABLE_SIZE = 1u << 30;

// Cell size level of a box: the exponent of its largest extent. Unbounded boxes get the
// largest level and so go to the big list.
int32_t findLevel(const dReal* bounds)
{
    if (bounds[0] <= -dInfinity || bounds[1] >= dInfinity || bounds[2] <= -dInfinity ||
        bounds[3] >= dInfinity || bounds[4] <= -dInfinity || bounds[5] >= dInfinity)
        return 0x7FFFFFFF;
    dReal q = bounds[3] - bounds[2];
    dReal dx = bounds[1] - bounds[0];
    if (dx > q)
        q = dx;
    dReal dz = bounds[5] - bounds[4];
    if (dz > q)
        q = dz;
    int e = 0;
    std::frexp(q, &e);
    return e;
}

uint32_t getVirtualAddress(int32_t level, int32_t x, int32_t y, int32_t z)
{
    // Wrapping 32-bit arithmetic, taken unsigned.
    return 1000u * static_cast<uint32_t>(level) + 100u * static_cast<uint32_t>(x) +
           10u * static_cast<uint32_t>(y) + static_cast<uint32_t>(z);
}

// Cell bounds of a box at a level; false when a bound is not finite or leaves int32, which
// sends the box to the big list.
bool cellBounds(const dReal* bounds, int32_t level, int32_t dbounds[6])
{
    double cellsize = static_cast<double>(std::ldexp(1.0f, level));
    for (int i = 0; i < 6; i++)
    {
        if (!std::isfinite(bounds[i]))
            return false;
        double c = std::floor(static_cast<double>(static_cast<float>(bounds[i] / cellsize)));
        if (c < -2147483648.0 || c > 2147483647.0)
            return false;
        dbounds[i] = static_cast<int32_t>(c);
    }
    return true;
}

struct sHashPass
{
    dxHashScratch& s;
    void* data;
    dNearCallback* callback;
    dxAABB* mainList = nullptr; // newest geom first: descending index
    dxAABB* bigList = nullptr;
    int32_t n = 0;
    int32_t minlevel = 0;
    int32_t maxlevel = 0;
    uint32_t tableSize = 1;
    uint32_t tableMask = 0; // tableSize - 1

    void sortBoxes(dxHashSpace* space);
    void fillTable();
    void searchPairs();
    void testPair(dxAABB* a, dxAABB* b);
};

void sHashPass::sortBoxes(dxHashSpace* space)
{
    s.boxes.setSize(space->count);
    int32_t used = 0;
    maxlevel = space->global_minlevel - 1;
    minlevel = space->global_maxlevel + 1;
    const dArray<dxGeom*>& enabled = space->enabledGeoms();
    for (int32_t i = 0; i < enabled.getSize(); i++)
    {
        dxGeom* g = enabled[i];
        dxAABB* aabb = &s.boxes[used++];
        aabb->geom = g;
        aabb->tester = -1;
        int32_t level = findLevel(g->aabb);
        if (level < space->global_minlevel)
            level = space->global_minlevel;
        if (level <= space->global_maxlevel && cellBounds(g->aabb, level, aabb->dbounds))
        {
            aabb->next = mainList;
            mainList = aabb;
            aabb->level = level;
            if (level > maxlevel)
                maxlevel = level;
            if (level < minlevel)
                minlevel = level;
            aabb->index = n++;
        }
        else
        {
            aabb->next = bigList;
            bigList = aabb;
        }
    }
}

// The nodes of each bucket are stored together, counted first; they are placed from the
// bucket's end while the main list is walked newest first, so a bucket lists its boxes in
// ascending index.
void sHashPass::fillTable()
{
    if (n == 0)
        return;
    s.levels.setSize(maxlevel - minlevel + 1);
    for (int32_t i = 0; i <= maxlevel - minlevel; i++)
        s.levels[i] = 0;

    // Pairs meet by exact cell, in bucket order of index, so the table's size and hash decide
    // no order: only how many other cells share a bucket.
    tableSize = 1;
    while (tableSize < k_MAX_TABLE_SIZE && tableSize < 8 * static_cast<int64_t>(n))
        tableSize <<= 1;
    tableMask = tableSize - 1;
    s.table.setSize(static_cast<int32_t>(tableSize) + 1);
    int32_t* table = s.table.getData();
    for (uint32_t i = 0; i <= tableSize; i++)
        table[i] = 0;

    int32_t cells = 0;
    for (dxAABB* a = mainList; a; a = a->next)
    {
        s.levels[a->level - minlevel] = 1;
        const int32_t* d = a->dbounds;
        for (int32_t x = d[0]; x <= d[1]; x++)
            for (int32_t y = d[2]; y <= d[3]; y++)
                for (int32_t z = d[4]; z <= d[5]; z++)
                {
                    table[getVirtualAddress(a->level, x, y, z) & tableMask]++;
                    cells++;
                }
    }
    // Each bucket's count becomes its end.
    for (uint32_t i = 1; i < tableSize; i++)
        table[i] += table[i - 1];
    table[tableSize] = cells;
    s.nodes.setSize(cells);
    for (dxAABB* a = mainList; a; a = a->next)
    {
        const int32_t* d = a->dbounds;
        for (int32_t x = d[0]; x <= d[1]; x++)
            for (int32_t y = d[2]; y <= d[3]; y++)
                for (int32_t z = d[4]; z <= d[5]; z++)
                {
                    const uint32_t h = getVirtualAddress(a->level, x, y, z) & tableMask;
                    s.nodes[--table[h]] = {x, y, z, a->level, a->index, a};
                }
    }
}

// A pair is tested once, by the search that meets it first: two boxes of one level share their
// cells, so the search of the newer box (which runs first) meets the pair; a box of a higher level
// is met only by the lower box's search, which may meet it in several cells.
void sHashPass::testPair(dxAABB* a, dxAABB* b)
{
    if (b->tester == a->index)
        return;
    b->tester = a->index;
    collideAABBs(a->geom, b->geom, data, callback);
}

void sHashPass::searchPairs()
{
    const int32_t* table = s.table.getData();
    const dxHashNode* nodes = s.nodes.getData();
    for (dxAABB* a = mainList; a; a = a->next)
    {
        int32_t db[6];
        for (int i = 0; i < 6; i++)
            db[i] = a->dbounds[i];
        for (int32_t level = a->level; level <= maxlevel; level++)
        {
            if (s.levels[level - minlevel])
            {
                // On the box's own level only older boxes are new pairs; they lead each bucket.
                const int32_t below = level == a->level ? a->index : n;
                for (int32_t x = db[0]; x <= db[1]; x++)
                    for (int32_t y = db[2]; y <= db[3]; y++)
                        for (int32_t z = db[4]; z <= db[5]; z++)
                        {
                            const uint32_t h = getVirtualAddress(level, x, y, z) & tableMask;
                            const dxHashNode* end = nodes + table[h + 1];
                            for (const dxHashNode* node = nodes + table[h];
                                 node != end && node->index < below; ++node)
                            {
                                if (node->x == x && node->y == y && node->z == z &&
                                    node->level == level)
                                    testPair(a, node->aabb);
                            }
                        }
            }
            for (int i = 0; i < 6; i++)
                db[i] >>= 1; // floor division by 2
        }
    }
}
} // namespace

dxHashSpace::dxHashSpace(dSpaceID space) : dxSimpleSpace(space)
{
    type = dHashSpaceClass;
}

void dxHashSpace::collide(void* data, dNearCallback* callback)
{
    if (count < 2)
        return;
    lock_count++;

    sHashPass pass{scratch, data, callback};
    pass.sortBoxes(this);
    pass.fillTable();
    pass.searchPairs();

    for (dxAABB* a = pass.mainList; a; a = a->next)
        for (dxAABB* b = pass.bigList; b; b = b->next)
            collideAABBs(a->geom, b->geom, data, callback);
    for (dxAABB* a = pass.bigList; a; a = a->next)
        for (dxAABB* b = a->next; b; b = b->next)
            collideAABBs(a->geom, b->geom, data, callback);

    lock_count--;
}

void dxHashSpace::collide2List(void* data, dxGeom* first, dNearCallback* callback)
{
    if (lock_count != 0)
    {
        // A pass of this space is under way and its array may be in use: one query at a time.
        for (dxGeom* g = first; g; g = g->next)
        {
            if (g->gflags & GEOM_ENABLED)
                collide2(data, g, callback);
        }
        return;
    }
    lock_count++;
    dArray<dxBoxEntry>& entries = scratch.entries;
    entries.setSize(count);
    const dArray<dxGeom*>& enabled = enabledGeoms();
    int n = 0;
    for (; n < enabled.getSize(); n++)
    {
        dxGeom* g = enabled[n];
        dxBoxEntry& e = entries[n];
        for (int k = 0; k < 6; k++)
            e.aabb[k] = g->aabb[k];
        e.category_bits = g->category_bits;
        e.collide_bits = g->collide_bits;
        e.geom = g;
    }
    // Nothing a callback does moves a geom of this space or changes its bits while the space is
    // locked, so the array stays true for the whole walk. The bits and boxes are only a first
    // sieve: collideAABBs tests every pair that passes it, as collide2 would.
    for (dxGeom* q = first; q; q = q->next)
    {
        if (!(q->gflags & GEOM_ENABLED))
            continue;
        const dxBoxEntry* e = entries.getData();
        for (int i = 0; i < n; i++)
        {
            if (!((e[i].category_bits & q->collide_bits) || (e[i].collide_bits & q->category_bits)))
                continue;
            if (dAABBsApart(e[i].aabb, q->aabb))
                continue;
            collideAABBs(e[i].geom, q, data, callback);
        }
    }
    lock_count--;
}

dSpaceID dHashSpaceCreate(dSpaceID space)
{
    return new dxHashSpace(space);
}

void dHashSpaceSetLevels(dSpaceID space, int minlevel, int maxlevel)
{
    dxHashSpace* hash = static_cast<dxHashSpace*>(space);
    hash->global_minlevel = minlevel;
    hash->global_maxlevel = maxlevel;
}
