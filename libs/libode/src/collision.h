#pragma once
// Public face of the collision library: geom classes, the contact record, the flags word of a
// collider call, and the operations the engine adapters and the dynamics call. Records live in
//   collision_kernel.h   dxGeom, dxPosR, the collider table
//   collision_space.h    dxSpace, dxSimpleSpace, dxHashSpace
//   collision_std.h      sphere, box, capsule, cylinder, plane, ray, geom transform
//   collision_quadtreespace.h / collision_octreespace.h   the tree spaces and their plus twins
// Everything runs on the game's main thread; nothing here locks.
#include "common.h"
#include "contact.h" // dContactGeom

// Geom class numbers (dxGeom::type).
enum
{
    dSphereClass = 0,
    dBoxClass,
    dCCylinderClass,
    dCylinderClass,
    dPlaneClass,
    dRayClass,
    dGeomTransformClass,
    dTriMeshClass,
    dSimpleSpaceClass,
    dHashSpaceClass,
    dQuadTreeSpaceClass,
    dQuadTreePlusSpaceClass,
    dOctTreeSpaceClass,
    dOctTreePlusSpaceClass,
    dFirstUserClass,
    dLastUserClass = dFirstUserClass + 3,
    dGeomNumClasses,

    dFirstSpaceClass = dSimpleSpaceClass,
    dLastSpaceClass = dOctTreePlusSpaceClass,
};

// The flags word of a collider call: low 16 bits the most records wanted (0 counts as 1).
constexpr uint32_t NUMC_MASK = 0xFFFFu;
constexpr uint32_t CONTACT_TEST_ONLY = 0x80000000u;         // only "do they touch?"
constexpr uint32_t CONTACT_TOUCHED_TRIANGLES = 0x40000000u; // mesh keeps the touched triangles

// Ray options, kept in the ray geom's flag word.
constexpr uint32_t RAY_FIRSTCONTACT = 0x10000u;
constexpr uint32_t RAY_BACKFACECULL = 0x20000u;
constexpr uint32_t RAY_CLOSEST_HIT = 0x40000u;

// A collider writes at most (flags & NUMC_MASK) records, record k at contact + k * skip bytes,
// and returns how many it wrote.
typedef int dColliderFn(dGeomID o1, dGeomID o2, int flags, dContactGeom* contact, int skip);
typedef void dNearCallback(void* data, dGeomID o1, dGeomID o2);

// Geoms.
void dGeomDestroy(dGeomID g); // leaves its space and its body, then frees
void dGeomSetBody(dGeomID g, dBodyID b);
dBodyID dGeomGetBody(dGeomID g);
dGeomID dGeomGetBodyNext(dGeomID g); // next geom of the same body
void dGeomSetPosition(dGeomID g, dReal x, dReal y, dReal z);
void dGeomSetRotation(dGeomID g, const dMatrix3 R);
const dReal* dGeomGetPosition(dGeomID g);
const dReal* dGeomGetRotation(dGeomID g);
void dGeomGetAABB(dGeomID g, dReal aabb[6]); // computed first when stale
int dGeomGetClass(dGeomID g);
dSpaceID dGeomGetSpace(dGeomID g);
void dGeomMoved(dGeomID g);
// Whether a geom takes part in its space's passes; change it only through these two, which tell
// the space (a simple or hash space keeps a list of its enabled geoms).
void dGeomEnable(dGeomID g);
void dGeomDisable(dGeomID g);
int dCollide(dGeomID o1, dGeomID o2, int flags, dContactGeom* contact, int skip);

// The library's close step: the next geom or space constructor fills the collider table again.
void dCloseCollisionKernel();

// Primitive geoms (space may be null).
dGeomID dCreateSphere(dSpaceID space, dReal radius);
dGeomID dCreateBox(dSpaceID space, dReal lx, dReal ly, dReal lz);
dGeomID dCreateCCylinder(dSpaceID space, dReal radius, dReal length);
dGeomID dCreateCylinder(dSpaceID space, dReal radius, dReal length);
dGeomID dCreatePlane(dSpaceID space, dReal a, dReal b, dReal c, dReal d);
dGeomID dCreateRay(dSpaceID space, dReal length);
dGeomID dCreateGeomTransform(dSpaceID space);
void dGeomSphereSetRadius(dGeomID sphere, dReal radius);
void dGeomBoxSetLengths(dGeomID box, dReal lx, dReal ly, dReal lz);
void dGeomCCylinderSetParams(dGeomID capsule, dReal radius, dReal length);
void dGeomCylinderSetParams(dGeomID cylinder, dReal radius, dReal length);
void dGeomPlaneSetParams(dGeomID plane, dReal a, dReal b, dReal c, dReal d);
void dGeomRaySetLength(dGeomID ray, dReal length);
void dGeomRaySetParams(dGeomID ray, int firstContact, int backfaceCull);
void dGeomRaySetClosestHit(dGeomID ray, int closestHit);
void dGeomTransformSetGeom(dGeomID transform, dGeomID obj);
void dGeomTransformSetCleanup(dGeomID transform, int mode);
void dGeomTransformSetInfo(dGeomID transform, int mode);

// Spaces.
dSpaceID dSimpleSpaceCreate(dSpaceID space);
dSpaceID dHashSpaceCreate(dSpaceID space);
void dHashSpaceSetLevels(dSpaceID space, int minlevel, int maxlevel);
dSpaceID dQuadTreeSpaceCreate(dSpaceID space, const dVector3 Center, const dVector3 Extents,
                              int Depth);
dSpaceID dQuadTreePlusSpaceCreate(dSpaceID space, const dVector3 Center, const dVector3 Extents,
                                  int Depth);
dSpaceID dOctTreeSpaceCreate(dSpaceID space, const dVector3 Center, const dVector3 Extents,
                             int Depth);
dSpaceID dOctTreePlusSpaceCreate(dSpaceID space, const dVector3 Center, const dVector3 Extents,
                                 int Depth);
// Links a moving tree to a static plus tree of the same kind, centre, extents and depth;
// either space may be destroyed first. Returns 0 (and links nothing) for other pairs.
int dSpaceLinkTrees(dSpaceID moving, dSpaceID plus);
void dSpaceDestroy(dSpaceID space);
void dSpaceSetCleanup(dSpaceID space, int mode);
int dSpaceGetCleanup(dSpaceID space);
void dSpaceAdd(dSpaceID space, dGeomID g);
void dSpaceRemove(dSpaceID space, dGeomID g);
int dSpaceGetNumGeoms(dSpaceID space);
dGeomID dSpaceGetGeom(dSpaceID space, int i);
void dSpaceClean(dSpaceID space);
void dSpaceCollide(dSpaceID space, void* data, dNearCallback* callback);
void dSpaceCollide2(dGeomID o1, dGeomID o2, void* data, dNearCallback* callback);
void dSpaceBuildStableGroups(dSpaceID space);
