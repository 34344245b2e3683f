#pragma once
// Primitive geoms and the colliders between them. Every placeable primitive is centred on its
// position; its local axes are the columns of its rotation. Field order is binding (the
// collision engine adapter writes some of them directly, then calls dGeomMoved).
#include "collision_kernel.h"

struct dxSphere : public dxGeom
{
    dReal radius;
    dxSphere(dSpaceID space, dReal radius);
    void computeAABB() override;
};

struct dxBox : public dxGeom
{
    int trimesh_sat = 0; // nonzero: box-mesh collider uses its separating-axis form
    dVector3 side;       // full side lengths along the local axes
    dxBox(dSpaceID space, dReal lx, dReal ly, dReal lz);
    void computeAABB() override;
};

// Capsule: a segment of length lz along local z swept by a ball of radius.
struct dxCCylinder : public dxGeom
{
    dReal radius;
    dReal lz;
    dxCCylinder(dSpaceID space, dReal radius, dReal length);
    void computeAABB() override;
};

// Flat-ended cylinder of full length lz along local z.
struct dxCylinder : public dxGeom
{
    dReal radius;
    dReal lz;
    dxCylinder(dSpaceID space, dReal radius, dReal length);
    void computeAABB() override;
};

// The half space a x + b y + c z <= d; (a, b, c) is the unit normal out of the solid side.
struct dxPlane : public dxGeom
{
    dReal p[4];
    dxPlane(dSpaceID space, dReal a, dReal b, dReal c, dReal d);
    void computeAABB() override;
};

// Segment from the position along local z.
struct dxRay : public dxGeom
{
    dReal length;
    dxRay(dSpaceID space, dReal length);
    void computeAABB() override;
};

// Wraps obj (placeable, in no space, bound to no body) whose own placement is relative to the
// transform's frame.
struct dxGeomTransform : public dxGeom
{
    dxGeom* obj = nullptr; // owned when cleanup is nonzero
    int cleanup = 0;
    int infomode = 0;   // nonzero: contacts name the transform as their first geom
    dVector3 final_pos; // obj's world pose from the last computeFinalTx
    dMatrix3 final_R;

    explicit dxGeomTransform(dSpaceID space);
    ~dxGeomTransform() override;
    void computeAABB() override;
    void computeFinalTx();
};

void makePlaneNormalUnitLength(dReal p[4]);

dColliderFn dCollideSphereSphere;
dColliderFn dCollideSphereBox;
dColliderFn dCollideSpherePlane;
dColliderFn dCollideBoxBox;
dColliderFn dCollideBoxPlane;
dColliderFn dCollideCCylinderSphere;
dColliderFn dCollideCCylinderBox;
dColliderFn dCollideCCylinderCCylinder;
dColliderFn dCollideCCylinderPlane;
dColliderFn dCollideRaySphere;
dColliderFn dCollideRayBox;
dColliderFn dCollideRayCCylinder;
dColliderFn dCollideRayPlane;
dColliderFn dCollideCylinderBox;
dColliderFn dCollideCylinderSphere;
dColliderFn dCollideTransform;

// Chooses m of the n 2D points p (x, y pairs, n <= 16), the first being i0, spread by angle
// about their centroid.
void cullPoints(int n, const dReal p[], int m, int i0, int iret[]);
// q v q* (v rotated by q when q is a unit quaternion).
void dQuatTransform(const dQuaternion q, const dReal* v, dReal* out);

// Box-box core: contacts of box 1 (p1, R1, side1) against box 2, normal from box 1 towards
// box 2 (the wrapper negates it). Writes at most min(flags count, 8) records.
int dBoxBox(const dVector3 p1, const dMatrix3 R1, const dVector3 side1, const dVector3 p2,
            const dMatrix3 R2, const dVector3 side2, dVector3 normal, dReal* depth,
            int* return_code, int flags, dContactGeom* contact, int skip);
