/*
 * Measures how far along the road graph each tracked object has come and whether it is on the
 * road, facing the wrong way or off it. ComputeAdvancement first gives the nodes their distance
 * from a start, and MeasureLink then projects an object onto one link and scales the result by the
 * total length. LocateObject tries the links around the last known one through FollowLink and
 * searches the whole graph only when that fails. Score ranks the candidates. Positions come from
 * the world's residents, so the world must hold a node before its links can be measured.
 */
#include "cclientroadanalyzer.h"

#include <algorithm>
#include <cfloat>

#include "cclientgraphmanager.h"
#include "cresident.h"
#include "cresnode.h"
#include "cworldaccess.h"
#include "lcglobals.h"
#include "lcmaths.h"
#include "lcnodemodule.h"
#include "sgraphorders.h"

namespace
{
// Compared with the dot product of link direction and object facing. For unit vectors -0.4 is
// about 114 degrees, so an object standing square across the road (dot 0) is not yet driving the
// wrong way.
constexpr float k_WRONG_WAY_DOT = -0.4f;

// Calls rVisit(slot, link) for every link of the graph in depth order.
template <typename tVisit> void ForEachLink(const lcNodeModule& rGraph, tVisit rVisit)
{
    for (uint32_t d = 0; d < rGraph.GetDepthCount(); ++d)
    {
        for (uint32_t k = 0; k < rGraph.GetNodeCountAtDepth(d); ++k)
        {
            const uint32_t uSlot = rGraph.GetNodeIndexAtDepth(d, k);
            const lcNode* pNode = rGraph.GetNode(uSlot);
            const uint32_t uLinks = pNode != nullptr ? pNode->GetOutgoing().size() : 0;
            for (uint32_t uLink = 0; uLink < uLinks; ++uLink)
            {
                rVisit(uSlot, uLink);
            }
        }
    }
}
} // namespace

cClientRoadAnalyzer::~cClientRoadAnalyzer()
{
    LC_ASSERT(m_bInit == false, "close before destroy");
}

void cClientRoadAnalyzer::Init(cWorldAccess* pWorldAccess, cClientSim* pClientSim,
                               cEngines* pEngines, cClientGraphManager* pGraphManager)
{
    if (m_bInit)
    {
        Close();
    }
    m_pWorldAccess = pWorldAccess;
    m_pClientSim = pClientSim;
    m_pEngines = pEngines;
    m_pGraphManager = pGraphManager;
    // Runs after the pointers are set, because it reads the graph and the world through them; it
    // picks up nodes that were there before Init.
    ComputeAdvancement();
    m_bInit = true;
}

void cClientRoadAnalyzer::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    m_bInit = false;
}

// Finds the longest way to each node. With links A-B 100, A-C 60, B-D 50 and C-D 120, D is offered
// 150 and 180 and keeps 180, which is also the total length. Node values are not cleared first, so
// a repeated run after a new link can only raise them.
void cClientRoadAnalyzer::ComputeAdvancement()
{
    m_fTotalLength = 0.0f;
    const lcNodeModule* pGraph = m_pGraphManager != nullptr ? m_pGraphManager->GetGraph() : nullptr;
    if (pGraph == nullptr)
    {
        return;
    }
    ForEachLink(*pGraph,
                [this, pGraph](uint32_t uSlot, uint32_t uLink)
                {
                    const auto* pNode = static_cast<const cResNode*>(pGraph->GetNode(uSlot));
                    auto* pChild = static_cast<cResNode*>(pNode->GetOutgoingNode(uLink));
                    P3d vFrom, vTo;
                    // A link with an end that has no resident adds nothing to the child or to the
                    // total.
                    if (!NodePosition(pNode, vFrom) || !NodePosition(pChild, vTo))
                    {
                        return;
                    }
                    const float e = lcMaths::fNorme(vTo - vFrom) + pNode->GetAdvancement();
                    pChild->SetAdvancement(std::max(pChild->GetAdvancement(), e));
                    m_fTotalLength = std::max(m_fTotalLength, e);
                });
}

// A new record starts with slot -1, so its first LocateObject goes to the full search. Duplicates
// are not checked: tracking an ID twice makes two records, and each needs its own UntrackObject.
void cClientRoadAnalyzer::TrackObject(uint32_t uResidentID)
{
    LC_ASSERT(uResidentID != 0, "TrackedObject.Exist()");
    sTrackedObject sRecord;
    sRecord.m_uResidentID = uResidentID;
    m_asTracked.Add(sRecord);
}

