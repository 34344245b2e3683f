// The editor's selection: a pick ray from the free camera through the pointer, the resident or
// point under it, and the debug boxes that mark the hover and the selection.
#include "cclientsim.h"

#include <algorithm>
#include <cmath>

#include "cengineodecollision.h"
#include "cenginegraph.h"
#include "cengines.h"
#include "cgamelib.h"
#include "clooper.h"
#include "cresident.h"
#include "cresidentcamera.h"
#include "cworldaccess.h"
#include "lcglobals.h"
#include "lcmaths.h"
#include "lgdevice.h"
#include "lgmatrix.h"
#include "lgshapemanager.h"

namespace
{
// Full edge length; HoverPoint halves it, so the box reaches 7.5 to each side of the point.
constexpr float k_HOVER_POINT_SIZE = 15.0f;
constexpr float k_ORIGIN_SIZE = 30.0f;
constexpr float k_TAG_MARGIN = 10.0f;

// Walks from the engines through graph and device to the shape manager and gives null as soon as
// one link is null, so callers test just the result.
lgShapeManager* ShapesOf(const cEngines* pEngines)
{
    const cEngineGraph* pGraph = pEngines != nullptr ? pEngines->GetGraph() : nullptr;
    const lgDevice* pDevice = pGraph != nullptr ? pGraph->GetDevice() : nullptr;
    return pDevice != nullptr ? pDevice->GetShapeManager() : nullptr;
}

// One hit of the ray: the object touched and the point, at a distance from the ray's start.
struct sPickHit
{
    // A collision object's ID, not a resident's; UpdateSelection turns it into a resident through
    // GetObject.
    uint32_t m_uObjectID;
    P3d m_vPoint;
    P3d m_vNormal;
    float m_fDistance;
};
} // namespace

// A nonzero m_uObjectPointer stands for the whole set, ray and markers together, and the other
// methods test it before they touch a marker. It is assigned only once the engines and the
// collision engine are known to exist.
void cClientSim::CreatePickObjects()
{
    LC_ASSERT(m_uObjectPointer == 0, "!m_uObjectPointer.Exist()");
    cEngineODECollision* pCollision = m_pEngines != nullptr ? m_pEngines->GetCollision() : nullptr;
    if (m_uObjectPointer != 0 || pCollision == nullptr)
    {
        return;
    }
    m_uObjectPointer = m_pEngines->GetObjectIDs().GetID();
    m_pEngines->RegisterObject(m_uObjectPointer, 0);
    // Immaterial: it reports where it touches and pushes nothing.
    sCollisionObjectSettings s;
    s.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_IMMATERIAL;
    s.m_uReportFlags = k_REPORT_CONTACTS | k_REPORT_POINTS;
    s.m_uCategoryBits = 0x80000000u;
    s.m_uCollideBits = 0xFFFFFFFFu;
    s.m_uReportBits = 0xFFFFFFFFu;
    s.m_uMaxContacts = 1;
    pCollision->CreateRay(m_uObjectPointer, s, k_PICK_RAY_LENGTH, true, false, false);
    // Each marker is a dummy object whose ID also names its debug shape: PlaceMarker moves the
    // object, DrawMarkerBox and SetMarkerShown add or remove the shape under the same number.
    for (uint32_t& rMarker : m_auMarkers)
    {
        rMarker = m_pEngines->GetObjectIDs().GetID();
        m_pEngines->CreateDummyObject(rMarker, 0);
    }
    lgMatrix mOrigin;
    mOrigin.SetPosition(P3d(0.0f, 0.1f, 0.0f));
    PlaceMarker(k_MARKER_ORIGIN, mOrigin);
    const float fHalf = k_ORIGIN_SIZE * 0.5f;
    // Drawn once, in the selection colour of this moment; SetSelectionColour redraws only the
    // selected resident's boxes.
    DrawMarkerBox(k_MARKER_ORIGIN, P3d(-fHalf, -fHalf, -fHalf), P3d(fHalf, fHalf, fHalf),
                  m_afSelectionColour, false);
    m_bHoverBoxShown = m_bSelectionBoxShown = m_bSelectionTagShown = false;
    m_bPickingEnabled = true;
}

