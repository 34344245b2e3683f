#pragma once
// The world step: automatic disabling, islands, the iterative solver and body integration.
#include "objects.h"

#include <cstddef>

// The only entry of a world step (stepsize in the owner's time unit, > 0).
void dxProcessIslands(dxWorld* world, dReal stepsize);
void dInternalHandleAutoDisabling(dxWorld* world, dReal stepsize);

// Steps one island; bodies and joints are arrays of the island's members. Its shuffles draw
// from the library's generator.
void dxQuickStepper(dxWorld* world, dxBody* const* body, int nb, dxJoint* const* joint, int nj,
                    dReal stepsize);

// One island of a step: its members and its step size.
struct dxIslandRef
{
    dxWorld* world;
    dxBody* const* body;
    int nb;
    dxJoint* const* joint;
    int nj;
    dReal stepsize;
};
// Steps islands that share no body or joint, with the results of stepping them one after the
// other with dxQuickStepper, the generator reset to 0 before each; the generator ends as the
// last island left it.
void dxQuickStepIslands(const dxIslandRef* islands, int count);
// Whether the sweeps may take 8-float vectors on a processor that has them (the default);
// either way every float is the same, which the tests check by turning them off.
void dxQuickStepAllowWideSweeps(bool allow);
// Whether islands whose generator starts at 0 take their shuffles from the world's table (the
// default) or draw them; either way the orders and the generator are the same.
void dxQuickStepAllowShuffleTables(bool allow);
void dxStepBody(dxBody* b, dReal h);

// The solver's generator: one state for the library, reset to 0 before every island.
void dRandSetSeed(uint32_t s);
uint32_t dRandGetSeed();
uint32_t dRand();
int dRandInt(int n);

// Releases the world's step scratch (dWorldDestroy).
void dxWorldScratchFree(dxWorld* world);
// Releases the world's table of shuffles (dWorldDestroy).
void dxShuffleTableFree(dxWorld* world);

// LIFO scratch of a world step. Blocks are kept between steps, so a warm world allocates
// nothing; a released mark gives back everything allocated after it. Blocks are 16-byte aligned.
struct dxScratchMark
{
    dxScratchBlock* block;
    size_t used;
};
dxScratchMark dxScratchGetMark(dxWorld* world);
void* dxScratchAlloc(dxWorld* world, size_t bytes);
void dxScratchRelease(dxWorld* world, dxScratchMark mark);
