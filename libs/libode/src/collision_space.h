#pragma once
// Spaces: geoms that hold geoms and report the pairs whose boxes overlap. Field order is binding
// (the collision engine writes cleanup and the hash levels directly). Callers clean a space
// (cleanGeoms) before colliding it; collide and collide2 never clean.
#include "array.h"
#include "collision_kernel.h"

struct dxSpace : public dxGeom
{
    int32_t count = 0;              // number of geoms in the space
    dxGeom* first = nullptr;        // newest geom first, chained through dxGeom::next
    int32_t cleanup = 1;            // 1: destroying the space destroys its geoms; 0: detaches
    int32_t current_index = 0;      // getGeom cache
    dxGeom* current_geom = nullptr; // null when the cache is invalid
    int32_t lock_count = 0;         // passes in progress

    explicit dxSpace(dSpaceID space);
    ~dxSpace() override;

    void computeAABB() override;
    virtual dxGeom* getGeom(int i);
    virtual void buildStableGroups();
    virtual void add(dxGeom* g);
    virtual void remove(dxGeom* g);
    virtual void dirty(dxGeom* g);
    // A geom of this space was enabled or disabled (dGeomEnable, dGeomDisable).
    virtual void enabledChanged() {}
    virtual void cleanGeoms() = 0;
    virtual void collide(void* data, dNearCallback* callback) = 0;
    virtual void collide2(void* data, dxGeom* geom, dNearCallback* callback) = 0;

protected:
    // Brings one geom reported dirty up to date: a space first cleans its own geoms.
    static void cleanDirtyGeom(dxGeom* g);
    // Detaches (cleanup 0) or destroys every geom still held; each tree space runs it in its own
    // destructor, while its blocks still exist.
    void releaseGeoms();
    // The list part of the base remove, for spaces that keep their own filing.
    void detachFromList(dxGeom* g);
};

// Takes g out of a list of geoms reported dirty, keeping the others' order.
void dRemoveFromDirtyList(dArray<dxGeom*>& list, dxGeom* g);

struct dxSimpleSpace : public dxSpace
{
    // The geoms reported dirty since the last cleaning, each once: cleaning visits these
    // instead of walking the whole list, where most geoms rest or are parked.
    dArray<dxGeom*> DirtyList;

    explicit dxSimpleSpace(dSpaceID space);
    void add(dxGeom* g) override;
    void remove(dxGeom* g) override;
    void dirty(dxGeom* g) override;
    void enabledChanged() override { EnabledStale = true; }
    void cleanGeoms() override;
    void collide(void* data, dNearCallback* callback) override;
    void collide2(void* data, dxGeom* geom, dNearCallback* callback) override;

    // The enabled geoms in list order, made again after a geom came, went, or was enabled or
    // disabled: a pass reads this instead of following the list past parked geoms. Read it only
    // at the start of a pass, before any callback (which may enable or disable a geom).
    const dArray<dxGeom*>& enabledGeoms();

private:
    dArray<dxGeom*> Enabled;
    bool EnabledStale = true;
};

// Working records of one hash pass; their storage stays with the space so that a pass allocates
// nothing once warm.
struct dxAABB
{
    dxAABB* next; // in the main or the big list
    int32_t level;
    int32_t dbounds[6]; // bounds in cells of 2^level, same order as aabb
    dxGeom* geom;
    int32_t index; // order of the geom among the main list's, oldest 0
    int32_t tester; // index of the last box whose search tested this one, -1 none
};

// A box's cell; the cells of one hash bucket lie side by side, in ascending box index.
struct dxHashNode
{
    int32_t x, y, z;
    int32_t level;
    int32_t index; // the box's
    dxAABB* aabb;
};

// A geom's box and bits as the pair filter reads them, copied side by side so that many
// queries of one space read one array instead of following its list.
struct dxBoxEntry
{
    dReal aabb[6];
    uint32_t category_bits;
    uint32_t collide_bits;
    dxGeom* geom;
};

struct dxHashScratch
{
    dArray<dxAABB> boxes;
    dArray<dxHashNode> nodes;
    dArray<int32_t> table; // first node of each bucket, and the end of the last
    dArray<uint8_t> levels; // whether a level holds a box of the main list, from the lowest
    dArray<dxBoxEntry> entries; // collide2 of many geoms (dSpaceCollide2 of two spaces)
};

struct dxHashSpace : public dxSimpleSpace
{
    int32_t global_minlevel = -3; // cells are never smaller than 2^minlevel
    int32_t global_maxlevel = 10; // boxes needing larger cells go to the big list
    dxHashScratch scratch;

    explicit dxHashSpace(dSpaceID space);
    void collide(void* data, dNearCallback* callback) override;
    // collide2 is the simple space's: disabled geoms of the space take no part, as in every
    // other kind, so that parked probes (the lens flares' rays) cost nothing.

    // collide2 of every enabled geom of a list, in list order, with the same pairs in the same
    // order; the space's boxes and bits are read once into an array for all of them.
    void collide2List(void* data, dxGeom* first, dNearCallback* callback);
};

// The pair filter of every space: same body, both bodies resting, category bits, box overlap
// (touching boxes pass) and each geom's own box test.
void collideAABBs(dxGeom* g1, dxGeom* g2, void* data, dNearCallback* callback);

// Whether two boxes are apart on some axis (a NaN bound counts as apart).
inline bool dAABBsApart(const dReal* a, const dReal* b)
{
    return !(a[0] <= b[1] && b[0] <= a[1] && a[2] <= b[3] && b[2] <= a[3] && a[4] <= b[5] &&
             b[4] <= a[5]);
}