void cClientRoadAnalyzer::UntrackObject(uint32_t uResidentID)
{
    for (uint32_t u = 0; u < m_asTracked.GetSize(); ++u)
    {
        if (m_asTracked[u].m_uResidentID == uResidentID)
        {
            // The range is half open, so u to u + 1 removes just this record. The return keeps the
            // loop from running on over shifted indices.
            m_asTracked.RemoveRange(u, u + 1);
            return;
        }
    }
    LC_ASSERT(false, "bFound");
}

// The pointer leads into the array of records, so do not keep it across TrackObject or
// UntrackObject, which may move them.
const sRoadPosition* cClientRoadAnalyzer::GetTrackedInfo(uint32_t uResidentID) const
{
    const sTrackedObject* pRecord = FindTracked(uResidentID);
    LC_ASSERT(pRecord != nullptr, "object not tracked");
    return pRecord != nullptr ? &pRecord->m_sPosition : nullptr;
}

const sTrackedObject* cClientRoadAnalyzer::FindTracked(uint32_t uResidentID) const
{
    for (uint32_t u = 0; u < m_asTracked.GetSize(); ++u)
    {
        if (m_asTracked[u].m_uResidentID == uResidentID)
        {
            return &m_asTracked[u];
        }
    }
    return nullptr;
}

void cClientRoadAnalyzer::LocateAll()
{
    for (uint32_t u = 0; u < m_asTracked.GetSize(); ++u)
    {
        LocateObject(m_asTracked[u]);
    }
}

void cClientRoadAnalyzer::LocateObject(sTrackedObject& rRecord)
{
    // Clears only the measured position. The slot and link number stay, because FollowLink starts
    // from them.
    rRecord.m_sPosition = sRoadPosition();
    if (FollowLink(rRecord))
    {
        return;
    }
    const lcNodeModule* pGraph = m_pGraphManager != nullptr ? m_pGraphManager->GetGraph() : nullptr;
    if (pGraph == nullptr || pGraph->GetDepthCount() == 0)
    {
        // With no road at all the object counts as on the road, so a level without a graph does
        // not report it as having left it.
        rRecord.m_sPosition.m_iState = E_ROAD_STATE_ON_ROAD;
        return;
    }
    // Stays in force when no link wins. A link the object lies outside of scores -FLT_MAX, which
    // is not greater than the starting best, so the record then keeps its old link with the
    // default distances.
    rRecord.m_sPosition.m_iState = E_ROAD_STATE_OFF_ROAD;
    float fBest = -FLT_MAX;
    ForEachLink(*pGraph,
                [this, &rRecord, &fBest](uint32_t uSlot, uint32_t uLink)
                {
                    sTrackedObject sScratch;
                    sScratch.m_uResidentID = rRecord.m_uResidentID;
                    if (!MeasureLink(static_cast<int32_t>(uSlot), uLink, sScratch))
                    {
                        return;
                    }
                    const float fScore = Score(sScratch);
                    if (fScore > fBest)
                    {
                        rRecord = sScratch; // ties keep the first link found
                        fBest = fScore;
                    }
                });
}

