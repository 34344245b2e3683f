/*
 * Builds small 3D models out of boxes, balls and tapered cylinders, and paints the one picture
 * that the crate needs. A shape is made around the y axis, and the vertices just added are then
 * turned and moved into place. Parts are looked up by material name, so pieces of one material
 * share a part. Mount picks a builder from a table by type name and scales the finished model
 * about the origin, so it expects a model that holds nothing else.
 */
#include "sdbonuses.h"

#include "sdcanvas.h"
#include "sdmodel.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace
{
constexpr float k_PI = 3.14159265f;
constexpr uint32_t k_WHITE = 0xFFFFFFFFu;

// How a shape built around the y axis is laid: as built, its y axis along +z, or along +x.
enum class E_AXIS
{
    Y,
    Z,
    X,
};

// Scales the vertices of the part added since uFrom by f, turns their y axis onto the axis
// given, then moves them by (x, y, z).
void Place(sdPart& rPart, size_t uFrom, float f, E_AXIS eAxis, float x, float y, float z)
{
    // The vertices before uFrom belong to shapes already placed and must stay as they are. A
    // caller notes the vertex count before adding a shape and passes it here; 0 takes the whole
    // part.
    for (size_t i = uFrom; i < rPart.m_aVertices.size(); ++i)
    {
        float* p = rPart.m_aVertices[i].m_aPosition;
        float* n = rPart.m_aVertices[i].m_aNormal;
        // Both turns are plain rotations without mirroring, so the normals turn with the positions
        // and the triangles keep their winding.
        for (float* q : {p, n})
        {
            // The three values are copied first because the turn writes q in place and would
            // otherwise read components it has already replaced.
            const float a = q[0], b = q[1], c = q[2];
            if (eAxis == E_AXIS::Z)
                q[0] = a, q[1] = -c, q[2] = b; // a quarter turn about x
            else if (eAxis == E_AXIS::X)
                q[0] = b, q[1] = -a, q[2] = c; // a quarter turn about z
        }
        // Only the position is scaled and moved. The scale is the same on all three axes, so a
        // normal keeps its direction and length. The offset comes after the scale and is not
        // scaled itself.
        p[0] = p[0] * f + x, p[1] = p[1] * f + y, p[2] = p[2] * f + z;
    }
}

sdVertex Vertex(float x, float y, float z, const float* n, float u, float v)
{
    return sdVertex{{x, y, z}, {n[0], n[1], n[2]}, {u, v}};
}

// Around the y axis from radius r0 at y0 to r1 at y1 (0 for a point), with its flat ends; y1 may
// lie below y0.
void Frustum(sdPart& rPart, float r0, float r1, float y0, float y1, uint32_t uSides)
{
    // A negative height means the shape runs downwards from y0. fSign then swaps the directions of
    // the two end caps and flips the slope of the side normals, so they still point outwards.
    const float h = y1 - y0, fSign = h < 0.0f ? -1.0f : 1.0f;
    const float aUp[3] = {0, fSign, 0}, aDown[3] = {0, -fSign, 0};
    for (uint32_t i = 0; i < uSides; ++i)
    {
        const float a0 = 2 * k_PI * i / uSides, a1 = 2 * k_PI * (i + 1) / uSides, am = (a0 + a1) / 2;
        const float c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
        // The side's normal is taken at the middle angle, giving each side one flat facet. Its
        // upward share grows with the taper: a spike from radius 0.05 to 0 over a height of 0.2
        // has 0.2 outwards to 0.05 up before normalising. With equal radii y0 and y1 must differ,
        // or the length divided by below is 0.
        float n[3] = {std::cos(am) * std::fabs(h), (r0 - r1) * fSign, std::sin(am) * std::fabs(h)};
        const float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (float& f : n)
            f /= l;
        const float u0 = float(i) / uSides, u1 = float(i + 1) / uSides;
        const sdVertex p00 = Vertex(c0 * r0, y0, s0 * r0, n, u0, 1), p10 = Vertex(c1 * r0, y0, s1 * r0, n, u1, 1);
        const sdVertex p01 = Vertex(c0 * r1, y1, s0 * r1, n, u0, 0), p11 = Vertex(c1 * r1, y1, s1 * r1, n, u1, 0);
        // A side is two triangles, one with its edge on the r1 ring and one with its edge on the
        // r0 ring. Where a radius is 0 that ring is a point, so its triangle and its cap would
        // have no area and are left out.
        if (r1 > 0.0f)
            sdModel::Triangle(rPart, p00, p01, p11);
        if (r0 > 0.0f)
            sdModel::Triangle(rPart, p00, p11, p10);
        if (r0 > 0.0f)
            sdModel::Triangle(rPart, Vertex(0, y0, 0, aDown, 0.5f, 0.5f), Vertex(c0 * r0, y0, s0 * r0, aDown, 0, 0),
                              Vertex(c1 * r0, y0, s1 * r0, aDown, 1, 0));
        if (r1 > 0.0f)
            sdModel::Triangle(rPart, Vertex(0, y1, 0, aUp, 0.5f, 0.5f), Vertex(c0 * r1, y1, s0 * r1, aUp, 0, 0),
                              Vertex(c1 * r1, y1, s1 * r1, aUp, 1, 0));
    }
}

// The shapes of sdModel and Frustum, laid along an axis at a place.
void FrustumAt(sdPart& rPart, float r0, float r1, float y0, float y1, uint32_t uSides, E_AXIS eAxis,
               float x = 0, float y = 0, float z = 0)
{
    // The count is taken before Frustum appends, so that Place moves the new vertices and not the
    // shapes already in the part.
    const size_t u = rPart.m_aVertices.size();
    Frustum(rPart, r0, r1, y0, y1, uSides);
    Place(rPart, u, 1.0f, eAxis, x, y, z);
}

void BallAt(sdPart& rPart, float r, float x, float y, float z, uint32_t uRings = 8, uint32_t uSides = 12)
{
    const size_t u = rPart.m_aVertices.size();
    sdModel::Sphere(rPart, r, 0, uRings, uSides);
    Place(rPart, u, 1.0f, E_AXIS::Y, x, y, z);
}

// A box of the half sizes, centred on (x, y, z).
void BoxAt(sdPart& rPart, float x, float y, float z, float hx, float hy, float hz)
{
    sdModel::Box(rPart, x - hx, y - hy, z - hz, x + hx, y + hy, z + hz);
}

// Finds the part by its material's name and makes it on first use; for a name that exists,
// pTexture is ignored. The reference points into the list that AddPart extends, so the builders
// finish with one part before they ask for the next.
sdPart& PartOf(sdModel& m, const char* pMaterial, const char* pTexture)
{
    for (sdPart& r : m.m_aParts)
        if (m.m_aMaterials[r.m_uMaterial].m_sName == pMaterial)
            return r;
    return m.AddPart(m.AddMaterial(pMaterial, pTexture, k_WHITE));
}

// Scales about the origin, so what stands on the ground at y 0 stays there.
void Scale(sdModel& m, float f)
{
    for (sdPart& r : m.m_aParts)
        Place(r, 0, f, E_AXIS::Y, 0, 0, 0);
}

// ---- The shapes a car carries, about 0.6 m wide and 0.8 m long at scale 1 ---------------------

// A rocket on a rail.
void MountRocket(sdModel& m)
{
    sdBonuses::Rocket(m, 0.8f);
    // This lifts all parts of the model, so it has to run before the rail is added. The body's
    // radius is 0.12 * 0.8 = 0.096; raised by 0.2 its underside lies at 0.104, just above the
    // rail's top at 0.1.
    for (sdPart& r : m.m_aParts)
        Place(r, 0, 1.0f, E_AXIS::Y, 0, 0.2f, 0);
    BoxAt(PartOf(m, "Rail", "paint_grey.png"), 0, 0.05f, 0, 0.05f, 0.05f, 0.3f);
}

// An oil drum with its hoops and cap.
void MountOil(sdModel& m)
{
    FrustumAt(PartOf(m, "Drum", "paint_black.png"), 0.22f, 0.22f, 0, 0.5f, 14, E_AXIS::Y);
    sdPart& rHoops = PartOf(m, "Hoops", "metal.png");
    // The hoops' radius is 0.015 more than the drum's, so they stand out from its wall.
    for (const float y : {0.12f, 0.38f})
        FrustumAt(rHoops, 0.235f, 0.235f, y, y + 0.03f, 14, E_AXIS::Y);
    FrustumAt(rHoops, 0.04f, 0.04f, 0.5f, 0.54f, 8, E_AXIS::Y, 0.1f, 0, 0);
}

// A nitro bottle lying along the car, its valve at the front.
void MountBoost(sdModel& m)
{
    sdPart& rBottle = PartOf(m, "Bottle", "paint_blue.png");
    // The pieces follow one another along z: the cylinder ends at 0.25, the shoulder narrows from
    // there to 0.35, and the valve goes on to 0.45. Raised by 0.15, the bottle of radius 0.13
    // clears the ground by 0.02.
    FrustumAt(rBottle, 0.13f, 0.13f, -0.35f, 0.25f, 12, E_AXIS::Z, 0, 0.15f, 0);
    FrustumAt(rBottle, 0.13f, 0.05f, 0.25f, 0.35f, 12, E_AXIS::Z, 0, 0.15f, 0);
    sdPart& rValve = PartOf(m, "Valve", "metal.png");
    FrustumAt(rValve, 0.03f, 0.03f, 0.35f, 0.45f, 8, E_AXIS::Z, 0, 0.15f, 0);
    BoxAt(rValve, 0, 0.15f, 0.43f, 0.08f, 0.015f, 0.015f);
    // The second height lies below the first, so the cone's point trails to the rear at z -0.6.
    FrustumAt(PartOf(m, "Flame", "fire.png"), 0.09f, 0.0f, -0.35f, -0.6f, 10, E_AXIS::Z, 0, 0.15f, 0);
}

// A jerry can with its handle and spout.
void MountRefill(sdModel& m)
{
    sdPart& rCan = PartOf(m, "Can", "paint_green.png");
    BoxAt(rCan, 0, 0.25f, 0, 0.1f, 0.25f, 0.25f);
    // The handle's lower side is at 0.53 - 0.03 = 0.5, flush with the can's top. It sits to the
    // rear, leaving the front for the spout.
    BoxAt(rCan, 0, 0.53f, -0.12f, 0.03f, 0.03f, 0.1f);
    FrustumAt(PartOf(m, "Spout", "metal.png"), 0.04f, 0.03f, 0.5f, 0.65f, 8, E_AXIS::Y, 0, 0, 0.15f);
}

// A coil on a mast with a glowing ball on top.
void MountEMP(sdModel& m)
{
    sdPart& rMetal = PartOf(m, "Mast", "metal.png");
    BoxAt(rMetal, 0, 0.04f, 0, 0.2f, 0.04f, 0.2f);
    FrustumAt(rMetal, 0.04f, 0.04f, 0.08f, 0.45f, 8, E_AXIS::Y);
    sdPart& rCoil = PartOf(m, "Coil", "paint_orange.png");
    // Four separate discs, 0.03 thick and 0.07 apart, stand in for the windings: they start at
    // 0.12, 0.19, 0.26 and 0.33.
    for (int k = 0; k < 4; ++k)
        FrustumAt(rCoil, 0.12f, 0.12f, 0.12f + 0.07f * k, 0.15f + 0.07f * k, 12, E_AXIS::Y);
    // The ball's underside is at 0.55 - 0.12 = 0.43, so it swallows the mast's end at 0.45 and no
    // gap shows.
    BallAt(PartOf(m, "Ball", "paint_blue.png"), 0.12f, 0, 0.55f, 0);
}

// A board of spikes.
void MountTrap(sdModel& m)
{
    BoxAt(PartOf(m, "Board", "wood.png"), 0, 0.03f, 0, 0.25f, 0.03f, 0.35f);
    sdPart& rSpikes = PartOf(m, "Spikes", "metal.png");
    // Three rows of five spikes start on the board's top at 0.06. The outermost reach 0.15 + 0.05
    // = 0.2 across and 0.26 + 0.05 = 0.31 along, inside the board's half sizes of 0.25 and 0.35.
    for (int i = -1; i <= 1; ++i)
        for (int j = -2; j <= 2; ++j)
            FrustumAt(rSpikes, 0.05f, 0.0f, 0.06f, 0.26f, 6, E_AXIS::Y, 0.15f * i, 0, 0.13f * j);
}

// A traffic cone on its square foot, a white band round it.
void MountObstacle(sdModel& m)
{
    BoxAt(PartOf(m, "Foot", "paint_black.png"), 0, 0.02f, 0, 0.22f, 0.02f, 0.22f);
    sdPart& rCone = PartOf(m, "Cone", "paint_orange.png");
    // The cone is cut in three so that the band can have its own material. The radii must agree at
    // the cuts, 0.11 at height 0.25 and 0.08 at 0.35, or a step would show.
    FrustumAt(rCone, 0.17f, 0.11f, 0.04f, 0.25f, 14, E_AXIS::Y);
    FrustumAt(rCone, 0.08f, 0.02f, 0.35f, 0.6f, 14, E_AXIS::Y);
    FrustumAt(PartOf(m, "Band", "paint_white.png"), 0.11f, 0.08f, 0.25f, 0.35f, 14, E_AXIS::Y);
}

// A glass dome on a ring.
void MountShield(sdModel& m)
{
    FrustumAt(PartOf(m, "Ring", "metal.png"), 0.3f, 0.3f, 0, 0.06f, 16, E_AXIS::Y);
    // The ball is centred on the ring's top at 0.06 and reaches 0.33. The light spans 0.3 to 0.42,
    // so it breaks through the dome's crown.
    BallAt(PartOf(m, "Dome", "glass.png"), 0.27f, 0, 0.06f, 0, 8, 16);
    BallAt(PartOf(m, "Light", "paint_cyan.png"), 0.06f, 0, 0.36f, 0, 4, 8);
}

// An ice crystal, pointed at both ends.
void MountFreeze(sdModel& m)
{
    sdPart& rIce = PartOf(m, "Crystal", "ice.png");
    // Each crystal is two cones set base to base; they need the same radius, height and number of
    // sides where they meet. A first radius of 0 makes the lower point.
    FrustumAt(rIce, 0.0f, 0.2f, 0.02f, 0.28f, 6, E_AXIS::Y);
    FrustumAt(rIce, 0.2f, 0.0f, 0.28f, 0.7f, 6, E_AXIS::Y);
    for (const float x : {-0.22f, 0.22f})
    {
        FrustumAt(rIce, 0.0f, 0.09f, 0.02f, 0.14f, 6, E_AXIS::Y, x, 0, 0.1f);
        FrustumAt(rIce, 0.09f, 0.0f, 0.14f, 0.38f, 6, E_AXIS::Y, x, 0, 0.1f);
    }
}

// An hourglass between two wooden discs.
void MountTimewarp(sdModel& m)
{
    sdPart& rWood = PartOf(m, "Frame", "wood.png");
    FrustumAt(rWood, 0.22f, 0.22f, 0, 0.05f, 12, E_AXIS::Y);
    FrustumAt(rWood, 0.22f, 0.22f, 0.6f, 0.65f, 12, E_AXIS::Y);
    for (int k = 0; k < 3; ++k)
    {
        // The three posts stand a third of a turn apart. At 0.19 from the middle and 0.02 thick in
        // radius they span 0.17 to 0.21, between the glass at 0.16 and the discs' rim at 0.22.
        const float a = 2 * k_PI * k / 3;
        FrustumAt(rWood, 0.02f, 0.02f, 0.05f, 0.6f, 6, E_AXIS::Y, 0.19f * std::cos(a), 0, 0.19f * std::sin(a));
    }
    sdPart& rGlass = PartOf(m, "Sand", "paint_yellow.png");
    // The waist at 0.325 is halfway between the discs' inner faces at 0.05 and 0.6, so both halves
    // are the same height.
    FrustumAt(rGlass, 0.16f, 0.02f, 0.05f, 0.325f, 12, E_AXIS::Y);
    FrustumAt(rGlass, 0.02f, 0.16f, 0.325f, 0.6f, 12, E_AXIS::Y);
}

// A mortar's tube standing on its base plate.
void MountMortar(sdModel& m)
{
    BoxAt(PartOf(m, "Base", "metal.png"), 0, 0.04f, 0, 0.25f, 0.04f, 0.25f);
    sdPart& rTube = PartOf(m, "Tube", "paint_black.png");
    FrustumAt(rTube, 0.11f, 0.1f, 0.08f, 0.55f, 12, E_AXIS::Y);
    // The wider collar starts below the tube's end at 0.55 and runs past it to 0.58, which covers
    // the tube's mouth.
    FrustumAt(rTube, 0.13f, 0.13f, 0.5f, 0.58f, 12, E_AXIS::Y);
    BoxAt(PartOf(m, "Legs", "paint_grey.png"), 0, 0.2f, 0.18f, 0.02f, 0.12f, 0.02f);
}

// A light bulb in its screw cap.
void MountFlash(sdModel& m)
{
    sdPart& rCap = PartOf(m, "Cap", "metal.png");
    // Three rings with gaps of 0.02 between them, at 0.02, 0.08 and 0.14. The thinner core added
    // next shows in the gaps, which gives the look of a screw thread.
    for (int k = 0; k < 3; ++k)
        FrustumAt(rCap, 0.085f, 0.085f, 0.02f + 0.06f * k, 0.06f + 0.06f * k, 10, E_AXIS::Y);
    FrustumAt(rCap, 0.075f, 0.075f, 0.02f, 0.2f, 10, E_AXIS::Y);
    BallAt(PartOf(m, "Bulb", "paint_yellow.png"), 0.19f, 0, 0.37f, 0, 8, 14);
}

// The table is built on the first call and kept. The keys are matched exactly, capitals included;
// a new bonus shape needs its entry here or Mount falls back to the crate.
const std::map<std::string, void (*)(sdModel&)>& Mounts()
{
    static const std::map<std::string, void (*)(sdModel&)> s_t = {
        {"Rocket", MountRocket}, {"Oil", MountOil},           {"Boost", MountBoost},
        {"Refill", MountRefill}, {"EMP", MountEMP},           {"Trap", MountTrap},
        {"Obstacle", MountObstacle}, {"Shield", MountShield}, {"Freeze", MountFreeze},
        {"Timewarp", MountTimewarp}, {"Mortar", MountMortar}, {"Flash", MountFlash},
    };
    return s_t;
}

// The crate's face: a blue panel in a wooden frame with a white question mark.
std::vector<uint8_t> CratePicture(uint32_t uSize)
{
    const float s = float(uSize);
    sdCanvas c(static_cast<int>(uSize), static_cast<int>(uSize));
    // This first fill covers the whole canvas, which starts out transparent. Fill raises the
    // softness of 0 to its small minimum, so the border is hard.
    c.Fill(sdShape::Box(0, 0, s, s), Rgb(150, 96, 48), 0.0f);
    for (int k = 1; k < 8; ++k)
        c.Fill(sdShape::Box(0, s * k / 8 - 0.5f, s, s * k / 8 + 0.5f), Rgb(110, 66, 30));
    // The panel is drawn over the plank lines and hides them except in the frame. At 128 pixels
    // the frame is about 15 wide and the lines are 16 apart.
    const float b = s * 0.12f;
    c.Fill(sdShape::Box(b, b, s - b, s - b, s * 0.04f),
           sdPaint::Radial(s * 0.45f, s * 0.4f, s * 0.5f, Rgb(70, 150, 250), Rgb(20, 60, 170)));
    c.Stroke(sdShape::Box(b, b, s - b, s - b, s * 0.04f), 2.0f, Rgb(240, 220, 120));
    // Text takes the top of the line, not its middle, so the start is moved up by 0.62 of the
    // letter size. At 128 pixels the size is 79 and the top lies near 64 - 49 = 15.
    const int iPixels = int(s * 0.62f);
    c.Text("?", s * 0.5f, s * 0.5f - iPixels * 0.62f, iPixels, Rgb(255, 255, 255), 0, s * 0.03f,
           Rgb(10, 20, 60));
    // Four bytes a pixel, row by row from the top. Adding 0.5 before the cast rounds to the
    // nearest value, and alpha is written as fully opaque.
    std::vector<uint8_t> a(size_t(uSize) * uSize * 4);
    for (uint32_t y = 0; y < uSize; ++y)
        for (uint32_t x = 0; x < uSize; ++x)
        {
            const sdColour t = c.Get(int(x), int(y));
            uint8_t* p = &a[4 * (size_t(y) * uSize + x)];
            p[0] = uint8_t(std::clamp(t.r, 0.0f, 1.0f) * 255.0f + 0.5f);
            p[1] = uint8_t(std::clamp(t.g, 0.0f, 1.0f) * 255.0f + 0.5f);
            p[2] = uint8_t(std::clamp(t.b, 0.0f, 1.0f) * 255.0f + 0.5f);
            p[3] = 255;
        }
    return a;
}
} // namespace

