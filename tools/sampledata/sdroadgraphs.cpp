#include "sdroadgraphs.h"

#include "ciniloaderlevel.h"
#include "lcchunkmanager.h"
#include "lcglobals.h"
#include "lciniwriter.h"
#include "lcmaths.h"
#include "lcstreammem.h"
#include "lgmatrix.h"
#include "sorder.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace
{
constexpr float k_NODE_SPACING = 20.0f;
constexpr double k_STEP_SECONDS = 0.01; // one simulation step
constexpr uint32_t k_GHOST_STEPS = 4;   // steps between two places of a ghost

struct sObject
{
    std::string m_sFile; // descriptor or model
    P3d m_vPosition;
    P3d m_vAt = P3d(0.0f, 0.0f, 1.0f);
    P3d m_vUp = P3d(0.0f, 1.0f, 0.0f);
};

std::string Unquoted(std::string s)
{
    std::string sOut;
    for (char c : s)
    {
        if (c != '"' && c != '\r')
        {
            sOut += c;
        }
    }
    return sOut;
}

P3d ParseVector(const std::string& sValue)
{
    P3d v;
    char cComma = 0;
    std::istringstream tIn(sValue);
    tIn >> v.x >> cComma >> v.y >> cComma >> v.z;
    return v;
}

// Sections of a level object file in order, each with its file name and position.
std::vector<sObject> ReadObjects(const std::string& sPath)
{
    std::vector<sObject> aObjects;
    std::ifstream tIn(sPath);
    std::string sLine;
    while (std::getline(tIn, sLine))
    {
        sLine = Unquoted(sLine);
        if (!sLine.empty() && sLine[0] == '[')
        {
            aObjects.emplace_back();
        }
        else if (!aObjects.empty() && sLine.rfind("Position=", 0) == 0)
        {
            aObjects.back().m_vPosition = ParseVector(sLine.substr(9));
        }
        else if (!aObjects.empty() && sLine.rfind("DirectionAT=", 0) == 0)
        {
            aObjects.back().m_vAt = ParseVector(sLine.substr(12));
        }
        else if (!aObjects.empty() && sLine.rfind("DirectionUP=", 0) == 0)
        {
            aObjects.back().m_vUp = ParseVector(sLine.substr(12));
        }
        else if (!aObjects.empty() && sLine.rfind("Filename=", 0) == 0)
        {
            aObjects.back().m_sFile = sLine.substr(9);
        }
    }
    return aObjects;
}

bool IsStart(const sObject& r)
{
    return r.m_sFile == "Start.ini" || r.m_sFile == "StartFinish.ini";
}

// The styles whose challenge puts each car at the level's start checkpoint rather than at its
// default start: the races along checkpoints and the free rides.
bool StartsAtCheckpoint(const std::string& sDefinition)
{
    std::ifstream tIn(sDefinition);
    std::string sLine;
    while (std::getline(tIn, sLine))
    {
        sLine = Unquoted(sLine);
        if (sLine.rfind("RaceStyle=", 0) == 0)
        {
            const std::string sStyle = sLine.substr(10);
            return sStyle == "race" || sStyle == "duel" || sStyle == "weakestlink" ||
                   sStyle == "freeride" || sStyle == "slalom";
        }
    }
    return false;
}

// The level's start places as the player manager computes them: the offset
// DefaultStartPosition1..8 of each slot taken in the start checkpoint's frame when the level's
// challenge places cars there, else added to DefaultStartPosition0. Empty without a definition.
std::vector<P3d> StartGrid(const std::string& sLevels, const std::string& sLayout, P3d& rFirst)
{
    std::vector<P3d> aOffsets;
    const std::string sDefinition = sLevels + sLayout + ".dam";
    std::ifstream tIn(sDefinition);
    std::string sLine;
    bool bFirst = false;
    while (std::getline(tIn, sLine))
    {
        sLine = Unquoted(sLine);
        if (sLine.rfind("DefaultStartPosition0=", 0) == 0)
        {
            rFirst = ParseVector(sLine.substr(22));
            bFirst = true;
        }
        else if (sLine.rfind("DefaultStartPosition", 0) == 0 && sLine.size() > 22 &&
                 sLine[21] == '=' && sLine[20] >= '1' && sLine[20] <= '8')
        {
            aOffsets.push_back(ParseVector(sLine.substr(22)));
        }
    }
    if (!bFirst)
    {
        return {};
    }
    // The placement frame as the level loader builds it: rows right, up, at.
    P3d vOrigin = rFirst, vRight(1.0f, 0.0f, 0.0f), vUp(0.0f, 1.0f, 0.0f), vAt(0.0f, 0.0f, 1.0f);
    if (StartsAtCheckpoint(sDefinition))
    {
        for (const sObject& r : ReadObjects(sLevels + sLayout + ".ini"))
        {
            if (IsStart(r) && lcMaths::fNorme(r.m_vAt) > 0.0f && lcMaths::fNorme(r.m_vUp) > 0.0f)
            {
                vOrigin = r.m_vPosition;
                vAt = r.m_vAt;
                vUp = r.m_vUp;
                vAt.Normalize();
                vUp.Normalize();
                vRight = lcMaths::CrossProduct(vUp, vAt);
                break;
            }
        }
    }
    std::vector<P3d> aGrid;
    for (const P3d& rOffset : aOffsets)
    {
        aGrid.push_back(vOrigin + vRight * rOffset.x + vUp * rOffset.y + vAt * rOffset.z);
    }
    return aGrid;
}

// The rear of the start grid, 5 units beyond the start place farthest from the road's start, at
// the height of the road's start; the road's start itself when the grid lies within 5. A grid
// laid in the start line's frame (bAxis) is measured along its axis, from the road's start through
// the places' middle: the lead-in then runs between its columns, and the barriers beside it clear
// every place's way ahead.
P3d GridRear(const std::vector<P3d>& aGrid, const P3d& rStart, bool bAxis)
{
    P3d vMiddle(0.0f, 0.0f, 0.0f);
    for (const P3d& r : aGrid)
        vMiddle = vMiddle + P3d(r.x - rStart.x, 0.0f, r.z - rStart.z) * (1.0f / static_cast<float>(aGrid.size()));
    const float fAxis = bAxis ? lcMaths::fNorme(vMiddle) : 0.0f;
    P3d vRear = rStart;
    float fFarthest = 5.0f;
    for (const P3d& r : aGrid)
    {
        const P3d vFlat(r.x - rStart.x, 0.0f, r.z - rStart.z);
        const float fNorm = lcMaths::fNorme(vFlat);
        const float fDistance = fAxis > 1.0f ? lcMaths::fDotProduct(vFlat, vMiddle) / fAxis : fNorm;
        if (fDistance > fFarthest)
        {
            fFarthest = fDistance;
            vRear = fAxis > 1.0f ? rStart + vMiddle * ((fDistance + 5.0f) / fAxis) : rStart + vFlat * ((fDistance + 5.0f) / fNorm);
        }
    }
    return vRear;
}

// The points the road passes, in driving order.
std::vector<P3d> Route(const std::string& sLevels, const std::string& sLayout, bool& rbLeadIn)
{
    rbLeadIn = false;
    const std::vector<sObject> aObjects = ReadObjects(sLevels + sLayout + ".ini");
    std::vector<P3d> aRoute(1);
    bool bStart = false, bLap = false, bEnd = false;
    P3d vEnd;
    for (const sObject& r : aObjects)
    {
        if (!bStart && IsStart(r))
        {
            aRoute[0] = r.m_vPosition;
            bStart = true;
            bLap = r.m_sFile == "StartFinish.ini";
        }
        else if (r.m_sFile == "Checkpoint.ini")
        {
            aRoute.push_back(r.m_vPosition);
        }
        else if (!bEnd && (r.m_sFile == "Finish.ini" || r.m_sFile == "FinishArea.ini" ||
                           r.m_sFile == "Hole.ini" || r.m_sFile == "JumpTarget.ini"))
        {
            vEnd = r.m_vPosition;
            bEnd = true;
        }
    }
    P3d vFirst;
    const std::vector<P3d> aGrid = StartGrid(sLevels, sLayout, vFirst);
    if (!bStart)
    {
        aRoute[0] = vFirst;
    }
    if (bLap)
    {
        aRoute.push_back(aRoute[0]);
    }
    else if (bEnd)
    {
        aRoute.push_back(vEnd);
    }
    else if (aRoute.size() == 1)
    {
        aRoute.push_back(aRoute[0] + P3d(0.0f, 0.0f, 120.0f));
    }
    const P3d vRear = GridRear(aGrid, aRoute[0], StartsAtCheckpoint(sLevels + sLayout + ".dam"));
    if (lcMaths::fNorme(vRear - aRoute[0]) > 0.0f)
    {
        aRoute.insert(aRoute.begin(), vRear);
        rbLeadIn = true;
    }
    return aRoute;
}
} // namespace