// The caller sets the resident ID in rScratch beforehand. Slot and link are written even on
// failure, so use a scratch record and copy it only when the result is true.
bool cClientRoadAnalyzer::MeasureLink(int32_t iSlot, uint32_t uLink, sTrackedObject& rScratch) const
{
    rScratch.m_iSlot = iSlot;
    rScratch.m_uLink = uLink;
    const cResNode* pStart = iSlot >= 0 && m_pGraphManager != nullptr
                                 ? m_pGraphManager->GetNode(static_cast<uint32_t>(iSlot))
                                 : nullptr;
    const auto* pEnd =
        pStart != nullptr ? static_cast<const cResNode*>(pStart->GetOutgoingNode(uLink)) : nullptr;
    const cResident* pObject =
        m_pWorldAccess != nullptr ? m_pWorldAccess->GetResident(rScratch.m_uResidentID) : nullptr;
    P3d A, B;
    if (pEnd == nullptr || pObject == nullptr || !NodePosition(pStart, A) || !NodePosition(pEnd, B))
    {
        return false;
    }
    const P3d X = pObject->GetMatrix().GetPosition();
    const P3d F = pObject->GetMatrix().GetRow(2);
    const P3d d = B - A;
    const float fLength = lcMaths::fNorme(d);
    if (fLength == 0.0f)
    {
        return false; // nowhere to project on
    }
    sRoadPosition& rPos = rScratch.m_sPosition;
    rPos.m_vDirection = d * (1.0f / fLength);
    const float fAlong = lcMaths::fDotProduct(X - A, rPos.m_vDirection);
    // Example: for a link from (0,0,0) to (10,0,0) and an object at (12,0,5), fAlong is 12 and t
    // is 1.2. The line distance is 5, but the segment distance is measured to the end node and is
    // about 5.39.
    const float t = fAlong / fLength;
    rPos.m_vProjection = A + rPos.m_vDirection * fAlong;
    rPos.m_fLineDistance = lcMaths::fNorme(X - rPos.m_vProjection);
    rPos.m_fSegmentDistance = t < 0.0f   ? lcMaths::fNorme(X - A)
                              : t > 1.0f ? lcMaths::fNorme(X - B)
                                         : rPos.m_fLineDistance;
    // A total of 0 is replaced by 1 to avoid dividing by zero. With length 10, t 1.2, start
    // advancement 90 and total 200, the advancement is 102 / 200 = 0.51 and the clamped one 100 /
    // 200 = 0.5.
    const float fTotal = m_fTotalLength > 0.0f ? m_fTotalLength : 1.0f;
    rPos.m_fAdvancement = (fLength * t + pStart->GetAdvancement()) / fTotal;
    rPos.m_fClampedAdvancement =
        (fLength * std::clamp(t, 0.0f, 1.0f) + pStart->GetAdvancement()) / fTotal;
    rScratch.m_fLength = fLength;
    rScratch.m_fT = t;
    // The width comes from the link's end node. Without node info it is FLT_MAX, so an object is
    // not found off the road on such a link.
    rScratch.m_fRoadWidth =
        pEnd->GetInfo() != nullptr ? GraphNodeInfo::GetRoadWidth(*pEnd->GetInfo()) : FLT_MAX;
    rPos.m_iState = E_ROAD_STATE_ON_ROAD;
    if (lcMaths::fDotProduct(rPos.m_vDirection, F) < k_WRONG_WAY_DOT)
    {
        rPos.m_iState = E_ROAD_STATE_WRONG_WAY;
    }
    // Tested last so that leaving the road overrides the wrong-way state.
    if (rScratch.m_fRoadWidth < rPos.m_fSegmentDistance)
    {
        rPos.m_iState = E_ROAD_STATE_OFF_ROAD;
    }
    return true;
}

// Higher is better. At road width 10 and distance 3, a link in the right direction scores 7 and
// one in the wrong direction -3, so right-way links win over wrong-way ones however close those
// are.
float cClientRoadAnalyzer::Score(const sTrackedObject& rMeasured)
{
    const sRoadPosition& rPos = rMeasured.m_sPosition;
    // Written as a negated "less than" so that a nan distance also ends up with the worst score.
    if (!(rPos.m_fSegmentDistance < rMeasured.m_fRoadWidth))
    {
        return -FLT_MAX;
    }
    return rPos.m_iState == E_ROAD_STATE_WRONG_WAY
               ? -rPos.m_fSegmentDistance
               : rMeasured.m_fRoadWidth - rPos.m_fSegmentDistance;
}

// True when the object lies within the road width, whichever way it faces: a wrong-way score of -3
// is still above -10, while outside the width the score is -FLT_MAX.
bool cClientRoadAnalyzer::IsValid(const sTrackedObject& rMeasured) const
{
    return Score(rMeasured) > -rMeasured.m_fRoadWidth;
}

// The random part is drawn anew on each call, so the choice between branches can change from one
// step to the next. The test for iRandom > 0 also keeps the remainder from dividing by zero.
float cClientRoadAnalyzer::LinkPreference(const cResNode* pEnd) const
{
    const sGraphNodeInfo* pInfo = pEnd != nullptr ? pEnd->GetInfo() : nullptr;
    if (pInfo == nullptr)
    {
        return 0.0f;
    }
    const int32_t iRandom = GraphNodeInfo::GetRandomMotiv(*pInfo);
    const float fRandom = iRandom > 0 ? static_cast<float>(lcRand() % iRandom) : 0.0f;
    return GraphNodeInfo::GetWayMotiv(*pInfo) + fRandom;
}

// Measures one link for rRecord's object; a valid one better than rfBest replaces the record.
void cClientRoadAnalyzer::TryLink(int32_t iSlot, uint32_t uLink, bool bPreference,
                                  sTrackedObject& rRecord, float& rfBest, bool& rbFound) const
{
    sTrackedObject sScratch;
    sScratch.m_uResidentID = rRecord.m_uResidentID;
    // Invalid links leave before the preference is computed, so they draw no random number and a
    // high preference cannot pull an object onto a road it is not on.
    if (!MeasureLink(iSlot, uLink, sScratch) || !IsValid(sScratch))
    {
        return;
    }
    float fScore = Score(sScratch);
    if (bPreference)
    {
        const cResNode* pStart = m_pGraphManager->GetNode(static_cast<uint32_t>(iSlot));
        fScore += LinkPreference(static_cast<const cResNode*>(pStart->GetOutgoingNode(uLink)));
    }
    // Strictly greater, so on a tie the candidate tried earlier stays. The best score kept here
    // includes the preference.
    if (fScore > rfBest)
    {
        rRecord = sScratch;
        rfBest = fScore;
        rbFound = true;
    }
}