void sdBonuses::Crate(sdModel& m, float fSize, float fLift)
{
    sdPart& rPart = m.AddPart(m.AddMaterial("Crate", "bonus_crate.png", k_WHITE));
    // The crate's middle is half a side above its lift: a size of 1 lifted by 0.5 spans heights
    // 0.5 to 1.5.
    const float h = fSize / 2, cy = fLift + h;
    // Each face seen from outside: its normal, the picture's right and its up.
    struct sFace
    {
        float n[3], r[3], u[3];
    };
    // In each row the right crossed with the up gives the normal. A changed row must keep this, or
    // its picture is mirrored and its corners run the wrong way round.
    const sFace aFaces[6] = {
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    };
    for (const sFace& f : aFaces)
    {
        float a[3], b[3], c[3], d[3];
        for (int k = 0; k < 3; ++k)
        {
            // The middle of the face: the crate's centre, which is off the origin in y alone,
            // moved half a side along the normal. The corners then go clockwise from the top left,
            // seen from outside.
            const float o = (k == 1 ? cy : 0.0f) + f.n[k] * h;
            a[k] = o + (-f.r[k] + f.u[k]) * h; // top left: the picture's first row
            b[k] = o + (f.r[k] + f.u[k]) * h;
            c[k] = o + (f.r[k] - f.u[k]) * h;
            d[k] = o + (-f.r[k] - f.u[k]) * h;
        }
        sdModel::Quad(rPart, a, b, c, d, f.n, fSize);
    }
}