// Order matters: the shapes go while m_uObjectPointer and the marker IDs are still nonzero,
// because ClearHover and ClearSelectionMarkers skip shape removal once the pointer is 0. A current
// selection is dropped too, and the looper is told.
void cClientSim::DestroyPickObjects()
{
    if (m_uObjectPointer == 0)
    {
        return;
    }
    ClearHover();
    ClearSelectionMarkers();
    m_pEngines->DestroyObject(m_uObjectPointer);
    m_uObjectPointer = 0;
    // The origin box has no shown flag, so SetMarkerShown can't handle it and its shape is removed
    // directly.
    m_pEngines->RemoveShape(static_cast<int32_t>(m_auMarkers[k_MARKER_ORIGIN]));
    for (uint32_t& rMarker : m_auMarkers)
    {
        m_pEngines->DestroyObject(rMarker);
        rMarker = 0;
    }
}

// Switches visibility only; the shape stays in place, unlike the other markers, whose boxes are
// removed when hidden.
void cClientSim::ShowOriginMarker(bool bShown)
{
    if (lgShapeManager* pShapes = ShapesOf(m_pEngines))
    {
        pShapes->SetShapeVisible(static_cast<int32_t>(m_auMarkers[k_MARKER_ORIGIN]), bShown);
    }
}

// A marker's box is rebuilt whenever it is shown again: its size follows what it marks.
void cClientSim::DrawMarkerBox(uint32_t uMarker, const P3d& rA, const P3d& rB,
                               const float afColour[3], bool bAligned)
{
    lgShapeManager* pShapes = ShapesOf(m_pEngines);
    if (pShapes == nullptr)
    {
        return;
    }
    const int32_t iID = static_cast<int32_t>(m_auMarkers[uMarker]);
    const P3d vColour(afColour[0], afColour[1], afColour[2]);
    // Only the hover point asks for an aligned box; the origin and the boxes around residents use
    // the plain one.
    if (bAligned)
    {
        pShapes->AddAlignedBox(iID, rA, rB, vColour);
    }
    else
    {
        pShapes->AddBox(iID, rA, rB, vColour);
    }
}

// Hides only: going from shown to hidden removes the shape, while passing true merely records the
// flag, so drawing is up to the caller. rShown must be the flag that belongs to uMarker, or a
// shape could be left behind or removed twice.
void cClientSim::SetMarkerShown(uint32_t uMarker, bool bShown, bool& rShown)
{
    if (rShown && !bShown)
    {
        m_pEngines->RemoveShape(static_cast<int32_t>(m_auMarkers[uMarker]));
    }
    rShown = bShown;
}

// Expects a live collision engine and created markers, which a nonzero m_uObjectPointer stands
// for.
void cClientSim::PlaceMarker(uint32_t uMarker, const lgMatrix& rMatrix)
{
    m_pEngines->GetCollision()->SetObjectMatrix(m_auMarkers[uMarker], rMatrix);
}

// The resident's collision box (centre and half extents in its own frame) and its matrix.
bool cClientSim::GetResidentBox(uint32_t uResidentID, P3d& rCentre, P3d& rHalf,
                                lgMatrix& rMatrix) const
{
    const cResident* pResident =
        m_pWorldAccess != nullptr ? m_pWorldAccess->GetResident(uResidentID) : nullptr;
    if (pResident == nullptr)
    {
        return false;
    }
    const uint32_t uObject = pResident->GetMainObjectID();
    cEngineODECollision* pCollision = m_pEngines->GetCollision();
    // A resident with no main object, one unknown to the collision engine, or a dummy has no box
    // to measure. It gets a cube of edge 1 around its own origin, so it can still be marked; false
    // is returned only when the resident itself is not found.
    if (uObject == 0 || !pCollision->HasObject(uObject) ||
        pCollision->GetObjectType(uObject) == E_PRIMITIVES::E_PRIMITIVE_DUMMY)
    {
        rCentre = P3d(0.0f, 0.0f, 0.0f);
        rHalf = P3d(0.5f, 0.5f, 0.5f);
        rMatrix = pResident->GetMatrix();
        return true;
    }
    P3d vLengths;
    pCollision->GetBoundingBox(uObject, rCentre, vLengths);
    // The engine gives full edge lengths: a length of 4 becomes a half extent of 2, and callers
    // draw from centre minus half to centre plus half.
    rHalf = vLengths * 0.5f;
    m_pEngines->GetObjectMatrix(uObject, rMatrix);
    return true;
}

