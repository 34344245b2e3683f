#pragma once
// The geom record every shape and space derives from, the collider table and the helpers the
// colliders share. The field order of dxGeom is binding: the collision engine adapter reads and
// writes type, gflags, data, body, pos, R, aabb, category_bits and collide_bits directly.
#include <cstddef>
#include "collision.h"

// gflags bits
constexpr uint32_t GEOM_DIRTY = 0x1u;     // moved since its space last cleaned it
constexpr uint32_t GEOM_AABB_BAD = 0x2u;  // aabb is stale
constexpr uint32_t GEOM_PLACEABLE = 0x4u; // has pos and R
constexpr uint32_t GEOM_ENABLED = 0x8u;   // takes part in space collision: dGeomEnable

// Root of every geom; its allocation goes through the library's allocation hook.
struct dBase
{
    static void* operator new(size_t size) noexcept; // null when the hook yields none
    static void operator delete(void* p, size_t size);
};

// Own placement of a placeable geom that has no body.
struct dxPosR
{
    dVector3 pos;
    dMatrix3 R;
};

struct dxGeom : public dBase
{
    int32_t type = -1; // class number; -1 until the class constructor sets it
    uint32_t gflags = 0;
    void* data = nullptr;   // owner's data (the collision engine's object id)
    dxBody* body = nullptr; // borrowed; geoms of a body chain through body_next
    dxGeom* body_next = nullptr;
    dReal* pos = nullptr; // the body's pos, the own dxPosR's, or null when not placeable
    dReal* R = nullptr;
    uint32_t test_pass = 0;       // plus spaces: pass of the last query tested against it
    dxGeom* next = nullptr;       // next geom of its space's list
    dxGeom* block_next = nullptr; // tree spaces: next geom of its block; plus: last query geom
    void* tome = nullptr;         // simple/hash: the link pointing at it; trees: its block
    dxSpace* parent_space = nullptr;
    dReal aabb[6] = {}; // min x, max x, min y, max y, min z, max z
    uint32_t category_bits = 0xFFFFFFFFu;
    uint32_t collide_bits = 0xFFFFFFFFu;

    dxGeom(dSpaceID space, int is_placeable);
    virtual ~dxGeom();
    virtual void computeAABB() = 0;
    // 0: this geom cannot touch the box; anything else: maybe.
    virtual int AABBTest(dxGeom* o, dReal aabb[6]);

    void recomputeAABB()
    {
        if (gflags & GEOM_AABB_BAD)
        {
            computeAABB();
            gflags &= ~GEOM_AABB_BAD;
        }
    }
    void bodyRemove();

    dxGeom(const dxGeom&) = delete;
    dxGeom& operator=(const dxGeom&) = delete;
};

inline bool dGeomIsSpace(const dxGeom* g)
{
    return g->type >= dFirstSpaceClass && g->type <= dLastSpaceClass;
}

// Record k of a contact array.
inline dContactGeom* CONTACT(dContactGeom* first, int k, int skip)
{
    return reinterpret_cast<dContactGeom*>(reinterpret_cast<char*>(first) +
                                           static_cast<ptrdiff_t>(k) * skip);
}

// Fills the collider table once (again after dCloseCollisionKernel).
void initColliders();
// Stores a collider for [i][j] (and reversed at [j][i]) where those entries are empty. The
// triangle-mesh geom calls this for its pairs from dInitTriMeshColliders.
void setCollider(int i, int j, dColliderFn* fn);
// Whether the table has been filled since start-up or the last close.
bool dCollidersFilled();

int dCollideSpaceGeom(dGeomID o1, dGeomID o2, int flags, dContactGeom* contact, int skip);
