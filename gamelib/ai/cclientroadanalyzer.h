#pragma once
#include <cstdint>

#include "lcarray.h" // lcArray, held by value
#include "p3d.h"     // P3d, held by value

class cClientGraphManager;
class cClientSim;
class cEngines;
class cResNode;
class cWorldAccess;

// Where a tracked object stands on the road graph.
struct sRoadPosition
{
    // (link length x t + advancement of the link's start) / total length; t not clamped.
    float m_fAdvancement = 0.0f;
    float m_fClampedAdvancement = 0.0f;       // the same with t clamped to [0, 1]
    P3d m_vProjection;                        // on the link's line
    P3d m_vDirection = P3d(1.0f, 0.0f, 0.0f); // unit, start to end
    float m_fLineDistance = 3.4028235e38f;
    float m_fSegmentDistance = 3.4028235e38f;
    int32_t m_iState = 0; // E_ROAD_STATE
};

// One tracked object (a car, a golf ball) and the link it was last found on.
struct sTrackedObject
{
    uint32_t m_uResidentID = 0;
    sRoadPosition m_sPosition;
    int32_t m_iSlot = -1; // start node of the link; -1 no link yet
    uint32_t m_uLink = 0; // number in the start node's outgoing list
    float m_fLength = 0.0f;
    float m_fT = 0.0f; // 0 at the start node, 1 at the end node
    float m_fRoadWidth = 0.0f;
};

// Measures the road graph of the client graph manager and tells, for every tracked object,
// which link of the road it is on, how far along the whole road it has come, and whether it
// drives the wrong way or has left the road. One per client simulation; runs in the client
// step after the physics; the computer drivers read the records of the previous step. Links
// of length 0 are never measured. Main thread only.
class cClientRoadAnalyzer
{
public:
    enum E_ROAD_STATE : int32_t
    {
        E_ROAD_STATE_ON_ROAD,
        E_ROAD_STATE_WRONG_WAY,
        E_ROAD_STATE_OFF_ROAD,
        E_ROAD_STATE_MAX
    };

    virtual ~cClientRoadAnalyzer(); // "close before destroy"
    void Init(cWorldAccess* pWorldAccess, cClientSim* pClientSim, cEngines* pEngines,
              cClientGraphManager* pGraphManager); // closes first; computes the advancements
    void Close();                                  // the tracked records stay

    // Advancement of every node (distance along the links from a start) and the total length;
    // after every node or edge order.
    void ComputeAdvancement();
    float GetTotalLength() const { return m_fTotalLength; }

    void TrackObject(uint32_t uResidentID);   // 0 is reported
    void UntrackObject(uint32_t uResidentID); // the first record with that id
    const sRoadPosition* GetTrackedInfo(uint32_t uResidentID) const; // null, reported
    const sTrackedObject* FindTracked(uint32_t uResidentID) const;   // null, not reported
    uint32_t GetTrackedCount() const { return m_asTracked.GetSize(); }
    void LocateObject(sTrackedObject& rRecord);
    void LocateAll(); // every record in array order

    // Measures link uLink of the node in uSlot for rScratch's object; false (nothing usable)
    // for a missing node, link or resident, or a link of length 0.
    bool MeasureLink(int32_t iSlot, uint32_t uLink, sTrackedObject& rScratch) const;
    bool FollowLink(sTrackedObject& rRecord) const;

private:
    bool NodePosition(const cResNode* pNode, P3d& rOut) const;
    static float Score(const sTrackedObject& rMeasured);
    bool IsValid(const sTrackedObject& rMeasured) const;
    float LinkPreference(const cResNode* pEnd) const;
    void TryLink(int32_t iSlot, uint32_t uLink, bool bPreference, sTrackedObject& rRecord,
                 float& rfBest, bool& rbFound) const;

    bool m_bInit = false;
    cWorldAccess* m_pWorldAccess = nullptr;         // borrowed
    cClientSim* m_pClientSim = nullptr;             // borrowed
    cEngines* m_pEngines = nullptr;                 // borrowed
    cClientGraphManager* m_pGraphManager = nullptr; // borrowed
    float m_fTotalLength = 0.0f;
    lcArray<sTrackedObject> m_asTracked;
};