// Back to mode 0 with a yellow hover and a red selection. The hover is cleared first, so
// SetHoverColour only stores its values, but a selection survives and is redrawn in the new
// colour.
void cClientSim::ResetSelectionMode()
{
    LC_ASSERT(m_eSelectionMode != 0, "eSelMode != m_eSelectionMode");
    m_eSelectionMode = 0;
    ClearHover();
    SetHoverColour(1.0f, 1.0f, 0.0f);
    SetSelectionColour(1.0f, 0.0f, 0.0f);
}

void cClientSim::SetHoverColour(float fR, float fG, float fB)
{
    m_afHoverColour[0] = fR;
    m_afHoverColour[1] = fG;
    m_afHoverColour[2] = fB;
    if (m_bHoverBoxShown && m_uHoveredResident != 0)
    {
        // The colour is fixed when a box is drawn, so a new one needs a redraw. The ID is copied
        // first because ClearHover sets the member to 0.
        const uint32_t uHovered = m_uHoveredResident;
        ClearHover();
        HoverResident(uHovered);
    }
}

void cClientSim::SetSelectionColour(float fR, float fG, float fB)
{
    m_afSelectionColour[0] = fR;
    m_afSelectionColour[1] = fG;
    m_afSelectionColour[2] = fB;
    if (m_bSelectionBoxShown && m_uSelectedResident != 0)
    {
        // Clearing first is required, since SelectResident returns at once for the ID already
        // selected. As a side effect the looper receives order 0 and then order 1 for the same
        // resident.
        const uint32_t uSelected = m_uSelectedResident;
        ClearSelectionMarkers();
        SelectResident(uSelected);
    }
}

void cClientSim::ClearHover()
{
    if (m_uObjectPointer != 0)
    {
        SetMarkerShown(k_MARKER_HOVER, false, m_bHoverBoxShown);
    }
    m_bHoverBoxShown = false;
    m_uHoveredResident = 0;
}

// Ends the selection itself, not just its boxes: the looper gets order 0 for the old resident,
// which must happen before the ID is zeroed. With nothing selected no order is sent.
void cClientSim::ClearSelectionMarkers()
{
    if (m_uObjectPointer != 0)
    {
        SetMarkerShown(k_MARKER_SELECTION, false, m_bSelectionBoxShown);
        SetMarkerShown(k_MARKER_TAG, false, m_bSelectionTagShown);
    }
    m_bSelectionBoxShown = m_bSelectionTagShown = false;
    if (m_uSelectedResident != 0 && m_pLooper != nullptr)
    {
        m_pLooper->SendChallengeResidentOrder(m_uSelectedResident, 0);
    }
    m_uSelectedResident = 0;
}

