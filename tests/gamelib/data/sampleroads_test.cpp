// The roads of the sample levels: every level whose style is driven along a road lays one, and
// the barriers beside a routed road stand clear of the lane, of the start grid and of the gates,
// so that they keep cars on the road without blocking their way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "ciniloaderdescriptors.h"
#include "lgmatrix.h"
#include "samplelevelfiles.h"
#include "sdmodel.h"
#include "sdroadgraphs.h"
#include "sdroads.h"
#include "sdworlds.h"

using namespace samplelevels;

namespace
{
using tPoint = std::array<float, 2>;

float SegmentDistance(const tPoint& p, const tPoint& a, const tPoint& b)
{
    const float dx = b[0] - a[0], dz = b[1] - a[1];
    const float l2 = dx * dx + dz * dz;
    const float t =
        l2 > 0.0f ? std::clamp(((p[0] - a[0]) * dx + (p[1] - a[1]) * dz) / l2, 0.0f, 1.0f) : 0.0f;
    return std::hypot(p[0] - a[0] - t * dx, p[1] - a[1] - t * dz);
}

// The lane's middle line: the route, closed back to the start on a lap as the road is laid.
std::vector<tPoint> Lane(const std::string& sLayout)
{
    std::vector<float> aXyz;
    EXPECT_TRUE(sdRoadGraphs::RoutePoints((DataDir() / "Levels/").string(), sLayout, aXyz));
    std::vector<tPoint> a;
    for (size_t i = 0; i + 2 < aXyz.size(); i += 3)
        a.push_back({aXyz[i], aXyz[i + 2]});
    return a;
}

float LaneDistance(const std::vector<tPoint>& aLane, const tPoint& p)
{
    float f = 1e30f;
    for (size_t i = 0; i + 1 < aLane.size(); ++i)
        f = std::min(f, SegmentDistance(p, aLane[i], aLane[i + 1]));
    return f;
}

std::string LevelStyle(const std::string& sLevel)
{
    return ReadIni(DataDir() / "Levels" / (sLevel + ".dam"))["base"]["RaceStyle"];
}
} // namespace

// Every level raced along a road shows that road: its object file lays a road model (routed,
// ring or straight), directly or through a descriptor.
TEST(cSampleRoads, EveryRoadStyleLevelLaysARoad)
{
    const std::set<std::string> aROAD_STYLES = {"race", "downhill", "weakestlink", "duel",
                                                "golf", "slipperyslope", "freeride", "slalom"};
    uint32_t uLevels = 0;
    for (const auto& rEntry : std::filesystem::directory_iterator(DataDir() / "Levels"))
    {
        if (rEntry.path().extension() != ".dam")
            continue;
        const std::string sLevel = rEntry.path().stem().string();
        if (aROAD_STYLES.count(LevelStyle(sLevel)) == 0)
            continue;
        SCOPED_TRACE(sLevel);
        ++uLevels;
        bool bRoad = false;
        for (const auto& [sName, rObject] : ReadIni(ObjectFileOf(sLevel)))
        {
            const auto it = rObject.find("Filename");
            if (it == rObject.end())
                continue;
            std::vector<std::string> aModels = {Unquoted(it->second)};
            for (const auto& [sSection, rKeys] : ReadIni(DataDir() / "Descriptors" / aModels[0]))
                if (rKeys.count("Filename"))
                    aModels.push_back(Unquoted(rKeys.at("Filename")));
            for (const std::string& s : aModels)
                bRoad = bRoad || s.rfind("geometry/Road_", 0) == 0;
        }
        EXPECT_TRUE(bRoad) << "no road to follow";
    }
    EXPECT_GE(uLevels, 25u);
}