bool sdRoadGraphs::RoutePoints(const std::string& sLevels, const std::string& sLayout,
                               std::vector<float>& rXyz)
{
    if (sLayout.empty() || !std::ifstream(sLevels + sLayout + ".ini"))
        return false;
    bool bLeadIn = false;
    rXyz.clear();
    for (const P3d& r : Route(sLevels, sLayout, bLeadIn))
        rXyz.insert(rXyz.end(), {r.x, r.y, r.z});
    return true;
}

void sdRoadGraphs::GridPlaces(const std::string& sLevels, const std::string& sLayout,
                              std::vector<float>& rXyz)
{
    P3d vFirst;
    rXyz.clear();
    for (const P3d& r : StartGrid(sLevels, sLayout, vFirst))
        rXyz.insert(rXyz.end(), {r.x, r.y, r.z});
}

bool sdRoadGraphs::Handles(const std::string& sKind)
{
    return sKind == "roadgraph" || sKind == "ghost";
}

bool sdRoadGraphs::Generate(const std::string& sKind, std::istream& rArguments,
                            std::vector<uint8_t>& rBytes, std::string& rError)
{
    std::string sLayout;
    rArguments >> sLayout;
    const std::string sLevels = std::string(QUORVEL_SAMPLEDATA_DIR) + "/data/Bin/Levels/";
    if (sKind == "ghost")
    {
        double dSeconds = 0.0;
        if (!(rArguments >> dSeconds))
        {
            rError = "ghost: no seconds for \"" + sLayout + "\"";
            return false;
        }
        return WriteGhost(sLevels, sLayout, dSeconds, rBytes, rError);
    }
    if (sKind != "roadgraph")
    {
        rError = "roadgraph: unknown kind \"" + sKind + "\"";
        return false;
    }
    return Write(sLevels, sLayout, rBytes, rError);
}