// An unknown resident fails every filter, even 0, which otherwise accepts all. Filter 6 is 4 and 5
// combined: a detect resident passes 4 and a light passes 5, but neither passes 6.
bool cClientSim::PassesSelectionFilter(uint32_t uResidentID, int32_t iFilter) const
{
    const cResident* pResident =
        m_pWorldAccess != nullptr ? m_pWorldAccess->GetResident(uResidentID) : nullptr;
    if (pResident == nullptr)
    {
        return false;
    }
    const E_RESIDENTS e = pResident->GetResidentType();
    const bool bLight = e == E_RESIDENT_LIGHT;
    const bool bCamera = e == E_RESIDENT_CAMERA;
    const bool bDetect = e == E_RESIDENT_DETECT;
    switch (iFilter)
    {
    case 0:
        return true;
    case 1:
        return bLight;
    case 2:
        return e == E_RESIDENT_TRACKPART || e == E_RESIDENT_LOOPING || e == E_RESIDENT_CHECKPOINT;
    case 3:
        return bCamera;
    case 4:
        return !bLight && !bCamera;
    case 5:
        return !bDetect;
    case 6:
        return !bLight && !bCamera && !bDetect;
    case 7:
        return e == E_RESIDENT_GRAPHNODE;
    default:
        LC_ERROR("unmanaged selection filter");
        return false;
    }
}

// The ray starts on the free camera's near plane under the pointer and points away from it.
void cClientSim::AimPickRay(int32_t iX, int32_t iY, int32_t iWidth, int32_t iHeight)
{
    if (m_uObjectPointer == 0 || iWidth <= 0 || iHeight <= 0)
    {
        return;
    }
    const cResidentCamera* pCamera =
        m_pWorldAccess != nullptr
            ? dynamic_cast<const cResidentCamera*>(m_pWorldAccess->GetResident(m_uWorldCameraID))
            : nullptr;
    // Catches both a missing resident and one that is not a camera, as dynamic_cast of null is
    // null. The ray then keeps its previous matrix.
    if (pCamera == nullptr)
    {
        LC_TRACE("pick ray without a free camera");
        return;
    }
    const lgCameraSettings& rSettings = pCamera->GetCameraSettings();
    const float fNear = rSettings.m_fNearPlane;
    // The field of view is horizontal and in radians; the height follows from the window's
    // proportions. With a near plane of 1, a right angle and 800 by 600 pixels, fH is 2 and fV
    // 1.5. Pointer (0, 0) then gives local (1, 0.75, 1), the centre (400, 300) gives (0, 0, 1), so
    // local x and y fall as the pointer moves right and down.
    const float fH = 2.0f * fNear * std::tan(rSettings.m_fFieldOfView * 0.5f);
    const float fV = fH * static_cast<float>(iHeight) / static_cast<float>(iWidth);
    const P3d vLocal(fH * 0.5f - static_cast<float>(iX) * fH / static_cast<float>(iWidth),
                     fV * 0.5f - static_cast<float>(iY) * fV / static_cast<float>(iHeight), fNear);
    const lgMatrix& rCamera = pCamera->GetMatrix();
    const P3d vStart = rCamera.TransformCoord(vLocal);
    const P3d vLookAt = vStart - rCamera.GetPosition();
    LC_ASSERT(lcMaths::fNorme(vLookAt) > 0.f, "lcMaths::fNorme(fLookAt)>0.f");
    // A near plane of 0 collapses vLocal to zero and leaves no direction to build a basis from.
    // Written as a negated comparison, the test also stops a NaN length.
    if (!(lcMaths::fNorme(vLookAt) > 0.f))
    {
        return;
    }
    P3d vForward;
    P3d vUp;
    P3d vSide;
    lcMaths::BuildBasis(vLookAt, vForward, vUp, vSide);
    lgMatrix mRay;
    mRay.SetRow(0, vSide);
    mRay.SetRow(1, vUp);
    // Row 2 must hold the forward direction: UpdateSelection reads the ray's direction back from
    // it.
    mRay.SetRow(2, vForward);
    mRay.SetPosition(vStart);
    m_pEngines->GetCollision()->SetObjectMatrix(m_uObjectPointer, mRay);
}