// Each routed road's collision: no barrier on the lane or within half a metre of it, none over
// the start grid, and every gate of the layout on the lane.
TEST(cSampleRoads, BarriersStandClearOfTheLaneTheGridAndTheGates)
{
    for (const sdRoads::sRouted& r : sdRoads::RoutedLayouts())
    {
        SCOPED_TRACE(r.m_pLayout);
        const std::vector<tPoint> aLane = Lane(r.m_pLayout);
        ASSERT_GE(aLane.size(), 2u);
        const float fHalf = sdRoads::HalfWidth(r.m_eLook);
        std::vector<float> aGrid;
        sdRoadGraphs::GridPlaces((DataDir() / "Levels/").string(), r.m_pLayout, aGrid);
        ASSERT_EQ(aGrid.size(), 24u) << "eight start places";

        sdModel tBarriers("Barriers");
        sdRoads::RoutedBarriers(tBarriers, r.m_pLayout, r.m_eLook);
        uint32_t uAbove = 0;
        for (const sdPart& rPart : tBarriers.m_aParts)
            for (const sdVertex& v : rPart.m_aVertices)
            {
                if (v.m_aPosition[1] <= 0.0f)
                    continue; // a sliver kept under the floor
                ++uAbove;
                const tPoint p = {v.m_aPosition[0], v.m_aPosition[2]};
                ASSERT_GT(LaneDistance(aLane, p), fHalf + 0.5f)
                    << "a barrier on the lane at " << p[0] << "," << p[1];
                for (size_t i = 0; i + 2 < aGrid.size(); i += 3)
                    ASSERT_GT(std::hypot(p[0] - aGrid[i], p[1] - aGrid[i + 2]), 3.0f)
                        << "a barrier on the start place at " << aGrid[i] << "," << aGrid[i + 2];
                ASSERT_LT(std::max(std::fabs(p[0]), std::fabs(p[1])), 100.0f) << "off the floor";
            }
        EXPECT_GT(uAbove, 0u) << "no barrier at all";

        for (const auto& [sName, rObject] : ReadIni(DataDir() / "Levels" / (std::string(r.m_pLayout) + ".ini")))
        {
            const auto it = rObject.find("Filename");
            if (it == rObject.end())
                continue;
            const std::string sFile = Unquoted(it->second);
            if (sFile != "Start.ini" && sFile != "Checkpoint.ini" && sFile != "Finish.ini" &&
                sFile != "StartFinish.ini")
                continue;
            const tVector v = ReadVector(rObject.at("Position"));
            EXPECT_LE(LaneDistance(aLane, {v[0], v[2]}), fHalf) << sName << " is off the road";
        }
    }
}

// Where the game puts the cars at a gate: its placement moved by each slot's offset in its own
// frame.
static std::vector<tVector> PlacesAtGate(const std::map<std::string, tSection>& rLevel,
                                         const tSection& rGate)
{
    auto Vector = [&rGate](const char* pKey, tVector vDefault)
    {
        const auto itKey = rGate.find(pKey);
        const tVector v = itKey == rGate.end() ? vDefault : ReadVector(itKey->second);
        return P3d(v[0], v[1], v[2]);
    };
    lgMatrix mGate;
    mGate.SetIdentity();
    cIniLoader::BuildPlacementMatrix(Vector("Position", {0, 0, 0}), Vector("DirectionAT", {0, 0, 1}),
                                     Vector("DirectionUP", {0, 1, 0}), true, mGate);
    std::vector<tVector> a;
    for (int i = 1; i <= 8; ++i)
    {
        const tVector v = ReadVector(rLevel.at("Positions").at("DefaultStartPosition" + std::to_string(i)));
        lgMatrix m = mGate;
        m.Translate(P3d(v[0], v[1], v[2]), lgMatrix::k_TRANSLATE_LOCAL);
        const P3d vAt = m.GetRow(3);
        a.push_back({vAt.x, vAt.y, vAt.z});
    }
    return a;
}

// Where the game puts the cars of a level whose challenge starts them at its start checkpoint.
static std::vector<tVector> GameStartPlaces(const std::string& sLayout)
{
    const auto tLevel = ReadIni(DataDir() / "Levels" / (sLayout + ".dam"));
    for (const auto& [sName, rObject] : ReadIni(DataDir() / "Levels" / (sLayout + ".ini")))
    {
        const auto it = rObject.find("Filename");
        if (it != rObject.end() &&
            (Unquoted(it->second) == "Start.ini" || Unquoted(it->second) == "StartFinish.ini"))
            return PlacesAtGate(tLevel, rObject);
    }
    return {};
}

