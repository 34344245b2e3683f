#pragma once
// Contact records shared by the colliders (which write dContactGeom) and the contact joint.
#include "common.h"

// One contact as a collider writes it. The normal is a unit vector from g2 into g1; moving g1
// along it by depth (>= 0) separates the pair.
struct dContactGeom
{
    dVector3 pos;
    dVector3 normal;
    dReal depth;
    dxGeom* g1;
    dxGeom* g2;
};

enum
{
    dContactMu2 = 0x001,
    dContactFDir1 = 0x002,
    dContactBounce = 0x004,
    dContactSoftERP = 0x008,
    dContactSoftCFM = 0x010,
    dContactMotion1 = 0x020,
    dContactMotion2 = 0x040,
    dContactSlip1 = 0x080,
    dContactSlip2 = 0x100,
    dContactApprox1_1 = 0x1000,
    dContactApprox1_2 = 0x2000,
};

struct dSurfaceParameters
{
    int mode;
    dReal mu;
    dReal mu2;
    dReal bounce;
    dReal bounce_vel;
    dReal soft_erp;
    dReal soft_cfm;
    dReal motion1;
    dReal motion2;
    dReal slip1;
    dReal slip2;
};

// The collision kernel writes dContactGeom directly inside arrays of dContact, with
// sizeof(dContact) as the stride (120 bytes on 64-bit).
struct dContact
{
    dSurfaceParameters surface;
    dContactGeom geom;
    dVector3 fdir1;
};
static_assert(sizeof(dContact) == 120, "contact stride of the 64-bit layout");