// Each step: the ray's contacts of the last collision pass, nearest first, give the hover.
void cClientSim::UpdateSelection()
{
    if (m_uObjectPointer == 0 || !m_bPickingEnabled)
    {
        return;
    }
    cEngineODECollision* pCollision = m_pEngines->GetCollision();
    lgMatrix mRay;
    pCollision->GetObjectMatrix(m_uObjectPointer, mRay);
    const P3d vStart = mRay.GetPosition();
    const P3d vDirection = mRay.GetRow(2);
    lcArray<sPickHit> asHits;
    const lcArray<sCollisionReport>& rReports = pCollision->GetCollisionReports();
    for (uint32_t i = 0; i < rReports.GetSize(); ++i)
    {
        const sCollisionReport& rReport = rReports[i];
        uint32_t uOther = 0;
        // The ray may be on either side of a report; uOther stays 0 when it is on neither, and the
        // report is skipped.
        if (rReport.m_uFirstObjectID == m_uObjectPointer)
        {
            uOther = rReport.m_uSecondObjectID;
        }
        else if (rReport.m_uSecondObjectID == m_uObjectPointer)
        {
            uOther = rReport.m_uFirstObjectID;
        }
        if (uOther == 0)
        {
            continue;
        }
        for (uint32_t j = 0; j < rReport.m_asContactPoints.GetSize(); ++j)
        {
            const sContactPoint& rPoint = rReport.m_asContactPoints[j];
            asHits.Add(sPickHit{uOther, rPoint.m_vPosition, rPoint.m_vNormal,
                                lcMaths::fNorme(rPoint.m_vPosition - vStart)});
        }
    }
    std::sort(asHits.GetData(), asHits.GetData() + asHits.GetSize(),
              [](const sPickHit& a, const sPickHit& b) { return a.m_fDistance < b.m_fDistance; });
    uint32_t uHovered = 0;
    bool bPoint = false;
    P3d vPoint(0.0f, 0.0f, 0.0f);
    // Stops at the first accepted hit. Hits that belong to no resident or fail the filter are
    // passed over, so something behind them can still be picked.
    for (uint32_t i = 0; i < asHits.GetSize() && uHovered == 0 && !bPoint; ++i)
    {
        const sPickHit& rHit = asHits[i];
        const bool bPlane = pCollision->GetObjectType(rHit.m_uObjectID) ==
                            E_PRIMITIVES::E_PRIMITIVE_PLANE;
        const uint32_t uResident = m_pEngines->GetObject(rHit.m_uObjectID);
        if (uResident == 0 || !PassesSelectionFilter(uResident, m_iSelectionFilter))
        {
            continue;
        }
        if (m_eSelectionMode == 2)
        {
            // A plane counts from its front only.
            if (bPlane && lcMaths::fDotProduct(rHit.m_vNormal, vDirection) > 0.0f)
            {
                continue;
            }
            bPoint = true;
            vPoint = rHit.m_vPoint;
        }
        else if (!bPlane)
        {
            uHovered = uResident;
            vPoint = rHit.m_vPoint;
        }
    }
    asHits.FreeStorage();
    if (bPoint)
    {
        HoverPoint(vPoint);
    }
    else if (uHovered != m_uHoveredResident)
    {
        ClearHover();
        if (uHovered != 0)
        {
            HoverResident(uHovered);
        }
    }
    // Refreshed even while the hovered resident stays the same, as the pointer may slide over it;
    // with no hit the last point is kept.
    if (uHovered != 0)
    {
        m_afPickPoint[0] = vPoint.x;
        m_afPickPoint[1] = vPoint.y;
        m_afPickPoint[2] = vPoint.z;
    }
    FollowSelection();
}

void cClientSim::HoverPoint(const P3d& rPoint)
{
    m_afPickPoint[0] = rPoint.x;
    m_afPickPoint[1] = rPoint.y;
    m_afPickPoint[2] = rPoint.z;
    lgMatrix mMarker;
    mMarker.SetPosition(rPoint);
    PlaceMarker(k_MARKER_HOVER, mMarker);
    // The size is constant, so a box already shown only needs the move above.
    if (!m_bHoverBoxShown)
    {
        const float fHalf = k_HOVER_POINT_SIZE * 0.5f;
        DrawMarkerBox(k_MARKER_HOVER, P3d(-fHalf, -fHalf, -fHalf), P3d(fHalf, fHalf, fHalf),
                      m_afHoverColour, true);
        m_bHoverBoxShown = true;
    }
}