// Every place a car of a routed level may get at the start, whichever slot it is dealt: the
// start grid the road is laid for is the game's own, and the car stands on the road's surface
// (lane or pad) with no barrier within a car's length.
TEST(cSampleRoads, EveryStartPlaceIsOnTheRoad)
{
    const std::set<std::string> aCHECKPOINT_STARTS = {"race", "duel", "weakestlink", "freeride",
                                                      "slalom"};
    auto OnSurface = [](const sdModel& rModel, const tPoint& p)
    {
        for (const sdPart& rPart : rModel.m_aParts)
            for (size_t i = 0; i + 2 < rPart.m_aIndices.size(); i += 3)
            {
                const float* a = rPart.m_aVertices[rPart.m_aIndices[i]].m_aPosition;
                const float* b = rPart.m_aVertices[rPart.m_aIndices[i + 1]].m_aPosition;
                const float* c = rPart.m_aVertices[rPart.m_aIndices[i + 2]].m_aPosition;
                if (std::max({std::fabs(a[1]), std::fabs(b[1]), std::fabs(c[1])}) > 0.2f)
                    continue; // not the flat road: a barrier, a kerb's side or a sign
                auto Side = [&p](const float* u, const float* v)
                { return (v[0] - u[0]) * (p[1] - u[2]) - (v[2] - u[2]) * (p[0] - u[0]); };
                const float d0 = Side(a, b), d1 = Side(b, c), d2 = Side(c, a);
                if ((d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0))
                    return true;
            }
        return false;
    };
    uint32_t uLevels = 0;
    for (const sdRoads::sRouted& r : sdRoads::RoutedLayouts())
    {
        SCOPED_TRACE(r.m_pLayout);
        if (aCHECKPOINT_STARTS.count(LevelStyle(r.m_pLayout)) == 0)
            continue;
        const std::vector<tVector> aPlaces = GameStartPlaces(r.m_pLayout);
        if (aPlaces.empty())
            continue; // no start checkpoint: the level's default start places the cars
        ++uLevels;
        std::vector<float> aGrid;
        sdRoadGraphs::GridPlaces((DataDir() / "Levels/").string(), r.m_pLayout, aGrid);
        ASSERT_EQ(aGrid.size(), 3 * aPlaces.size());
        sdModel tRoad("Road");
        sdRoads::Routed(tRoad, r.m_pLayout, r.m_eLook);
        sdModel tBarriers("Barriers");
        sdRoads::RoutedBarriers(tBarriers, r.m_pLayout, r.m_eLook);
        for (size_t u = 0; u < aPlaces.size(); ++u)
        {
            const tVector& v = aPlaces[u];
            SCOPED_TRACE("slot " + std::to_string(u + 1) + " at " + std::to_string(v[0]) + "," +
                         std::to_string(v[2]));
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(aGrid[3 * u + i], v[i], 0.01f) << "the grid is not where the car starts";
            for (const float dx : {-1.5f, 0.0f, 1.5f})
                for (const float dz : {-2.0f, 0.0f, 2.0f})
                    EXPECT_TRUE(OnSurface(tRoad, {v[0] + dx, v[2] + dz}))
                        << "off the road at " << dx << "," << dz << " from the car's middle";
            float fNearest = 1e30f;
            for (const sdPart& rPart : tBarriers.m_aParts)
                for (const sdVertex& w : rPart.m_aVertices)
                    if (w.m_aPosition[1] > 0.0f)
                        fNearest = std::min(fNearest, std::hypot(w.m_aPosition[0] - v[0],
                                                                 w.m_aPosition[2] - v[2]));
            EXPECT_GT(fNearest, 3.0f) << "a barrier on the start place";
        }
    }
    EXPECT_GE(uLevels, 5u);
}

// A race puts a car back at the last gate it passed, moved by its slot's offset in the gate's
// frame; past the start that is a checkpoint. Each such place lies on the lane, between the
// barriers, and the car faces the way the road is driven there: a car put back behind a barrier
// is penned, found standing and put back to the same place, for the rest of the race.
TEST(cSampleRoads, EveryPlaceARacePutsACarBackAtIsOnTheLane)
{
    const std::set<std::string> aGATE_STYLES = {"race", "downhill", "weakestlink", "duel"};
    uint32_t uPlaces = 0;
    for (const sdRoads::sRouted& r : sdRoads::RoutedLayouts())
    {
        SCOPED_TRACE(r.m_pLayout);
        if (aGATE_STYLES.count(LevelStyle(r.m_pLayout)) == 0)
            continue;
        const auto tLevel = ReadIni(DataDir() / "Levels" / (std::string(r.m_pLayout) + ".dam"));
        const std::vector<tPoint> aLane = Lane(r.m_pLayout);
        ASSERT_GE(aLane.size(), 2u);
        const float fHalf = sdRoads::HalfWidth(r.m_eLook);
        for (const auto& [sName, rObject] :
             ReadIni(DataDir() / "Levels" / (std::string(r.m_pLayout) + ".ini")))
        {
            const auto it = rObject.find("Filename");
            if (it == rObject.end() || Unquoted(it->second) != "Checkpoint.ini")
                continue;
            const tVector vAt = ReadVector(rObject.count("DirectionAT") ? rObject.at("DirectionAT") : "0,0,1");
            const float fAt = std::hypot(vAt[0], vAt[2]);
            ASSERT_GT(fAt, 0.0f) << sName;
            const std::vector<tVector> aPlaces = PlacesAtGate(tLevel, rObject);
            for (size_t u = 0; u < aPlaces.size(); ++u)
            {
                const tPoint p = {aPlaces[u][0], aPlaces[u][2]};
                SCOPED_TRACE(sName + ", slot " + std::to_string(u + 1) + " at " + std::to_string(p[0]) +
                             "," + std::to_string(p[1]));
                ++uPlaces;
                EXPECT_LE(LaneDistance(aLane, p), fHalf + 0.01f) << "off the lane";
                // Where two stretches meet at a corner the place may lie on both: the car faces
                // the way one of those is driven.
                float fAlong = -1.0f;
                for (size_t i = 0; i + 1 < aLane.size(); ++i)
                {
                    if (SegmentDistance(p, aLane[i], aLane[i + 1]) > fHalf + 0.01f)
                        continue;
                    const float dx = aLane[i + 1][0] - aLane[i][0], dz = aLane[i + 1][1] - aLane[i][1];
                    fAlong = std::max(fAlong, (dx * vAt[0] + dz * vAt[2]) / (std::hypot(dx, dz) * fAt));
                }
                EXPECT_GT(fAlong, 0.7f) << "the car faces away from the way the road is driven";
            }
        }
    }
    EXPECT_GE(uPlaces, 40u);
}