bool sdRoadGraphs::Write(const std::string& sLevels, const std::string& sLayout,
                         std::vector<uint8_t>& rBytes, std::string& rError)
{
    if (sLayout.empty() || !std::ifstream(sLevels + sLayout + ".ini"))
    {
        rError = "roadgraph: no level object file for \"" + sLayout + "\"";
        return false;
    }
    bool bLeadIn = false;
    const std::vector<P3d> aRoute = Route(sLevels, sLayout, bLeadIn);
    lcGlobals* pGlobals = g_pGlobals == nullptr ? new lcGlobals() : nullptr;
    bool bOk = false;
    {
        lcIniWriter tWriter;
        tWriter.Open("road.gra");
        sRoadNodeDatas sNode;
        sNode.m_iID = 0;
        sNode.m_vPosition = aRoute[0];
        cIniLoader::WriteRoadNode(tWriter, sNode);
        for (size_t u = 1; u < aRoute.size(); ++u)
        {
            const P3d vStep = aRoute[u] - aRoute[u - 1];
            const float fLength = lcMaths::fNorme(vStep);
            // The lead-in from the grid is one link: a lap's end wraps to the links of the
            // road's first node, which must reach back to the start line.
            const int32_t iPieces =
                u == 1 && bLeadIn
                    ? 1
                    : std::max(1, static_cast<int32_t>(std::ceil(fLength / k_NODE_SPACING)));
            for (int32_t i = 1; i <= iPieces; ++i)
            {
                ++sNode.m_iID;
                sNode.m_vPosition = aRoute[u - 1] + vStep * (static_cast<float>(i) / iPieces);
                cIniLoader::WriteRoadNode(tWriter, sNode);
            }
        }
        for (int32_t i = 0; i < sNode.m_iID; ++i)
        {
            cIniLoader::WriteRoadLink(tWriter, sRoadLinkDatas{i, i + 1});
        }
        lcStreamMem tText;
        tText.Open(0, 0, true);
        tText.m_eMode = lcStream::E_IO_MODE_WRITE;
        bOk = tWriter.SaveTo(tText);
        rBytes.assign(tText.GetBuffer(), tText.GetBuffer() + tText.Tell());
        tText.Close();
    }
    delete pGlobals;
    if (!bOk)
    {
        rError = "roadgraph: cannot write the graph of " + sLayout;
    }
    return bOk;
}