void sdBonuses::Mount(sdModel& m, const std::string& sType, float fScale)
{
    const auto it = Mounts().find(sType);
    if (it == Mounts().end())
    {
        // An unknown type gets a plain crate. Its size already includes fScale, and the return
        // keeps it from being scaled a second time.
        Crate(m, 0.5f * fScale, 0);
        return;
    }
    it->second(m);
    Scale(m, fScale);
}

void sdBonuses::Rocket(sdModel& m, float fLength)
{
    // All sizes follow from the length. At length 1 the radius is 0.12, the nozzle runs from z
    // -0.5 to -0.42, the body on to 0.22 and the nose to its point at 0.5.
    const float L = fLength, r = 0.12f * L;
    const float zTail = -0.5f * L, zNose = 0.5f * L, zShoulder = zNose - 0.28f * L;
    FrustumAt(PartOf(m, "RocketBody", "paint_red.png"), r, r, zTail + 0.08f * L, zShoulder, 12, E_AXIS::Z);
    FrustumAt(PartOf(m, "RocketNose", "paint_white.png"), r, 0.0f, zShoulder, zNose, 12, E_AXIS::Z);
    sdPart& rMetal = PartOf(m, "RocketFins", "paint_grey.png");
    FrustumAt(rMetal, 0.7f * r, r, zTail, zTail + 0.08f * L, 12, E_AXIS::Z);
    // A fin's inner edge touches the body and its outer edge is at 2.3 times the radius. BoxAt
    // wants half sizes, so fFin is halved below, while fThin and fHalfLength are half sizes
    // already.
    const float fFin = 1.3f * r, fThin = 0.12f * r, zFin = zTail + 0.17f * L, fHalfLength = 0.14f * L;
    BoxAt(rMetal, r + fFin / 2, 0, zFin, fFin / 2, fThin, fHalfLength);
    BoxAt(rMetal, -r - fFin / 2, 0, zFin, fFin / 2, fThin, fHalfLength);
    BoxAt(rMetal, 0, r + fFin / 2, zFin, fThin, fFin / 2, fHalfLength);
    BoxAt(rMetal, 0, -r - fFin / 2, zFin, fThin, fFin / 2, fHalfLength);
}