// Something solid lies under every part of each golf hole's box where a ball rolls: the
// universe's floor or, beyond its edge, the lane's own collision; a ball pushed over a hole with
// nothing under it falls past the box into the void.
TEST(cSampleRoads, AGolfHoleLiesOnSolidGround)
{
    auto Covers = [](const sdModel& rModel, const tPoint& p)
    {
        for (const sdPart& rPart : rModel.m_aParts)
            for (size_t i = 0; i + 2 < rPart.m_aIndices.size(); i += 3)
            {
                const float* a = rPart.m_aVertices[rPart.m_aIndices[i]].m_aPosition;
                const float* b = rPart.m_aVertices[rPart.m_aIndices[i + 1]].m_aPosition;
                const float* c = rPart.m_aVertices[rPart.m_aIndices[i + 2]].m_aPosition;
                if (std::fabs(a[1]) > 0.05f || std::fabs(b[1]) > 0.05f || std::fabs(c[1]) > 0.05f)
                    continue;
                auto Side = [&p](const float* u, const float* v)
                { return (v[0] - u[0]) * (p[1] - u[2]) - (v[2] - u[2]) * (p[0] - u[0]); };
                const float d0 = Side(a, b), d1 = Side(b, c), d2 = Side(c, a);
                if ((d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0))
                    return true;
            }
        return false;
    };
    uint32_t uHoles = 0;
    for (const sdRoads::sRouted& r : sdRoads::RoutedLayouts())
    {
        SCOPED_TRACE(r.m_pLayout);
        sdModel tCollision("Collision");
        sdRoads::RoutedBarriers(tCollision, r.m_pLayout, r.m_eLook);
        for (const auto& [sName, rObject] :
             ReadIni(DataDir() / "Levels" / (std::string(r.m_pLayout) + ".ini")))
        {
            const auto it = rObject.find("Filename");
            if (it == rObject.end() || Unquoted(it->second) != "Hole.ini")
                continue;
            ++uHoles;
            const tVector v = ReadVector(rObject.at("Position"));
            for (const float dx : {-3.0f, 0.0f, 3.0f})
                for (const float dz : {-3.0f, 0.0f, 3.0f})
                {
                    const tPoint p = {v[0] + dx, v[2] + dz};
                    const bool bFloor = std::max(std::fabs(p[0]), std::fabs(p[1])) < 100.0f;
                    EXPECT_TRUE(bFloor || Covers(tCollision, p))
                        << sName << ": nothing under " << p[0] << "," << p[1];
                }
        }
    }
    EXPECT_GE(uHoles, 1u);
}