// Compares the object's own link with those after it and those leading into it, and writes the
// record only when a valid one is found. False sends LocateObject to the full search.
bool cClientRoadAnalyzer::FollowLink(sTrackedObject& rRecord) const
{
    if (rRecord.m_iSlot < 0 || m_pGraphManager == nullptr)
    {
        return false;
    }
    // Copied, as are the start and end nodes below, because rRecord may be overwritten with
    // another link while the neighbours are still being worked out from the old one.
    const int32_t iSlot = rRecord.m_iSlot;
    const cResNode* pStart = m_pGraphManager->GetNode(static_cast<uint32_t>(iSlot));
    const lcNode* pEnd = pStart != nullptr ? pStart->GetOutgoingNode(rRecord.m_uLink) : nullptr;
    if (pEnd == nullptr)
    {
        return false; // the graph changed under the record
    }
    bool bFound = false;
    float fBest = -FLT_MAX;
    sTrackedObject sOwn;
    sOwn.m_uResidentID = rRecord.m_uResidentID;
    const bool bOwnMeasured = MeasureLink(iSlot, rRecord.m_uLink, sOwn);
    // Links ahead are tried only while the object is still within the width of its own link; the
    // segment distance lets that hold for a while past the end node.
    bool bOnLast = bOwnMeasured && sOwn.m_sPosition.m_fSegmentDistance < sOwn.m_fRoadWidth;
    if (bOwnMeasured && IsValid(sOwn))
    {
        rRecord = sOwn;
        fBest = Score(sOwn);
        bFound = true;
    }
    // The graph exists here, since GetNode returned a node from it.
    const lcNodeModule& rGraph = *m_pGraphManager->GetGraph();
    if (pEnd->GetOutgoing().empty())
    {
        // End of the road: it wraps to its starts.
        for (uint32_t k = 0; k < rGraph.GetNodeCountAtDepth(0); ++k)
        {
            const uint32_t uStart = rGraph.GetNodeIndexAtDepth(0, k);
            const lcNode* pNode = rGraph.GetNode(uStart);
            for (uint32_t uLink = 0; pNode != nullptr && uLink < pNode->GetOutgoing().size();
                 ++uLink)
            {
                TryLink(static_cast<int32_t>(uStart), uLink, false, rRecord, fBest, bFound);
            }
        }
    }
    else
    {
        for (uint32_t uLink = 0; bOnLast && uLink < pEnd->GetOutgoing().size(); ++uLink)
        {
            sTrackedObject sNext;
            sNext.m_uResidentID = rRecord.m_uResidentID;
            // Updated before TryLink, so the first branch whose road does not contain the object
            // is still tried and then ends the loop. A preferred branch can therefore win only
            // while the object is within the roads checked up to it.
            bOnLast = MeasureLink(static_cast<int32_t>(pEnd->GetIndex()), uLink, sNext) &&
                      sNext.m_sPosition.m_fSegmentDistance < sNext.m_fRoadWidth;
            TryLink(static_cast<int32_t>(pEnd->GetIndex()), uLink, true, rRecord, fBest, bFound);
        }
    }
    // Covers an object that has moved back over its start node.
    for (const sNodeLinkEntry& rParent : pStart->GetIncoming())
    {
        const lcNode::tLinkList& rSiblings = rParent.m_pNode->GetOutgoing();
        // Incoming entries name the parent, while MeasureLink wants the link's number in the
        // parent's outgoing list, so that position is looked up here.
        auto it = std::find_if(rSiblings.begin(), rSiblings.end(),
                               [pStart](const sNodeLinkEntry& r) { return r.m_pNode == pStart; });
        if (it == rSiblings.end())
        {
            LC_ASSERT(false, "uLinkIndex != u32_MAX");
            continue;
        }
        TryLink(static_cast<int32_t>(rParent.m_pNode->GetIndex()),
                static_cast<uint32_t>(it - rSiblings.begin()), false, rRecord, fBest, bFound);
    }
    return bFound; // when nothing is found the record keeps its link for the next search
}

// Graph nodes carry only a resident ID, so the position is read from the world. False, with rOut
// untouched, when the node, the world or the resident is missing.
bool cClientRoadAnalyzer::NodePosition(const cResNode* pNode, P3d& rOut) const
{
    const cResident* pResident = pNode != nullptr && m_pWorldAccess != nullptr
                                     ? m_pWorldAccess->GetResident(pNode->GetResidentID())
                                     : nullptr;
    if (pResident == nullptr)
    {
        return false;
    }
    rOut = pResident->GetMatrix().GetPosition();
    return true;
}