void sdBonuses::Target(sdModel& m)
{
    const char* apPaints[] = {"paint_red.png", "paint_white.png", "paint_red.png", "paint_white.png"};
    const char* apNames[] = {"Ring1", "Ring2", "Ring3", "Ring4"};
    // These are full discs, not rings: radii 1, 0.75, 0.5 and 0.25 with tops at 0.02 to 0.05. Each
    // smaller disc is 0.01 higher, so its colour shows above the larger one instead of lying in
    // the same plane.
    for (int k = 0; k < 4; ++k)
        FrustumAt(PartOf(m, apNames[k], apPaints[k]), 1.0f - 0.25f * k, 1.0f - 0.25f * k, 0,
                  0.02f + 0.01f * k, 24, E_AXIS::Y);
    // Ring1 exists by now, so the bars join the red part. Their top at 0.06 clears the highest
    // disc, and they reach 0.2 beyond the outer edge.
    sdPart& rCross = PartOf(m, "Ring1", "paint_red.png");
    BoxAt(rCross, 0, 0.03f, 0, 1.2f, 0.03f, 0.04f);
    BoxAt(rCross, 0, 0.03f, 0, 0.04f, 0.03f, 1.2f);
}

void sdBonuses::Impact(sdModel& m)
{
    sdPart& rIce = PartOf(m, "Ice", "ice.png");
    BallAt(rIce, 0.35f, 0, 0.35f, 0, 6, 8);
    // Spikes up and out along the four ground directions.
    FrustumAt(rIce, 0.16f, 0.0f, 0.5f, 1.5f, 6, E_AXIS::Y);
    for (const float fSign : {1.0f, -1.0f})
    {
        // The spikes start inside the ball, so no joint shows. With fSign at -1 both heights are
        // negative and the shape runs down its axis, a case that Frustum handles.
        FrustumAt(rIce, 0.14f, 0.0f, 0.2f * fSign, 1.1f * fSign, 6, E_AXIS::Z, 0, 0.35f, 0);
        FrustumAt(rIce, 0.14f, 0.0f, 0.2f * fSign, 1.1f * fSign, 6, E_AXIS::X, 0, 0.35f, 0);
    }
}