// The pool table's cushions leave the six pockets open: a gap at each corner and in the middle
// of each long side, and cushion everywhere else along the sides.
TEST(cSampleRoads, ThePoolTableIsOpenAtItsSixPockets)
{
    constexpr float k_HALF_X = 40.0f, k_HALF_Z = 70.0f;
    sdModel tTable("Table");
    sdRoads::PoolTable(tTable, k_HALF_X, k_HALF_Z, true);
    // Whether a point just outside the felt lies within a cushion or frame box's footprint.
    auto Blocked = [&tTable](float x, float z)
    {
        for (const sdPart& rPart : tTable.m_aParts)
            for (size_t i = 0; i + 2 < rPart.m_aIndices.size(); i += 3)
            {
                // A top face's triangle holding the point.
                const sdVertex& a = rPart.m_aVertices[rPart.m_aIndices[i]];
                const sdVertex& b = rPart.m_aVertices[rPart.m_aIndices[i + 1]];
                const sdVertex& c = rPart.m_aVertices[rPart.m_aIndices[i + 2]];
                if (a.m_aNormal[1] < 0.9f)
                    continue;
                auto Side = [x, z](const sdVertex& p, const sdVertex& q)
                {
                    return (q.m_aPosition[0] - p.m_aPosition[0]) * (z - p.m_aPosition[2]) -
                           (q.m_aPosition[2] - p.m_aPosition[2]) * (x - p.m_aPosition[0]);
                };
                const float s0 = Side(a, b), s1 = Side(b, c), s2 = Side(c, a);
                if ((s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0))
                    return true;
            }
        return false;
    };
    const float fIn = 0.5f; // just beyond the felt's edge, where a cushion stands
    struct sProbe
    {
        float x, z;
        bool bPocket;
    };
    const sProbe k_aPROBES[] = {
        {k_HALF_X + fIn, 0.0f, true},           {-k_HALF_X - fIn, 0.0f, true},
        {k_HALF_X + fIn, k_HALF_Z - 1, true},   {-k_HALF_X - fIn, -k_HALF_Z + 1, true},
        {k_HALF_X - 1, k_HALF_Z + fIn, true},   {-k_HALF_X + 1, -k_HALF_Z - fIn, true},
        {k_HALF_X + fIn, 35.0f, false},         {-k_HALF_X - fIn, -35.0f, false},
        {0.0f, k_HALF_Z + fIn, false},          {0.0f, -k_HALF_Z - fIn, false},
    };
    for (const sProbe& r : k_aPROBES)
        EXPECT_EQ(Blocked(r.x, r.z), !r.bPocket) << r.x << "," << r.z;
    // The frame closes the table beyond the pockets.
    EXPECT_TRUE(Blocked(k_HALF_X + 3.5f, 0.0f));
    EXPECT_TRUE(Blocked(0.0f, k_HALF_Z + 3.5f));
}

// A routed road is drawn in one cell per picture: no two of its parts share a texture, the grid's
// marks and the signs' posts take the white and metal swatches of the places' palette (a piece
// left with its own coordinates would sample every colour of it), and the pad under the grid
// samples the lane's picture only between its edge lines and its middle line (the lines are
// along v under 1/16, over 15/16 and about 1/2).
TEST(cSampleRoads, ARoutedRoadDrawsEachPictureOnceWithItsPlainPiecesOnThePalette)
{
    float afWhite[2], afMetal[2];
    ASSERT_TRUE(sdWorlds::PaletteUv("paint_white.png", afWhite[0], afWhite[1]));
    ASSERT_TRUE(sdWorlds::PaletteUv("metal.png", afMetal[0], afMetal[1]));
    for (const sdRoads::sRouted& r : sdRoads::RoutedLayouts())
    {
        SCOPED_TRACE(r.m_pLayout);
        sdModel tRoad("Road");
        sdRoads::Routed(tRoad, r.m_pLayout, r.m_eLook);
        std::set<std::string> asTextures;
        uint32_t uMarks = 0, uPad = 0;
        for (const sdPart& rPart : tRoad.m_aParts)
        {
            const std::string& sTexture = tRoad.m_aMaterials[rPart.m_uMaterial].m_sTexture;
            EXPECT_TRUE(asTextures.insert(sTexture).second) << sTexture << " drawn twice";
            for (const sdVertex& v : rPart.m_aVertices)
            {
                if (sTexture == "palette.png")
                {
                    const bool bWhite = v.m_aUv[0] == afWhite[0] && v.m_aUv[1] == afWhite[1];
                    const bool bMetal = v.m_aUv[0] == afMetal[0] && v.m_aUv[1] == afMetal[1];
                    EXPECT_TRUE(bWhite || bMetal) << v.m_aUv[0] << ", " << v.m_aUv[1];
                    uMarks += bWhite ? 1u : 0u;
                }
                // The pad lies under the lane's joins (0.04 m up) and stretches.
                if (sTexture == "road.png" && v.m_aPosition[1] < 0.035f)
                {
                    ++uPad;
                    EXPECT_GT(v.m_aUv[1], 0.07f);
                    EXPECT_LT(v.m_aUv[1], 0.47f);
                }
            }
        }
        EXPECT_GT(uMarks, 0u) << "no grid marks";
        if (r.m_eLook == sdRoads::E_ROADLOOK_ROAD)
        {
            EXPECT_GT(uPad, 0u) << "no pad under the grid";
        }
    }
}
