#pragma once
// Records of the dynamics: world, body, joint base, joint nodes, joint classes and groups.
// The engine adapters read and write these fields directly, so names, order and meaning of the
// fields are fixed. Single-threaded: everything runs on the game's main thread.
#include "common.h"
#include "array.h"   // dArray held by value in dxJointGroup
#include "odemath.h" // dMass held by value

// Body flags (dxBody::flags).
enum : uint32_t
{
    dxBodyFlagFiniteRotation = 0x1,
    dxBodyFlagFiniteRotationAxis = 0x2,
    dxBodyDisabled = 0x4,
    dxBodyNoGravity = 0x8,
    dxBodyAutoDisable = 0x10,
    dxBodyOwnGravity = 0x20,
    dxBodyWakeOnForce = 0x40,
    dxBodyContactWhenDisabled = 0x80,
    dxBodyOwnStep = 0x100,
    dxBodyRestartIdleOnLeavingContact = 0x200,
    dxBodyStableGroupCandidate = 0x400,
};

// Thresholds are squared speeds; a value equal to its threshold counts as idle.
struct dxAutoDisable
{
    dReal horizontal_threshold; // lvel.x^2 + lvel.z^2
    dReal vertical_threshold;   // lvel.y^2
    dReal angular_threshold;    // avel . avel
    dReal idle_time;
    int32_t idle_steps;
};

struct dxQuickStepParameters
{
    int32_t num_iterations;
    dReal w; // over-relaxation factor
};

struct dxContactParameters
{
    dReal max_vel;   // largest correcting velocity of a contact row
    dReal min_depth; // surface layer: penetration up to it is not corrected
};

// Scratch memory of a world step: blocks that are kept and reused, so steps allocate nothing
// once warm. Allocation is LIFO through marks (step.cpp).
struct dxScratchBlock;
struct dxWorldScratch
{
    dxScratchBlock* first = nullptr;
    dxScratchBlock* current = nullptr;
};

struct dxShuffleRows;
struct dxShuffleChunk;

// The shuffles of an island's rows when its generator starts at 0, by row count (see quickstep).
struct dxShuffleTable
{
    dxShuffleRows** byRows = nullptr; // owned; entries in the chunks, null where not made yet
    int32_t size = 0;                 // entries of byRows
    dxShuffleChunk* chunks = nullptr; // owned, newest first
};

struct dxWorld
{
    dxBody* firstbody;   // newest first
    dxJoint* firstjoint; // newest first
    int32_t nb;
    int32_t nj;
    dVector3 gravity;
    dReal global_erp;
    dReal global_cfm;
    dxAutoDisable adis; // defaults copied into each new body
    int32_t adis_mode;  // 0 none, 1 auto-disable, 2 with the leaving-contact rule
    dxQuickStepParameters qs;
    dxContactParameters contactp;
    dxWorldScratch scratch; // owned; freed by dWorldDestroy
    dxShuffleTable shuffles; // owned; freed by dWorldDestroy
};

struct dxJointNode;

struct dxBody
{
    dxWorld* world;
    dxBody* next;
    dxBody** tome;  // the link that points at this body
    void* userdata; // owner's; never read by the library
    int32_t tag;    // stepper's scratch
    dxJointNode* firstjoint;
    dxBody* group_next; // stable group ring; null outside a group
    uint32_t flags;
    dVector3 gravity; // with dxBodyOwnGravity
    dReal own_step;   // with dxBodyOwnStep
    dxGeom* geom;     // first attached geom; geoms chain through body_next
    dMass mass;
    dMatrix3 invI;
    dReal invMass;
    dVector3 pos;
    dQuaternion q;
    dMatrix3 R; // always the matrix of q
    dVector3 lvel;
    dVector3 avel; // world frame
    dVector3 facc; // world frame, cleared by each step of the body
    dVector3 tacc;
    dVector3 finite_rot_axis;
    dReal max_linear_speed;
    dReal max_angular_speed;
    dxAutoDisable adis;
    dReal adis_timeleft;
    int32_t adis_stepsleft;
    uint8_t adis_left_contact;
};

// A joint's link to one body. Node 1 sits in the first body's list and node 0 in the second's,
// so a node found in a body's list names the body at the other end.
struct dxJointNode
{
    dxJoint* joint;
    dxBody* body;
    dxJointNode* next;
};

struct dJointFeedback
{
    dVector3 f1; // force on the first body
    dVector3 t1; // torque on the first body
    dVector3 f2;
    dVector3 t2;
};

// Joint flags (dxJoint::flags).
enum : uint32_t
{
    dJOINT_INGROUP = 0x1, // lives in a joint group's arena
    dJOINT_REVERSE = 0x2, // attached with its only body given second
};

enum
{
    dJointTypeNone = 0,
    dJointTypeBall = 1,
    dJointTypeHinge = 2,
    dJointTypeSlider = 3,
    dJointTypeContact = 4,
    dJointTypeUniversal = 5,
    dJointTypeHinge2 = 6,
    dJointTypeFixed = 7,
    dJointTypeNull = 8,
    dJointTypeAMotor = 9,
};

struct dxJointClass;

struct dxJoint
{
    struct Info1
    {
        int32_t m;   // rows this step, 0 to 6
        int32_t nub; // unbounded rows (not read by the solver)
    };

    // Row arrays handed to getInfo2; see the joint classes for what each class writes.
    struct Info2
    {
        dReal fps; // 1 / step size
        dReal erp;
        dReal* J1l;
        dReal* J1a;
        dReal* J2l;
        dReal* J2a;
        int32_t rowskip; // floats between rows of J1l..J2a
        dReal* c;
        dReal* cfm;
        dReal* lo;
        dReal* hi;
        int32_t* findex; // relative to the joint's first row; -1 none
    };

    dxWorld* world; // null once a grouped joint was deactivated
    dxJoint* next;
    dxJoint** tome;
    void* userdata;
    int32_t tag;
    dxJointClass* joint_class;
    uint32_t flags;
    dxJointNode node[2];
    dJointFeedback* feedback; // borrowed from the owner; null when none
    dReal lambda[6];          // forces of the last step; warm start of the next
};

struct dxJointClass
{
    int32_t size; // whole record
    void (*init)(dxJoint*);
    void (*getInfo1)(dxJoint*, dxJoint::Info1*);
    void (*getInfo2)(dxJoint*, dxJoint::Info2*);
    int32_t typenum;
};

// Arena stack of a joint group. Arenas are 16384 bytes, begin with dObStackArena and hand out
// 16-byte aligned blocks; emptying rewinds without releasing.
struct dObStackArena
{
    dObStackArena* next;
    int32_t used; // bytes used, header included
};

struct dObStack
{
    dObStackArena* first = nullptr;
    dObStackArena* last = nullptr;
    dObStackArena* current_arena = nullptr;
    int32_t current_ofs = 0;

    ~dObStack();
    void* alloc(int32_t num_bytes);
    void* rewind();                // first block, or null
    void* next(int32_t num_bytes); // block after one of num_bytes, or null
    void freeAll();
};

enum : int32_t
{
    dOBSTACK_ARENA_SIZE = 16384,
    dOBSTACK_ALIGN = 16,
};

struct dxJointGroup
{
    int32_t num; // joints since the last emptying
    dObStack stack;
    dArray<dxJoint*> order; // kept between emptyings so that emptying allocates nothing
};

// Entry points of the collision kernel that the dynamics call.
void dGeomMoved(dxGeom* g);
void dGeomSetBody(dxGeom* g, dxBody* b);
dxGeom* dGeomGetBodyNext(dxGeom* g);