void sdBonuses::Treasure(sdModel& m)
{
    sdPart& rWood = PartOf(m, "Chest", "wood.png");
    BoxAt(rWood, 0, 0.3f, 0, 0.6f, 0.3f, 0.4f);
    // The lid is a whole cylinder centred on the box's top edge. Its radius equals the box's half
    // depth of 0.4, so the lower half stays inside the box and the upper half forms the curve.
    FrustumAt(rWood, 0.4f, 0.4f, -0.6f, 0.6f, 12, E_AXIS::X, 0, 0.6f, 0); // the round lid
    sdPart& rGold = PartOf(m, "Gold", "paint_yellow.png");
    for (const float x : {-0.45f, 0.45f})
        FrustumAt(rGold, 0.42f, 0.42f, x - 0.05f, x + 0.05f, 12, E_AXIS::X, 0, 0.6f, 0);
    BoxAt(rGold, 0, 0.55f, 0.41f, 0.08f, 0.1f, 0.03f); // the lock
    // Coins spilling over the rim at the front.
    for (int k = 0; k < 5; ++k)
        FrustumAt(rGold, 0.1f, 0.1f, 0, 0.03f, 10, E_AXIS::Y, -0.3f + 0.15f * k, 0.0f, 0.55f + 0.05f * (k % 2));
}

