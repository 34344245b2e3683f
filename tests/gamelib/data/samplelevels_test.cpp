// Every level of the sample set can be played as its race style needs: its objects exist, a
// road graph is built from the layout it uses where its style needs one, a lap race can close
// its lap, and the grid, the gates and the places a car is put back at stand on the floor.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "samplelevelfiles.h"
#include "sdarenas.h"
#include "sdmodel.h"
#include "sdroadgraphs.h"
#include "sdroads.h"

using namespace samplelevels;

namespace
{
// The universes by the levels' World index, as the game numbers them.
const char* const k_apUNIVERSES[] = {"FrBistrot",   "WorldTest", "FrArena",    "UkMiniGolf",
                                     "GerBal",      "UkStairs",  "UsRoofs",    "GerRamparts",
                                     "US_ToyStore", "FR_Musee",  "Antartique", "Labo"};

// Styles played by the race rules: gates in sequence, and a car put back at its last gate.
const std::set<std::string> k_aGATE_STYLES = {"race", "downhill", "weakestlink", "duel"};
// Styles whose drivers, ranking or automatic respawn follow the road graph.
const std::set<std::string> k_aROAD_STYLES = {"race", "downhill",      "weakestlink", "duel",
                                              "golf", "slipperyslope", "freeride",    "slalom"};

struct sBox
{
    tVector m_vDown, m_vUp;
};

struct sLevel
{
    std::string m_sName;
    std::map<std::string, tSection> m_aDefinition;
    std::string m_sStyle;
    std::filesystem::path m_tObjects;
    std::vector<sBox> m_aFloor;
};

std::vector<sLevel> SampleLevels()
{
    std::vector<sLevel> aLevels;
    for (const auto& rEntry : std::filesystem::directory_iterator(DataDir() / "Levels"))
    {
        if (rEntry.path().extension() != ".dam")
            continue;
        sLevel s;
        s.m_sName = rEntry.path().stem().string();
        s.m_aDefinition = ReadIni(rEntry.path());
        s.m_sStyle = s.m_aDefinition["base"]["RaceStyle"];
        s.m_tObjects = ObjectFileOf(s.m_sName);
        const auto itWorld = s.m_aDefinition["base"].find("World");
        const int iWorld =
            itWorld == s.m_aDefinition["base"].end() ? 0 : std::stoi(itWorld->second);
        if (iWorld >= 0 && iWorld < 12)
        {
            const tSection rUniverse = ReadIni(
                DataDir() / "Universes" / (std::string(k_apUNIVERSES[iWorld]) + ".ini"))["base"];
            const auto itCollision = rUniverse.find("Collision");
            if (itCollision != rUniverse.end())
                for (const auto& [sName, rBox] :
                     ReadIni(DataDir() / "Levels" / Unquoted(itCollision->second)))
                    s.m_aFloor.push_back(
                        {ReadVector(rBox.at("DownPoint")), ReadVector(rBox.at("UpPoint"))});
        }
        aLevels.push_back(s);
    }
    return aLevels;
}

// A point over a floor box's top, from fBelow under it to fAbove over it.
bool OnFloor(const std::vector<sBox>& aFloor, const tVector& v, float fBelow, float fAbove)
{
    for (const sBox& r : aFloor)
        if (v[0] >= r.m_vDown[0] && v[0] <= r.m_vUp[0] && v[2] >= r.m_vDown[2] &&
            v[2] <= r.m_vUp[2] && v[1] >= r.m_vUp[1] - fBelow && v[1] <= r.m_vUp[1] + fAbove)
            return true;
    return false;
}

tVector Add(const tVector& a, const tVector& b, float f = 1.0f)
{
    return {a[0] + f * b[0], a[1] + f * b[1], a[2] + f * b[2]};
}

float Distance(const tVector& a, const tVector& b)
{
    const tVector d = Add(a, b, -1.0f);
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// The slots' offsets, DefaultStartPosition1..8: from the default start at the go, and from the
// car's last gate when the race rules put it back.
std::vector<tVector> SlotOffsets(const sLevel& rLevel)
{
    std::vector<tVector> av;
    const auto itPositions = rLevel.m_aDefinition.find("Positions");
    for (int i = 1; i <= 8 && itPositions != rLevel.m_aDefinition.end(); ++i)
    {
        const auto it = itPositions->second.find("DefaultStartPosition" + std::to_string(i));
        av.push_back(it == itPositions->second.end() ? tVector{} : ReadVector(it->second));
    }
    return av;
}

tVector DefaultStart(const sLevel& rLevel)
{
    const auto itPositions = rLevel.m_aDefinition.find("Positions");
    if (itPositions == rLevel.m_aDefinition.end())
        return {};
    const auto it = itPositions->second.find("DefaultStartPosition0");
    return it == itPositions->second.end() ? tVector{} : ReadVector(it->second);
}

// A gate of the race rules and its frame: forward along DirectionAT, right = up x forward.
struct sGate
{
    std::string m_sName, m_sFile;
    tVector m_vPosition, m_vForward, m_vUp, m_vRight;
    tVector Place(const tVector& o) const
    {
        return Add(Add(Add(m_vPosition, m_vRight, o[0]), m_vUp, o[1]), m_vForward, o[2]);
    }
};

std::vector<sGate> Gates(const std::filesystem::path& tObjects)
{
    std::vector<sGate> aGates;
    for (const auto& [sName, rObject] : ReadIni(tObjects))
    {
        const auto itFile = rObject.find("Filename");
        if (itFile == rObject.end())
            continue;
        const std::string sFile = Unquoted(itFile->second);
        if (sFile != "Start.ini" && sFile != "Checkpoint.ini" && sFile != "Finish.ini" &&
            sFile != "StartFinish.ini")
            continue;
        sGate g;
        g.m_sName = sName;
        g.m_sFile = sFile;
        g.m_vPosition = ReadVector(rObject.count("Position") ? rObject.at("Position") : "");
        const tVector f =
            ReadVector(rObject.count("DirectionAT") ? rObject.at("DirectionAT") : "0,0,1");
        const float fLength = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
        g.m_vForward = {f[0] / fLength, f[1] / fLength, f[2] / fLength};
        g.m_vUp = {0.0f, 1.0f, 0.0f};
        g.m_vRight = {g.m_vUp[1] * g.m_vForward[2] - g.m_vUp[2] * g.m_vForward[1],
                      g.m_vUp[2] * g.m_vForward[0] - g.m_vUp[0] * g.m_vForward[2],
                      g.m_vUp[0] * g.m_vForward[1] - g.m_vUp[1] * g.m_vForward[0]};
        aGates.push_back(g);
    }
    return aGates;
}

// The layout a manifest line "Bin/Levels/<level>.gra gen:roadgraph <layout>" builds from.
std::string RoadGraphLayout(const std::string& sLevel)
{
    std::ifstream tManifest(SourceTree() / "tools/sampledata/manifest.txt");
    std::string sLine;
    while (std::getline(tManifest, sLine))
    {
        std::istringstream tFields(sLine);
        std::string sPlacement, sEntry, sGenerator, sLayout;
        tFields >> sPlacement >> sEntry >> sGenerator >> sLayout;
        if (sEntry == "Bin/Levels/" + sLevel + ".gra" && sGenerator == "gen:roadgraph")
            return sLayout;
    }
    return {};
}
} // namespace

TEST(cSampleLevels, EveryObjectOfALevelIsADescriptorOrAModelTheBuilderMakes)
{
    std::ifstream tManifest(SourceTree() / "tools/sampledata/manifest.txt");
    const std::string sManifest((std::istreambuf_iterator<char>(tManifest)),
                                std::istreambuf_iterator<char>());
    uint32_t uObjects = 0;
    for (const sLevel& rLevel : SampleLevels())
    {
        SCOPED_TRACE(rLevel.m_sName);
        ASSERT_FALSE(rLevel.m_tObjects.empty()) << "no object file";
        ASSERT_TRUE(std::filesystem::exists(rLevel.m_tObjects)) << rLevel.m_tObjects;
        for (const auto& [sName, rObject] : ReadIni(rLevel.m_tObjects))
        {
            const auto itFile = rObject.find("Filename");
            ASSERT_NE(itFile, rObject.end()) << sName;
            const std::string sFile = Unquoted(itFile->second);
            ++uObjects;
            if (sFile.size() > 4 && sFile.substr(sFile.size() - 4) == ".ldo")
                EXPECT_NE(sManifest.find("GFX/models/" + sFile), std::string::npos)
                    << sName << ": " << sFile;
            else
                EXPECT_TRUE(std::filesystem::exists(DataDir() / "Descriptors" / sFile))
                    << sName << ": " << sFile;
        }
    }
    EXPECT_GT(uObjects, 500u) << "the sample levels were found";
}

TEST(cSampleLevels, ARoadStyleHasARoadGraphBuiltFromTheLayoutItPlays)
{
    uint32_t uGraphs = 0;
    for (const sLevel& rLevel : SampleLevels())
    {
        if (k_aROAD_STYLES.count(rLevel.m_sStyle) == 0)
            continue;
        SCOPED_TRACE(rLevel.m_sName);
        const std::string sLayout = RoadGraphLayout(rLevel.m_sName);
        ASSERT_FALSE(sLayout.empty()) << "no road graph in the manifest";
        EXPECT_EQ(DataDir() / "Levels" / (sLayout + ".ini"), rLevel.m_tObjects)
            << "the graph is built from another layout than the level's";
        std::vector<uint8_t> aGraph;
        std::string sError;
        EXPECT_TRUE(sdRoadGraphs::Write((DataDir() / "Levels/").string(), sLayout, aGraph, sError))
            << sError;
        EXPECT_NE(std::string(aGraph.begin(), aGraph.end()).find("[edge]"), std::string::npos);
        ++uGraphs;
    }
    EXPECT_GE(uGraphs, 20u);
}

// A lap ends at the finish and the next one begins at the start: in a race of more than one lap
// they are one gate, or the start lies within reach of the finish.
TEST(cSampleLevels, ALapRaceClosesItsLap)
{
    uint32_t uLapRaces = 0;
    for (const sLevel& rLevel : SampleLevels())
    {
        if (k_aGATE_STYLES.count(rLevel.m_sStyle) == 0)
            continue;
        SCOPED_TRACE(rLevel.m_sName);
        const tSection& rBase = rLevel.m_aDefinition.at("base");
        // The duel's laps are its rounds; its winning parameter is the time cap.
        const std::string sLaps = rLevel.m_sStyle == "duel" ? "Rounds" : "WinningParam";
        ASSERT_TRUE(rBase.count(sLaps));
        if (std::stof(rBase.at(sLaps)) < 2.0f)
            continue;
        ++uLapRaces;
        const sGate* pStart = nullptr;
        const sGate* pFinish = nullptr;
        const std::vector<sGate> aGates = Gates(rLevel.m_tObjects);
        for (const sGate& g : aGates)
        {
            pStart = g.m_sFile == "Start.ini" || g.m_sFile == "StartFinish.ini" ? &g : pStart;
            pFinish = g.m_sFile == "Finish.ini" || g.m_sFile == "StartFinish.ini" ? &g : pFinish;
        }
        ASSERT_NE(pStart, nullptr);
        ASSERT_NE(pFinish, nullptr);
        EXPECT_LE(Distance(pStart->m_vPosition, pFinish->m_vPosition), 30.0f)
            << pFinish->m_sName << " is far from " << pStart->m_sName << ": the lap is open";
    }
    EXPECT_GE(uLapRaces, 10u);
}

// Every slot starts on the floor, clear of the others. A race puts a car back at its last gate,
// moved by its slot's offset in the gate's frame: the gates and those places are on the floor.
TEST(cSampleLevels, GridGatesAndRespawnPlacesStandOnTheFloor)
{
    constexpr float k_CAR_LENGTH = 4.5f;
    uint32_t uGates = 0;
    for (const sLevel& rLevel : SampleLevels())
    {
        SCOPED_TRACE(rLevel.m_sName);
        ASSERT_FALSE(rLevel.m_aFloor.empty()) << "the universe has no floor";
        const std::vector<tVector> avOffsets = SlotOffsets(rLevel);
        const tVector vStart = DefaultStart(rLevel);
        std::vector<tVector> avGrid;
        for (const tVector& o : avOffsets)
            avGrid.push_back(Add(vStart, o));
        if (avGrid.empty())
            avGrid.push_back(vStart);
        for (const tVector& v : avGrid)
            EXPECT_TRUE(OnFloor(rLevel.m_aFloor, v, 0.1f, 2.0f))
                << "start " << v[0] << "," << v[1] << "," << v[2];
        if (k_aGATE_STYLES.count(rLevel.m_sStyle) == 0)
        {
            // Free ride and slalom put a car back their own way, but their gates are driven too.
            for (const sGate& g : Gates(rLevel.m_tObjects))
            {
                ++uGates;
                EXPECT_TRUE(OnFloor(rLevel.m_aFloor, g.m_vPosition, 0.5f, 2.0f))
                    << g.m_sName << " cannot be driven through";
            }
            continue;
        }
        ASSERT_EQ(avGrid.size(), 8u) << "a race has a slot for each of eight cars";
        for (size_t a = 0; a < avGrid.size(); ++a)
            for (size_t b = a + 1; b < avGrid.size(); ++b)
                EXPECT_GE(Distance(avGrid[a], avGrid[b]), k_CAR_LENGTH)
                    << "slots " << a + 1 << " and " << b + 1;
        for (const sGate& g : Gates(rLevel.m_tObjects))
        {
            SCOPED_TRACE(g.m_sName);
            ++uGates;
            EXPECT_TRUE(OnFloor(rLevel.m_aFloor, g.m_vPosition, 0.5f, 2.0f))
                << "the gate cannot be driven through";
            for (const tVector& o : avOffsets)
            {
                const tVector v = g.Place(o);
                EXPECT_TRUE(OnFloor(rLevel.m_aFloor, v, 0.1f, 2.0f))
                    << "put back off the floor at " << v[0] << "," << v[1] << "," << v[2];
            }
        }
    }
    EXPECT_GE(uGates, 50u);
}

// Whether a triangle of the model whose corners' heights pass Keeps lies under the point (x, z).
template <typename tKeeps>
bool TriangleUnder(const sdModel& rModel, float x, float z, tKeeps Keeps)
{
    for (const sdPart& rPart : rModel.m_aParts)
        for (size_t i = 0; i + 2 < rPart.m_aIndices.size(); i += 3)
        {
            const float* a = rPart.m_aVertices[rPart.m_aIndices[i]].m_aPosition;
            const float* b = rPart.m_aVertices[rPart.m_aIndices[i + 1]].m_aPosition;
            const float* c = rPart.m_aVertices[rPart.m_aIndices[i + 2]].m_aPosition;
            if (!Keeps(a[1], b[1], c[1]))
                continue;
            auto Side = [x, z](const float* u, const float* v)
            { return (v[0] - u[0]) * (z - u[2]) - (v[2] - u[2]) * (x - u[0]); };
            const float d0 = Side(a, b), d1 = Side(b, c), d2 = Side(c, a);
            if ((d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0))
                return true;
        }
    return false;
}

// Whether a flat triangle of the model (within 5 cm of height 0) lies under the point (x, z).
bool FlatUnder(const sdModel& rModel, float x, float z)
{
    return TriangleUnder(rModel, x, z, [](float a, float b, float c)
                         { return std::fabs(a) <= 0.05f && std::fabs(b) <= 0.05f &&
                                  std::fabs(c) <= 0.05f; });
}

// Every thing of a level stands over ground a car can reach: the universe's floor or, beyond
// its edge, the ground a routed road's collision lays (a lane past it). Lights, cameras and
// the boxes of areas, minimaps and fog are frames, not things, and may lie anywhere; so may an
// invisible wall (a pure collider), which stops what passes it wherever it stands, and a lamp
// seen only as its flare (a decor with neither mesh nor collision). An object
// beyond the ground is out of play: a target, treasure or marker nobody reaches, pins that fall
// into the void, drums dropped past the edge.
TEST(cSampleLevels, EveryThingOfALevelStandsOverGroundACarReaches)
{
    const std::set<std::string> k_aFRAMES = {"light",      "povcamera", "scriptedcamera", "gamearea",
                                             "cameraarea", "Minimap",   "Fog",            "purecollider"};
    uint32_t uThings = 0;
    for (const sLevel& rLevel : SampleLevels())
    {
        SCOPED_TRACE(rLevel.m_sName);
        const std::map<std::string, tSection> aObjects = ReadIni(rLevel.m_tObjects);
        // The ground the level's routed roads lay, placed where their objects stand.
        std::vector<std::pair<tVector, sdModel>> aRoadGrounds;
        for (const auto& [sName, rObject] : aObjects)
        {
            const std::string sFile = Unquoted(rObject.count("Filename") ? rObject.at("Filename") : "");
            for (const sdRoads::sRouted& r : sdRoads::RoutedLayouts())
                if (sFile == std::string("Road_") + r.m_pLayout + ".ini")
                {
                    sdModel tCollision("Collision");
                    sdRoads::RoutedBarriers(tCollision, r.m_pLayout, r.m_eLook);
                    aRoadGrounds.emplace_back(ReadVector(rObject.count("Position") ? rObject.at("Position") : ""),
                                              std::move(tCollision));
                }
        }
        for (const auto& [sName, rObject] : aObjects)
        {
            const auto itPosition = rObject.find("Position");
            if (itPosition == rObject.end())
                continue; // a track part chained to the one before
            const std::string sFile = Unquoted(rObject.at("Filename"));
            std::string sType;
            bool bFlareOnly = false;
            if (sFile.ends_with(".ini"))
                for (const auto& [sSection, rKeys] : ReadIni(DataDir() / "Descriptors" / sFile))
                {
                    if (rKeys.count("ObjectType") != 0)
                        sType = rKeys.at("ObjectType");
                    bFlareOnly = bFlareOnly || (rKeys.count("LensFlareFilename") != 0 &&
                                                rKeys.count("Filename") == 0 &&
                                                rKeys.count("CollisionType") != 0 &&
                                                rKeys.at("CollisionType") == "NONE");
                }
            if (k_aFRAMES.count(sType) != 0 || bFlareOnly)
                continue;
            ++uThings;
            const tVector v = ReadVector(itPosition->second);
            bool bGround = OnFloor(rLevel.m_aFloor, {v[0], 0.0f, v[2]}, 1e6f, 1e6f);
            for (const auto& [vAt, rGround] : aRoadGrounds)
                bGround = bGround || FlatUnder(rGround, v[0] - vAt[0], v[2] - vAt[2]);
            EXPECT_TRUE(bGround) << sName << " (" << sFile << ") at " << v[0] << "," << v[1] << ","
                                 << v[2] << " stands over no ground";
        }
    }
    EXPECT_GE(uThings, 300u) << "the levels' things were found";
}

// A golf ball on the lane stays on it from the tees to the hole: walked along the lane's middle
// line every half metre, from the nearest tee to the hole, each way across meets a board within a
// few metres of the lane's edge, as does each way out of the hole's end, with ground (the floor
// or the lane's own collision) under every point before it. A stretch without boards beside it
// lets a pushed ball roll off; past the floor's edge it falls into the void.
TEST(cSampleLevels, AGolfLaneHasBoardsOnBothSidesAndGroundUnderItFromTheTeesToTheHole)
{
    using tPoint = std::array<float, 2>;
    // A board's top: a collision triangle, all of it above a ball's middle, over the point.
    auto Board = [](const sdModel& rModel, float x, float z)
    {
        return TriangleUnder(rModel, x, z, [](float a, float b, float c)
                             { return std::min({a, b, c}) >= 0.3f; });
    };
    uint32_t uLevels = 0, uWays = 0;
    for (const sLevel& rLevel : SampleLevels())
    {
        if (rLevel.m_sStyle != "golf")
            continue;
        SCOPED_TRACE(rLevel.m_sName);
        ++uLevels;
        const sdRoads::sRouted* pRoad = nullptr;
        tVector vRoad{}, vHole{};
        bool bHole = false;
        std::vector<tPoint> aTees;
        for (const auto& [sName, rObject] : ReadIni(rLevel.m_tObjects))
        {
            const std::string sFile =
                Unquoted(rObject.count("Filename") ? rObject.at("Filename") : "");
            const tVector v = ReadVector(rObject.count("Position") ? rObject.at("Position") : "");
            for (const sdRoads::sRouted& r : sdRoads::RoutedLayouts())
                if (sFile == std::string("Road_") + r.m_pLayout + ".ini")
                    pRoad = &r, vRoad = v;
            if (sFile == "Hole.ini")
                bHole = true, vHole = v;
            if (sFile.ends_with(".ini"))
                for (const auto& [sSection, rKeys] : ReadIni(DataDir() / "Descriptors" / sFile))
                    if (rKeys.count("ObjectType") != 0 && rKeys.at("ObjectType") == "ball")
                        aTees.push_back({v[0], v[2]});
        }
        ASSERT_NE(pRoad, nullptr) << "no routed lane";
        ASSERT_TRUE(bHole);
        ASSERT_FALSE(aTees.empty()) << "no ball";
        sdModel tCollision("Collision");
        sdRoads::RoutedBarriers(tCollision, pRoad->m_pLayout, pRoad->m_eLook);
        std::vector<float> aXyz;
        ASSERT_TRUE(
            sdRoadGraphs::RoutePoints((DataDir() / "Levels/").string(), pRoad->m_pLayout, aXyz));
        std::vector<tPoint> aLane;
        for (size_t i = 0; i + 2 < aXyz.size(); i += 3)
            aLane.push_back({aXyz[i] + vRoad[0], aXyz[i + 2] + vRoad[2]});
        ASSERT_GE(aLane.size(), 2u);
        const float fHalf = sdRoads::HalfWidth(pRoad->m_eLook), fReach = fHalf + 4.0f;

        // How far along the middle line a point's nearest point on it lies.
        auto Along = [&aLane](const tPoint& p)
        {
            float fBest = 1e30f, fAt = 0.0f, fStart = 0.0f;
            for (size_t i = 0; i + 1 < aLane.size(); ++i)
            {
                const float dx = aLane[i + 1][0] - aLane[i][0], dz = aLane[i + 1][1] - aLane[i][1];
                const float l = std::hypot(dx, dz);
                const float t = std::clamp(
                    ((p[0] - aLane[i][0]) * dx + (p[1] - aLane[i][1]) * dz) / (l * l), 0.0f, 1.0f);
                const float d =
                    std::hypot(p[0] - aLane[i][0] - t * dx, p[1] - aLane[i][1] - t * dz);
                if (d < fBest)
                    fBest = d, fAt = fStart + t * l;
                fStart += l;
            }
            return fAt;
        };
        // The way from c along (dx, dz): ground under each point until a board stops it.
        std::vector<std::string> asFaults;
        auto Way = [&](const tPoint& c, float dx, float dz)
        {
            ++uWays;
            for (float r = 0.0f; r <= fReach; r += 0.1f)
            {
                const float x = c[0] + dx * r, z = c[1] + dz * r;
                if (Board(tCollision, x - vRoad[0], z - vRoad[2]))
                    return;
                if (!OnFloor(rLevel.m_aFloor, {x, 0.0f, z}, 0.2f, 0.2f) &&
                    !FlatUnder(tCollision, x - vRoad[0], z - vRoad[2]))
                {
                    asFaults.push_back("nothing under " + std::to_string(x) + "," +
                                       std::to_string(z));
                    return;
                }
            }
            asFaults.push_back("no board from " + std::to_string(c[0]) + "," +
                               std::to_string(c[1]) + " towards " + std::to_string(dx) + "," +
                               std::to_string(dz));
        };
        float fTee = 1e30f;
        for (const tPoint& p : aTees)
            fTee = std::min(fTee, Along(p));
        const float fHole = Along({vHole[0], vHole[2]});
        ASSERT_LT(fTee, fHole) << "the tees lie beyond the hole";
        float fStart = 0.0f, dx = 0.0f, dz = 1.0f;
        for (size_t i = 0; i + 1 < aLane.size(); ++i)
        {
            const float l =
                std::hypot(aLane[i + 1][0] - aLane[i][0], aLane[i + 1][1] - aLane[i][1]);
            dx = (aLane[i + 1][0] - aLane[i][0]) / l, dz = (aLane[i + 1][1] - aLane[i][1]) / l;
            for (float s = std::max(fTee, fStart); s <= std::min(fHole, fStart + l); s += 0.5f)
            {
                const tPoint c = {aLane[i][0] + dx * (s - fStart), aLane[i][1] + dz * (s - fStart)};
                Way(c, -dz, dx);
                Way(c, dz, -dx);
            }
            fStart += l;
        }
        // The lane's end beyond the hole, closed all round its front.
        for (int k = -6; k <= 6; ++k)
        {
            const float a = k * 3.14159265f / 12.0f;
            Way({vHole[0], vHole[2]}, dx * std::cos(a) - dz * std::sin(a),
                dz * std::cos(a) + dx * std::sin(a));
        }
        EXPECT_TRUE(asFaults.empty())
            << asFaults.size() << " ways off the lane, the first: " << asFaults.front()
            << ", the last: " << asFaults.back();
    }
    EXPECT_GE(uLevels, 3u) << "the golf levels were found";
    EXPECT_GE(uWays, 600u) << "the lanes were walked";
}

// A party level's ground stops the cars with its walls and props; none of them may stand on a
// start place, where a car would be made inside it, nor on a thing of the game (a treasure, a
// candy, a goal, a bonus, a piece to clean), which nobody could then reach. A solid
// triangle is one of the arena's collision below a car's roof within a car's half length of the
// place, seen from above.
TEST(cSampleLevels, APartyGroundLeavesTheStartsAndTheThingsOfTheGameFree)
{
    constexpr float k_REACH = 2.5f, k_ROOF = 1.6f;
    auto Blocked = [](const sdModel& rArena, const tVector& v)
    {
        for (const sdPart& rPart : rArena.m_aParts)
            for (size_t i = 0; i + 2 < rPart.m_aIndices.size(); i += 3)
            {
                float afLow[3] = {1e9f, 1e9f, 1e9f}, afHigh[3] = {-1e9f, -1e9f, -1e9f};
                for (size_t k = 0; k < 3; ++k)
                    for (int a = 0; a < 3; ++a)
                    {
                        const float f = rPart.m_aVertices[rPart.m_aIndices[i + k]].m_aPosition[a];
                        afLow[a] = std::min(afLow[a], f), afHigh[a] = std::max(afHigh[a], f);
                    }
                if (afLow[1] < k_ROOF && afHigh[1] > 0.05f && v[0] > afLow[0] - k_REACH &&
                    v[0] < afHigh[0] + k_REACH && v[2] > afLow[2] - k_REACH && v[2] < afHigh[2] + k_REACH)
                    return true;
            }
        return false;
    };
    const std::set<std::string> k_aFREE = {"Treasure.ini", "Candy.ini",   "Goal1.ini",
                                           "Goal2.ini",    "PickUpBonus.ini", "Crate.ini",
                                           "Box.ini"};
    uint32_t uArenas = 0;
    for (const sLevel& rLevel : SampleLevels())
    {
        const std::map<std::string, tSection> aObjects = ReadIni(rLevel.m_tObjects);
        for (const auto& [sName, rObject] : aObjects)
        {
            const std::string sFile = Unquoted(rObject.at("Filename"));
            if (!sFile.starts_with("Arena") || sFile.size() < 10)
                continue;
            SCOPED_TRACE(rLevel.m_sName + ": " + sFile);
            ++uArenas;
            sdModel tArena("Arena");
            ASSERT_TRUE(sdArenas::Build(tArena, sFile.substr(5, sFile.size() - 9), true));
            const tVector vStart = DefaultStart(rLevel);
            for (const tVector& o : SlotOffsets(rLevel))
            {
                const tVector v = Add(vStart, o);
                EXPECT_FALSE(Blocked(tArena, v)) << "start place " << v[0] << "," << v[2];
            }
            for (const auto& [sThing, rThing] : aObjects)
            {
                if (k_aFREE.count(Unquoted(rThing.at("Filename"))) != 0)
                {
                    EXPECT_FALSE(Blocked(tArena, ReadVector(rThing.at("Position")))) << sThing;
                }
            }
        }
    }
    EXPECT_GE(uArenas, 9u) << "every party level lays its ground";
}

// The medal panel names a rank from 1st to 8th for a challenge ranked by position, gold first.
TEST(cSampleLevels, APositionChallengeAwardsItsMedalsForRanks)
{
    uint32_t uRanked = 0;
    for (const sLevel& rLevel : SampleLevels())
    {
        const tSection& rObjectives = rLevel.m_aDefinition.at("objectives");
        if (rObjectives.count("ChampionType") == 0 || rObjectives.at("ChampionType") != "Position")
            continue;
        SCOPED_TRACE(rLevel.m_sName);
        ++uRanked;
        int iPrevious = 1;
        for (int k = 1; k <= 3; ++k)
        {
            const std::string sKey = "Championship_medal_" + std::to_string(k);
            ASSERT_TRUE(rObjectives.count(sKey)) << sKey;
            const int iRank = std::stoi(rObjectives.at(sKey));
            EXPECT_GE(iRank, iPrevious) << sKey << " is a better rank than the medal above it";
            EXPECT_LE(iRank, 8) << sKey << " is no rank of eight cars";
            iPrevious = iRank;
        }
    }
    EXPECT_GE(uRanked, 8u);
}

// Where the winning parameter is the time cap in seconds, the cap leaves time to drive the level
// and to earn a time medal at the normal difficulty.
TEST(cSampleLevels, ATimeCapLeavesTimeToPlay)
{
    const std::set<std::string> aCAPPED = {"slalom", "slipperyslope", "keepaway", "duel"};
    uint32_t uCapped = 0;
    for (const sLevel& rLevel : SampleLevels())
    {
        if (aCAPPED.count(rLevel.m_sStyle) == 0)
            continue;
        SCOPED_TRACE(rLevel.m_sName);
        ++uCapped;
        const tSection& rBase = rLevel.m_aDefinition.at("base");
        ASSERT_TRUE(rBase.count("WinningParam"));
        const float fCap = std::stof(rBase.at("WinningParam"));
        EXPECT_GE(fCap, 30.0f) << "the challenge ends before the cars get going";
        const tSection& rObjectives = rLevel.m_aDefinition.at("objectives");
        if (rObjectives.count("ChampionType") && rObjectives.at("ChampionType") == "Time")
        {
            EXPECT_GE(fCap, std::stof(rObjectives.at("Championship_medal_3")))
                << "the bronze time lies beyond the cap";
        }
    }
    EXPECT_GE(uCapped, 6u);
}

// A medal for a score or a score difference needs a challenge that keeps a score out of a known
// maximum; any other style raises "Can't use score for championship medals" at its finish.
TEST(cSampleLevels, AScoreMedalBelongsToAStyleThatKeepsAScore)
{
    const std::set<std::string> aSCORED = {"getthecandies", "carball",      "snooker",
                                           "jump",          "cleanarea",    "bowling",
                                           "deathmatch",    "waterescape",  "treasurehunt",
                                           "slalom"};
    uint32_t uScored = 0;
    for (const sLevel& rLevel : SampleLevels())
    {
        const tSection& rObjectives = rLevel.m_aDefinition.at("objectives");
        const auto it = rObjectives.find("ChampionType");
        if (it == rObjectives.end() || (it->second != "Score" && it->second != "ScoreDiff"))
            continue;
        ++uScored;
        EXPECT_TRUE(aSCORED.count(rLevel.m_sStyle))
            << rLevel.m_sName << ": a " << it->second << " medal in the style " << rLevel.m_sStyle
            << ", which keeps no score";
    }
    EXPECT_GE(uScored, 10u);
}

// A level's best results start the profile's record of it, which a solo result joins in the
// measure the mode ranks by: all but bowling, jump and death match rank by time, so their bests
// are times in seconds, not goals, balls or ranks (the best-time panel shows them as times).
TEST(cSampleLevels, TheBestResultsOfATimeRankedModeAreTimes)
{
    const std::set<std::string> aSCORE_RANKED = {"bowling", "jump", "deathmatch"};
    uint32_t uTimed = 0;
    for (const sLevel& rLevel : SampleLevels())
    {
        if (aSCORE_RANKED.count(rLevel.m_sStyle) != 0)
            continue;
        SCOPED_TRACE(rLevel.m_sName);
        ++uTimed;
        const tSection& rObjectives = rLevel.m_aDefinition.at("objectives");
        for (int k = 1; k <= 3; ++k)
        {
            const std::string sKey = "Best_" + std::to_string(k);
            ASSERT_TRUE(rObjectives.count(sKey)) << sKey;
            EXPECT_GE(std::stof(rObjectives.at(sKey)), 20.0f)
                << sKey << " is no time to drive a " << rLevel.m_sStyle << " in";
        }
    }
    EXPECT_GE(uTimed, 30u);
}

// The minimap's picture is drawn from the road graph of the level it shows; that level must lay
// out the same objects, and its road must lie inside the box the markers are placed in.
TEST(cSampleLevels, AMinimapShowsTheLevelsOwnRoadInsideItsBox)
{
    std::ifstream tManifest(SourceTree() / "tools/sampledata/manifest.txt");
    std::map<std::string, std::string> aDrawnFrom; // picture -> level
    std::string sLine;
    while (std::getline(tManifest, sLine))
    {
        std::istringstream tFields(sLine);
        std::string sPlacement, sEntry, sGenerator, sWidth, sHeight, sKind, sLevel;
        tFields >> sPlacement >> sEntry >> sGenerator >> sWidth >> sHeight >> sKind >> sLevel;
        if (sGenerator == "gen:art" && sKind == "minimap")
            aDrawnFrom[sEntry.substr(std::string("Graph/").size())] = sLevel;
    }
    uint32_t uMinimaps = 0;
    for (const sLevel& rLevel : SampleLevels())
    {
        for (const auto& [sName, rObject] : ReadIni(rLevel.m_tObjects))
        {
            const std::string sFile = Unquoted(rObject.count("Filename") ? rObject.at("Filename") : "");
            if (sFile.rfind("Minimap", 0) != 0)
                continue;
            SCOPED_TRACE(rLevel.m_sName + ": " + sFile);
            ++uMinimaps;
            tSection rMap = ReadIni(DataDir() / "Descriptors" / sFile)["Minimap"];
            const std::string sPicture = Unquoted(rMap["Filename"]);
            ASSERT_TRUE(aDrawnFrom.count(sPicture)) << sPicture << " is not drawn by the builder";
            EXPECT_EQ(ObjectFileOf(aDrawnFrom[sPicture]), rLevel.m_tObjects)
                << sPicture << " is drawn from " << aDrawnFrom[sPicture]
                << ", which lays out other objects";
            const tVector vCentre = ReadVector(rObject.at("Position"));
            const tVector vLengths = ReadVector(rMap["Lengths"]);
            for (const sGate& g : Gates(rLevel.m_tObjects))
            {
                EXPECT_LE(std::fabs(g.m_vPosition[0] - vCentre[0]), vLengths[0] * 0.5f) << g.m_sName;
                EXPECT_LE(std::fabs(g.m_vPosition[2] - vCentre[2]), vLengths[2] * 0.5f) << g.m_sName;
            }
        }
    }
    EXPECT_GE(uMinimaps, 10u);
}

// A launcher pushes its throws along the world's x and z axes through it: a keep-away grid
// that stands on one of those lines, or drives straight at the launcher, puts the cars under
// the first throws before they can drive away.
TEST(cSampleLevels, AKeepAwayGridStandsOffTheThrowingLinesAndFacesAway)
{
    constexpr float k_CLEAR = 20.0f; // metres between a slot and a throwing line
    uint32_t uLaunchers = 0;
    for (const sLevel& rLevel : SampleLevels())
    {
        if (rLevel.m_sStyle != "keepaway")
            continue;
        SCOPED_TRACE(rLevel.m_sName);
        const tSection& rPositions = rLevel.m_aDefinition.at("Positions");
        const tVector vStart = DefaultStart(rLevel);
        const auto itAngle = rPositions.find("DefaultStartAngle0");
        const float fYaw = (itAngle == rPositions.end() ? 0.0f : ReadVector(itAngle->second)[1]) *
                           0.017453292f;
        const float fCos = std::cos(fYaw), fSin = std::sin(fYaw);
        const tVector vForward = {fSin, 0.0f, fCos};
        std::vector<tVector> avGrid;
        for (const tVector& o : SlotOffsets(rLevel))
            avGrid.push_back(
                {vStart[0] + o[0] * fCos + o[2] * fSin, vStart[1] + o[1],
                 vStart[2] - o[0] * fSin + o[2] * fCos});
        for (const auto& [sName, rObject] : ReadIni(rLevel.m_tObjects))
        {
            const auto itFile = rObject.find("Filename");
            if (itFile == rObject.end())
                continue;
            const std::filesystem::path tDescriptor =
                DataDir() / "Descriptors" / Unquoted(itFile->second);
            if (!std::filesystem::exists(tDescriptor))
                continue;
            bool bLauncher = false;
            for (const auto& [sSection, rFields] : ReadIni(tDescriptor))
                bLauncher = bLauncher || (rFields.count("ObjectType") != 0 &&
                                          Unquoted(rFields.at("ObjectType")) == "launcher");
            if (!bLauncher)
                continue;
            ++uLaunchers;
            const tVector vLauncher = ReadVector(rObject.at("Position"));
            for (size_t i = 0; i < avGrid.size(); ++i)
            {
                const tVector d = Add(avGrid[i], vLauncher, -1.0f);
                EXPECT_GE(std::fabs(d[0]), k_CLEAR) << "slot " << i + 1 << " on the z line of " << sName;
                EXPECT_GE(std::fabs(d[2]), k_CLEAR) << "slot " << i + 1 << " on the x line of " << sName;
                // Straight ahead the car passes the launcher at a distance, or leaves it behind.
                const float fAhead = -(d[0] * vForward[0] + d[2] * vForward[2]);
                const float fAside = std::fabs(d[0] * vForward[2] - d[2] * vForward[0]);
                EXPECT_TRUE(fAhead <= 0.0f || fAside >= k_CLEAR)
                    << "slot " << i + 1 << " drives at " << sName << ", " << fAside << " m aside";
            }
        }
    }
    EXPECT_GE(uLaunchers, 1u);
}
