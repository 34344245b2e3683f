#pragma once
#include <cstdint>

#include "globals.h" // sGraphNodeInfo, P3d, held by value

class cEngines;
class lcIni;
class lcIniWriter;

// A road graph "node" section.
struct sRoadNodeDatas
{
    int32_t m_iID = 0;
    P3d m_vPosition;
    sGraphNodeInfo m_sInfo;
};

// A road graph "edge" section, in driving direction.
struct sRoadLinkDatas
{
    int32_t m_iIn = 0;
    int32_t m_iOut = 0;
};

// Readers of the road graph file. Each reads the section current in the INI (several sections
// share the names "node" and "edge"). Values a node leaves out come from the data bank: its
// default node words and way motivation, and the current level's computer-driver speeds and
// road width. Without engines or data bank those fall-backs are the largest float for the
// speeds and width and 0 for the rest. Main thread only.
// The values a node falls back on.
struct sRoadNodeDefaults
{
    uint32_t m_auWords[12] = {}; // the world settings' default node words
    float m_fWayMotivation = 0.0f;
    float m_fSpeedMin = 0.0f; // the current level's computer-driver speeds and road width
    float m_fSpeedMax = 3.4028235e38f;
    float m_fSpeedExpected = 3.4028235e38f;
    float m_fRoadWidth = 3.4028235e38f;
};

namespace cIniLoader
{
// The fall-backs held by the engines' data bank; the record's defaults without one.
sRoadNodeDefaults GetRoadNodeDefaults(cEngines* pEngines);
void ReadRoadNode(lcIni* pIniObj, cEngines* pEngines, sRoadNodeDatas& rOut);
void ReadRoadNodeInfo(lcIni* pIniObj, cEngines* pEngines, sGraphNodeInfo& rOut);
void ReadRoadNode(lcIni* pIniObj, const sRoadNodeDefaults& rDefaults, sRoadNodeDatas& rOut);
void ReadRoadNodeInfo(lcIni* pIniObj, const sRoadNodeDefaults& rDefaults, sGraphNodeInfo& rOut);
void ReadRoadLink(lcIni* pIniObj, sRoadLinkDatas& rOut);
// The writers of the same sections, for the data builder: a "node" section that reads back
// into the same record (the speeds and road width left at the largest float, which read back
// as the level's, are left out), and an "edge" section.
void WriteRoadNode(lcIniWriter& rWriter, const sRoadNodeDatas& rNode);
void WriteRoadLink(lcIniWriter& rWriter, const sRoadLinkDatas& rLink);
} // namespace cIniLoader