bool sdRoadGraphs::WriteGhost(const std::string& sLevels, const std::string& sLayout,
                              double dSeconds, std::vector<uint8_t>& rBytes, std::string& rError)
{
    if (sLayout.empty() || !std::ifstream(sLevels + sLayout + ".ini"))
    {
        rError = "ghost: no level object file for \"" + sLayout + "\"";
        return false;
    }
    if (!(dSeconds >= 1.0 && dSeconds <= 600.0))
    {
        rError = "ghost: the run of " + sLayout + " must last 1 to 600 seconds";
        return false;
    }
    // From the first start place (the grid's rear is no place of a car) along the road, at the
    // start place's height: the sample levels are flat.
    bool bLeadIn = false;
    std::vector<P3d> aPath = Route(sLevels, sLayout, bLeadIn);
    if (bLeadIn)
    {
        aPath.erase(aPath.begin());
    }
    P3d vFirst;
    const std::vector<P3d> aGrid = StartGrid(sLevels, sLayout, vFirst);
    if (!aGrid.empty())
    {
        aPath.insert(aPath.begin(), aGrid[0]);
    }
    const float fHeight = aPath[0].y;
    std::vector<float> afAt(1, 0.0f); // distance along the path at each point
    for (size_t u = 0; u < aPath.size(); ++u)
    {
        aPath[u].y = fHeight;
        if (u > 0)
        {
            afAt.push_back(afAt.back() + lcMaths::fNorme(aPath[u] - aPath[u - 1]));
        }
    }
    if (afAt.back() <= 0.0f)
    {
        rError = "ghost: the road of " + sLayout + " has no length";
        return false;
    }
    lcGlobals* pGlobals = g_pGlobals == nullptr ? new lcGlobals() : nullptr;
    bool bOk = true;
    {
        // The car's run: a container of {stamp, size, set-matrix order}.
        lcStreamMem tRun;
        tRun.Open(0, 0, true);
        tRun.m_eMode = lcStream::E_IO_MODE_WRITE;
        lcChunkManager tRunChunks;
        bOk = tRunChunks.SFLB_Init(&tRun, false);
        const uint32_t uSteps = static_cast<uint32_t>(std::lround(dSeconds / k_STEP_SECONDS));
        size_t uSegment = 1;
        // The last place is the road's end, however the steps divide.
        for (uint32_t uStamp = 0; bOk; uStamp = std::min(uStamp + k_GHOST_STEPS, uSteps))
        {
            const float fAt = afAt.back() * static_cast<float>(uStamp) / static_cast<float>(uSteps);
            while (uSegment + 1 < aPath.size() && afAt[uSegment] < fAt)
            {
                ++uSegment;
            }
            const P3d vFrom = aPath[uSegment - 1];
            const P3d vStep = aPath[uSegment] - vFrom;
            const float fLength = afAt[uSegment] - afAt[uSegment - 1];
            const float fRatio = fLength > 0.0f ? (fAt - afAt[uSegment - 1]) / fLength : 0.0f;
            lgMatrix mPlace;
            mPlace.SetFromDirection(fLength > 0.0f ? vStep * (1.0f / fLength) : P3d(0.0f, 0.0f, 1.0f),
                                    vFrom + vStep * std::min(fRatio, 1.0f));
            sOrderSetMatrix sPlace = {};
            sPlace.SetTypeAndSize(sOrderSetMatrix::k_TYPE, sizeof(sOrderSetMatrix));
            PutPackedMatrix(sPlace.m_aMatrix, mPlace);
            sPlace.m_uReset = uStamp == 0 ? 1 : 0; // the first place is taken at once
            uint32_t uStampWritten = uStamp;
            uint32_t uSize = sizeof(sOrderSetMatrix);
            bOk = tRunChunks.Serialize(&uStampWritten, 4) && tRunChunks.Serialize(&uSize, 4) &&
                  tRunChunks.Serialize(&sPlace, uSize);
            if (uStamp == uSteps)
            {
                break;
            }
        }
        tRunChunks.Close(false);
        // The file: the best time, the one run with its length, an empty last chunk.
        lcStreamMem tFile;
        tFile.Open(0, 0, true);
        tFile.m_eMode = lcStream::E_IO_MODE_WRITE;
        lcChunkManager tChunks;
        uint32_t uLength = static_cast<uint32_t>(tRun.Tell());
        double dBest = dSeconds;
        bOk = bOk && tChunks.SFLB_Init(&tFile, false) && tChunks.Serialize(&dBest, 8) &&
              tChunks.NextChunk() && tChunks.Serialize(&uLength, 4) &&
              tChunks.Serialize(tRun.GetBuffer(), uLength) && tChunks.NextChunk();
        tChunks.Close(false);
        if (bOk)
        {
            rBytes.assign(tFile.GetBuffer(), tFile.GetBuffer() + tFile.Tell());
        }
        tRun.Close();
        tFile.Close();
    }
    delete pGlobals;
    if (!bOk)
    {
        rError = "ghost: cannot write the ghost of " + sLayout;
    }
    return bOk;
}
