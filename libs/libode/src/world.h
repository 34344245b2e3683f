#pragma once
// World and body operations. A body lives from dBodyCreate to dBodyDestroy or dWorldDestroy;
// per-body settings without a routine here are written by the owner into dxBody directly.
#include "objects.h"

dxWorld* dWorldCreate();
// Releases every body and joint and the world; grouped joints are deactivated and left to
// their group. Geoms still bound to bodies are detached first and keep their last placement.
void dWorldDestroy(dxWorld* w);

dxBody* dBodyCreate(dxWorld* w);
void dBodyDestroy(dxBody* b);
void dBodySetPosition(dxBody* b, dReal x, dReal y, dReal z);
void dBodySetRotation(dxBody* b, const dMatrix3 R);
// Refuses mass parameters that fail dMassCheck or are not finite (the body keeps its mass).
void dBodySetMass(dxBody* b, const dMass* mass);
void dBodyEnable(dxBody* b);
void dBodyDisable(dxBody* b);
void dBodyEnableStableGroup(dxBody* b); // wakes the body and dissolves its stable group
void dBodyLeaveStableGroup(dxBody* b);