// An already selected resident is marked by its selection box only.
void cClientSim::HoverResident(uint32_t uResidentID)
{
    // Recorded before any early return, so EditorSelect knows the hovered resident even when no
    // hover box is drawn for it.
    m_uHoveredResident = uResidentID;
    if (uResidentID == m_uSelectedResident)
    {
        return;
    }
    P3d vCentre;
    P3d vHalf;
    lgMatrix mMatrix;
    if (!GetResidentBox(uResidentID, vCentre, vHalf, mMatrix))
    {
        return;
    }
    PlaceMarker(k_MARKER_HOVER, mMatrix);
    DrawMarkerBox(k_MARKER_HOVER, vCentre - vHalf, vCentre + vHalf, m_afHoverColour, false);
    m_bHoverBoxShown = true;
}

// The boxes are drawn in the resident's own frame, so passing on its current matrix is enough to
// keep them on a moving resident.
void cClientSim::FollowSelection()
{
    P3d vCentre;
    P3d vHalf;
    lgMatrix mMatrix;
    if (m_uSelectedResident == 0 || !GetResidentBox(m_uSelectedResident, vCentre, vHalf, mMatrix))
    {
        return;
    }
    PlaceMarker(k_MARKER_SELECTION, mMatrix);
    PlaceMarker(k_MARKER_TAG, mMatrix);
}

// Selecting the current resident again does nothing and sends no order; 0 just deselects. Without
// pick objects the ID is kept, but no box is drawn and no order 1 is sent.
void cClientSim::SelectResident(uint32_t uResidentID)
{
    if (uResidentID == m_uSelectedResident)
    {
        return;
    }
    ClearSelectionMarkers();
    m_uSelectedResident = uResidentID;
    if (uResidentID == 0 || m_uObjectPointer == 0)
    {
        return;
    }
    if (uResidentID == m_uHoveredResident)
    {
        // Only the box goes; m_uHoveredResident stays, so UpdateSelection sees no change and
        // doesn't draw the hover again over the selection.
        SetMarkerShown(k_MARKER_HOVER, false, m_bHoverBoxShown);
    }
    P3d vCentre;
    P3d vHalf;
    lgMatrix mMatrix;
    if (GetResidentBox(uResidentID, vCentre, vHalf, mMatrix))
    {
        DrawMarkerBox(k_MARKER_SELECTION, vCentre - vHalf, vCentre + vHalf, m_afSelectionColour,
                      false);
        // Half the margin goes on each side: a half extent of 20 becomes 25, making the outer box
        // 50 long against 40.
        const P3d vTag = vHalf + P3d(k_TAG_MARGIN, k_TAG_MARGIN, k_TAG_MARGIN) * 0.5f;
        DrawMarkerBox(k_MARKER_TAG, vCentre - vTag, vCentre + vTag, m_afSelectionColour, false);
        m_bSelectionBoxShown = m_bSelectionTagShown = true;
        PlaceMarker(k_MARKER_SELECTION, mMatrix);
        PlaceMarker(k_MARKER_TAG, mMatrix);
    }
    if (m_pLooper != nullptr)
    {
        m_pLooper->SendChallengeResidentOrder(uResidentID, 1);
    }
}

// In mode 2 the last picked point becomes the reference point and the selection is left alone.
// Otherwise the hovered resident is selected, and with none hovered the ID 0 clears the selection.
void cClientSim::EditorSelect()
{
    if (m_eSelectionMode == 2)
    {
        for (uint32_t i = 0; i < 3; ++i)
        {
            m_afReferencePoint[i] = m_afPickPoint[i];
        }
        return;
    }
    SelectResident(m_uHoveredResident);
}