void sdBonuses::Candy(sdModel& m)
{
    BallAt(PartOf(m, "Sweet", "paint_red.png"), 0.3f, 0, 0.4f, 0, 8, 12);
    // The flared ends begin at 0.25, inside the ball of radius 0.3, and widen outwards to 0.24 at
    // a distance of 0.6.
    sdPart& rWrapper = PartOf(m, "Wrapper", "paint_white.png");
    for (const float fSign : {1.0f, -1.0f})
        FrustumAt(rWrapper, 0.06f, 0.24f, 0.25f * fSign, 0.6f * fSign, 10, E_AXIS::X, 0, 0.4f, 0);
}

void sdBonuses::Flag(sdModel& m)
{
    FrustumAt(PartOf(m, "Pole", "metal.png"), 0.07f, 0.06f, 0, 3.0f, 8, E_AXIS::Y);
    BallAt(PartOf(m, "Knob", "paint_yellow.png"), 0.12f, 0, 3.05f, 0, 4, 8);
    sdPart& rCloth = PartOf(m, "Cloth", "checker.png");
    // The cloth's near edge is at 0.66 - 0.6 = 0.06, against the pole, and it spans heights 2.1 to
    // 2.9.
    BoxAt(rCloth, 0.66f, 2.5f, 0, 0.6f, 0.4f, 0.02f);
    FrustumAt(PartOf(m, "Foot", "paint_orange.png"), 0.35f, 0.25f, 0, 0.12f, 12, E_AXIS::Y);
}

void sdBonuses::Indicator(sdModel& m)
{
    sdPart& rArrow = PartOf(m, "Arrow", "paint_yellow.png");
    // The shaft runs from 0.8 to 2.0 and the head from there down to 0, so the model's origin is
    // the arrow's tip.
    BoxAt(rArrow, 0, 1.4f, 0, 0.08f, 0.6f, 0.08f);
    FrustumAt(rArrow, 0.3f, 0.0f, 0.8f, 0.0f, 10, E_AXIS::Y); // its head points down at the car
}

bool sdBonuses::Texture(const std::string& sName, uint32_t& rSize, std::vector<uint8_t>& rRgba)
{
    if (sName != "bonus_crate.png")
        return false;
    // The outputs are written for the known name only. The picture is square, so the one size
    // gives 128 * 128 * 4 = 65536 bytes.
    rSize = 128;
    rRgba = CratePicture(rSize);
    return true;
}
