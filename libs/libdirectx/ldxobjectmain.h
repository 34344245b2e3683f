#pragma once

#include "lgobjectmain.h" // base class

struct lgBillboard;
struct lgLensFlare;
class lgObjectAtomic;
struct lgSkybox;

// The Direct3D object definition: its instances are ldxObject.
class ldxObjectMain : public lgObjectMain
{
public:
    // A new initialised instance, listed in this definition; owned by the caller (the cache).
    lgObject* Instantiate() override;
    // Fills an empty definition with the textured cube of the skybox ("Skybox": six materials,
    // one atomic of 24 vertices whose normals point inward, scaled, not moved).
    void BuildSkybox(const lgSkybox& rSkybox);
    // Fills an empty definition with the flare's quad in the plane z = 0 (its key as file name,
    // one alpha-blended lens-flare material).
    void BuildLensFlare(const lgLensFlare& rFlare);
    // Fills an empty definition with the billboard's textured quad in the plane z = 0, facing +z
    // (its key as file name; alpha-blended when the billboard has transparency). Its instances
    // are made to face the camera by their user.
    void BuildBillboard(const lgBillboard& rBillboard);

private:
    lgObjectAtomic* AddQuad(float w, float h, const float (&aUv)[4][2]);
};
