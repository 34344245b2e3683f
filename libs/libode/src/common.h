#pragma once
// Shared base of the physics library. Where things live:
//   common.h   numeric types (dReal, dVector3, dVector4, dMatrix3, dQuaternion), dInfinity, dPI
//   odemath.h  vector, matrix, rotation and quaternion routines, Cholesky, dMass and dMassCheck,
//              dPlaneSpace
//   memory.h   dAlloc / dFree / dRealloc (into the memory manager), dDebug, dMessage
//   array.h    dArrayBase with its growth rule, typed dArray<T> and dLocalArray<T, N>
//   objects.h  dxWorld, dxBody, dxJoint and their satellites (field lists are binding: the
//              engine adapters write them directly), body and joint flags, the joint-class table
//   world.h    world and body operations (dWorldCreate, dBodyCreate, ...)
//   joint.h    joint records of every class, joint creation, attachment, groups and setters
//   step.h     dxProcessIslands, dInternalHandleAutoDisabling, dxQuickStepper, dxStepBody
//   contact.h  dContactGeom, dSurfaceParameters and dContact with the surface mode bits
// The collision kernel, geoms and spaces (collision.h and its kin) include these headers.
#include <cfloat>
#include <cstdint>

typedef float dReal;
typedef dReal dVector3[4]; // x, y, z; the fourth float is zero and read by nobody
typedef dReal dVector4[4];
typedef dReal dMatrix3[4 * 3]; // three rows of four; the fourth column is zero
typedef dReal dMatrix4[4 * 4];
typedef dReal dQuaternion[4]; // w, x, y, z

// The largest finite float, not the IEEE infinity: bounds compare and multiply safely.
constexpr dReal dInfinity = FLT_MAX;
constexpr dReal dPI = 3.1415927f;

struct dxWorld;
struct dxBody;
struct dxJoint;
struct dxJointGroup;
struct dxGeom;
struct dxSpace;

typedef dxWorld* dWorldID;
typedef dxBody* dBodyID;
typedef dxJoint* dJointID;
typedef dxJointGroup* dJointGroupID;
typedef dxGeom* dGeomID;
typedef dxSpace* dSpaceID;
