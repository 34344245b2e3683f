/*
 * Draws the frame and keeps what it is made of: objects, HUDs, texts, console lines and shadows.
 * Callers create and move objects by id, mark view cameras as placed and queue HUDs; Render then
 * draws each placed view, and RenderOverlays adds HUDs and texts, presents the picture and empties
 * the queues. The time RenderOverlays hands to StartFrame sets the step of AnimateObject. Records,
 * world objects and HUDs sit in arrays indexed by id. Init comes before drawing and Close before
 * destruction, and world objects go back to the resource cache before it is deleted.
 */
#include "cenginegraph.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ccollisionforgraph.h"
#include "cdatabank.h"
#include "cengines.h"
#include "cshadowmanager.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lcstring.h"
#include "lgcamerasettings.h"
#include "lgdevice.h"
#include "lghud.h"
#include "lglightmanager.h"
#include "lgobject.h"
#include "lgobjectmain.h"
#include "ldxobject.h"
#include "lgresourcecache.h"
#include "lgshapemanager.h"
#include "lwfileutils.h"

// Set by the constructor and cleared by the destructor; DisplayConsole reaches the graph through
// it because the report callback gets no context pointer.
cEngineGraph* g_pGraphEngine = nullptr;

namespace
{
constexpr double k_CONSOLE_EXPIRY = 3.0; // seconds a console line stays once it is the oldest
constexpr uint32_t k_CONSOLE_X = 80;
constexpr uint32_t k_CONSOLE_Y = 30;
constexpr uint32_t k_CONSOLE_STEP = 12;

// Reports on the "Display info" channel become console lines.
int32_t DisplayConsole(const lcErrorReport& rReport)
{
    // Close leaves this callback on its channel, so a report can still arrive after the graph is
    // destroyed; the null check drops it.
    if (g_pGraphEngine != nullptr)
    {
        g_pGraphEngine->AddConsoleLine(lcStringAlloc(rReport.m_aMessage));
    }
    return 0;
}

// Debug shapes are drawn with the current matrix of the engine object of their id.
void ShapeTransform(int32_t iID, lgMatrix& rWorld)
{
    // Identity comes first, so a shape with an id of 0 or less, or one drawn while there are no
    // engines, keeps the coordinates it was given in.
    rWorld.SetIdentity();
    if (g_pEngines != nullptr && iID > 0)
    {
        g_pEngines->GetObjectMatrix(static_cast<uint32_t>(iID), rWorld);
    }
}

// The casts would turn a negative edge into a huge number, so each edge has to be 0 or more before
// it comes here.
sViewRect ToViewRect(const sScreenRect& r)
{
    return {static_cast<uint32_t>(r.m_iBottom), static_cast<uint32_t>(r.m_iTop),
            static_cast<uint32_t>(r.m_iLeft), static_cast<uint32_t>(r.m_iRight)};
}
} // namespace

cEngineGraph::cEngineGraph()
{
    for (lcStringAlloc& r : m_asConsole)
    {
        r.AssignText(" ");
    }
    // "Quorvel hh:mm:ss Mmm d yyyy", the day without its padding blank.
    char aDate[] = __DATE__;
    // A day below ten comes padded, as in " 7"; atoi skips the blank and stops at the next one,
    // which leaves "7". Two digits and the terminator fit the four bytes.
    char aDay[4] = {};
    std::snprintf(aDay, sizeof(aDay), "%d", std::atoi(aDate + 4));
    lcStringAlloc sCaption;
    sCaption.Format("Quorvel %s %.3s %s %s", __TIME__, aDate, aDay, aDate + 7);
    m_sCaption.Assign(sCaption);
    m_sScreenshotName.AssignText("Quorvel");
    m_pShadowManager = LC_NEW(cShadowManager)();
    m_pCollisionServices = LC_NEW(cCollisionForGraph)();
    g_pGraphEngine = this;
}

cEngineGraph::~cEngineGraph()
{
    LC_ASSERT_AS(!m_bInit, "m_bInit==false", "close before destroy");
    m_asDebugTexts.FreeAll();
    m_asDrawnTexts.FreeAll();
    for (lcStringAlloc& r : m_asConsole)
    {
        r.Free();
    }
    m_sScreenshotName.Free();
    FreeDrawLists();
    // HUDs survive Close, which frees only the draw lists. They are owned here and deleted with
    // the graph.
    for (uint32_t i = 0; i < m_apHUDs.GetSize(); ++i)
    {
        LC_DELETE(m_apHUDs[i]);
    }
    m_apHUDs.FreeAll();
    DeleteResourceCache();
    m_apWorldObjects.FreeAll();
    m_asObjects.FreeAll();
    LC_DELETE(m_pShadowManager);
    LC_DELETE(m_pCollisionServices);
    // A graph built later may have taken over the global, which must then stay as it is.
    if (g_pGraphEngine == this)
    {
        g_pGraphEngine = nullptr;
    }
}

void cEngineGraph::Init(cEngines* pEngines, lgDevice* pDevice)
{
    // A second Init closes first, so that objects and cache are released while the old engines and
    // device pointers are still in place.
    if (m_bInit)
    {
        Close();
    }
    m_pEngines = pEngines;
    m_pDevice = pDevice;
    m_dTime = 0.0;
    m_dLastFrameDuration = 0.0;
    m_bFrameStarted = false;
    std::memset(m_abCameraPlaced, 0, sizeof(m_abCameraPlaced));
    m_sScreen = {1, 0, 0, 1};
    m_bSplitHorizontal = false;
    SetRenderViews(1);
    if (lgDevice* pTarget = GetDevice())
    {
        GetResourceCache(); // the device's materials and skybox find it from now on
        const lgCameraSettings sDefault;
        for (uint32_t v = 0; v < k_MAX_LOCAL_VIEWS; ++v)
        {
            pTarget->SetViewCamera(v, m_sScreen, sDefault);
        }
        if (lgShapeManager* pShapes = pTarget->GetShapeManager())
        {
            pShapes->SetTransformCallback(ShapeTransform);
        }
    }
    // The collision services open before the shadow manager, which is given their pointer only
    // once they are initialised. Without engines they stay closed and it gets null.
    if (m_pCollisionServices->IsInit())
    {
        m_pCollisionServices->Close();
    }
    if (m_pEngines != nullptr)
    {
        m_pCollisionServices->Init(m_pEngines, this);
    }
    sShadowSettings sShadows;
    if (m_pEngines != nullptr && m_pEngines->GetDataBank() != nullptr)
    {
        sShadows = m_pEngines->GetDataBank()->m_sShadowSettings;
    }
    m_pShadowManager->Init(sShadows,
                           m_pCollisionServices->IsInit() ? m_pCollisionServices : nullptr,
                           GetDevice(), m_pResourceCache, g_pLightManager);
    m_tFps.Start(Now());
    if (g_pGlobals != nullptr && g_pGlobals->GetLastChannel() >= E_ERRORCHANNEL_DISPLAY)
    {
        g_pGlobals->SetChannel(E_ERRORCHANNEL_DISPLAY, &DisplayConsole, "DisplayConsole");
    }
    m_bInit = true;
}

void cEngineGraph::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    m_bInit = false;
    // Init handed the shadow manager a pointer to the collision services, so it closes before they
    // do.
    if (m_pShadowManager->IsInit())
    {
        m_pShadowManager->Close();
    }
    if (m_pCollisionServices->IsInit())
    {
        m_pCollisionServices->Close();
    }
    // DestroyWorldObject asserts on an empty slot, hence the check. It returns objects through
    // GetResourceCache, which would build a new cache if the old one were gone, so this loop has
    // to run before DeleteResourceCache.
    for (uint32_t i = 0; i < m_apWorldObjects.GetSize(); ++i)
    {
        if (m_apWorldObjects[i] != nullptr)
        {
            DestroyWorldObject(i);
        }
    }
    m_apWorldObjects.FreeAll();
    m_asDebugTexts.FreeAll();
    m_asDrawnTexts.FreeAll();
    DeleteResourceCache();
    m_asObjects.FreeAll();
    FreeDrawLists();
}

void cEngineGraph::StartFrame(double dNow)
{
    // The first frame after Init lasts 0, because m_dTime holds no earlier frame then. A first
    // call at 12.0 gives 0 and not 12; a second at 12.02 gives 0.02.
    m_dLastFrameDuration = m_bFrameStarted ? dNow - m_dTime : 0.0;
    m_dTime = dNow;
    m_bFrameStarted = true;
}

void cEngineGraph::SetClock(tClock pfnClock, void* pContext)
{
    m_pfnClock = pfnClock;
    m_pClockContext = pContext;
}

// The frame counter keeps to the running clock: on the game clock, which stands still while
// paused, the frames drawn during a pause would all land in one short sample after it.
double cEngineGraph::Now() const
{
    // A clock set with SetClock replaces the engine time here and the game time in GameNow, so
    // both then read the same source. With neither clock nor engines the last frame's time comes
    // back, and no time seems to pass.
    if (m_pfnClock != nullptr)
    {
        return m_pfnClock(m_pClockContext);
    }
    return m_pEngines != nullptr ? m_pEngines->GetEngineTime() : m_dTime;
}

// Console lines expire on the game clock: they stay while the game is paused.
double cEngineGraph::GameNow() const
{
    if (m_pfnClock != nullptr)
    {
        return m_pfnClock(m_pClockContext);
    }
    return m_pEngines != nullptr ? m_pEngines->GetTime() : m_dTime;
}

// ---- Views.

void cEngineGraph::SetRenderViews(uint32_t uCount)
{
    // All views start as the whole screen, and the cases below move only the edges that meet a
    // neighbour. A count without a layout therefore leaves them full size.
    for (sScreenRect& r : m_asViews)
    {
        r = m_sScreen;
    }
    m_uViewCount = uCount == 0 ? 1 : uCount;
    // Neighbours share the same middle, so they meet with no gap or overlap. For edges at 0 and
    // 641 the division drops the half and gives 320.
    const int32_t iMidX = static_cast<int32_t>(
        (static_cast<uint32_t>(m_sScreen.m_iLeft) + static_cast<uint32_t>(m_sScreen.m_iRight)) / 2);
    const int32_t iMidY = static_cast<int32_t>(
        (static_cast<uint32_t>(m_sScreen.m_iBottom) + static_cast<uint32_t>(m_sScreen.m_iTop)) / 2);
    switch (m_uViewCount)
    {
    case 1:
        break;
    case 2:
        // The horizontal split puts view 0 above view 1, as y grows downward. The other one gives
        // view 0 the right half and view 1 the left.
        if (m_bSplitHorizontal)
        {
            m_asViews[0].m_iBottom = iMidY;
            m_asViews[1].m_iTop = iMidY;
        }
        else
        {
            m_asViews[0].m_iLeft = iMidX;
            m_asViews[1].m_iRight = iMidX;
        }
        break;
    case 3:
        m_asViews[0].m_iRight = iMidX;
        m_asViews[1].m_iLeft = iMidX;
        m_asViews[1].m_iBottom = iMidY;
        m_asViews[2].m_iLeft = iMidX;
        m_asViews[2].m_iTop = iMidY;
        break;
    case 4:
        // Views run row by row from the upper left: on a screen of 640 by 480, view 3 covers 320
        // to 640 across and 240 to 480 down.
        m_asViews[0].m_iRight = iMidX;
        m_asViews[0].m_iBottom = iMidY;
        m_asViews[1].m_iLeft = iMidX;
        m_asViews[1].m_iBottom = iMidY;
        m_asViews[2].m_iRight = iMidX;
        m_asViews[2].m_iTop = iMidY;
        m_asViews[3].m_iLeft = iMidX;
        m_asViews[3].m_iTop = iMidY;
        break;
    default:
        LC_ERROR("unmanaged number of render views");
        break;
    }
    if (lgDevice* pDevice = GetDevice())
    {
        // A count the layout refused still hands the device whole views, never more than four.
        const uint32_t uViews = m_uViewCount < k_MAX_LOCAL_VIEWS ? m_uViewCount : k_MAX_LOCAL_VIEWS;
        pDevice->SetRenderViews(m_sScreen, uViews, m_asViews);
    }
}

void cEngineGraph::SetViewCameraPlaced(uint32_t uView)
{
    LC_ASSERT_AS(uView < k_MAX_LOCAL_VIEWS, "CameraIndex < k_MAX_LOCAL_VIEWS");
    if (uView < k_MAX_LOCAL_VIEWS)
    {
        m_abCameraPlaced[uView] = 1;
    }
}

bool cEngineGraph::IsViewCameraPlaced(uint32_t uView) const
{
    return uView < k_MAX_LOCAL_VIEWS && m_abCameraPlaced[uView] != 0;
}

// ---- Frames.

void cEngineGraph::Render()
{
    lgDevice* pDevice = GetDevice();
    if (pDevice == nullptr)
    {
        return;
    }
    if (pDevice->CheckDevice())
    {
        pDevice->BeginScene();
        pDevice->PrepareView(true);
    }
    // SetRenderViews keeps a count it has no layout for, such as 6, so the loop needs the second
    // bound to stay inside the per-view arrays.
    for (uint32_t v = 0; v < m_uViewCount && v < k_MAX_LOCAL_VIEWS; ++v)
    {
        RenderView(v);
    }
    RenderOverlays();
}

void cEngineGraph::RenderView(uint32_t uView)
{
    lgDevice* pDevice = GetDevice();
    // A view whose camera was not placed since its last drawing is skipped. The mark is taken away
    // at the end of this method, so it has to be set again for each frame.
    if (!IsViewCameraPlaced(uView) || pDevice == nullptr)
    {
        return;
    }
    pDevice->SelectView(uView);
    pDevice->RenderScene();
    m_pShadowManager->Draw();
    pDevice->RenderLateAlpha();
    if (lgShapeManager* pShapes = pDevice->GetShapeManager())
    {
        pShapes->Render();
    }
    m_abCameraPlaced[uView] = 0;
}

void cEngineGraph::RenderOverlays()
{
    lgDevice* pDevice = GetDevice();
    if (pDevice == nullptr)
    {
        return;
    }
    // A shadow draws in a frame only when its caster was placed in that frame.
    m_pShadowManager->ClearDrawn();
    pDevice->SelectView(k_MAIN_CAMERA_VIEW);
    pDevice->RenderTimeWarp();
    pDevice->SwapSpriteBuffers();
    // Emptied before the HUDs are drawn, so between frames the list holds the texts of the last
    // frame.
    m_asDrawnTexts.RemoveAll();
    // Layer by layer, lowest first, and within a layer view by view; the main view last.
    uint32_t uLayers = 0;
    const uint32_t uViews = m_uViewCount < k_MAX_LOCAL_VIEWS ? m_uViewCount : k_MAX_LOCAL_VIEWS;
    for (uint32_t v = 0; v < uViews; ++v)
    {
        uLayers = m_aaDrawLists[v].GetSize() > uLayers ? m_aaDrawLists[v].GetSize() : uLayers;
    }
    // Views may have fewer layers than uLayers, as DrawHUDLayer returns for a layer that is
    // absent. If one view is queued up to layer 2 and another up to layer 5, their sizes are 3 and
    // 6 and the loop runs six times.
    for (uint32_t l = 0; l < uLayers; ++l)
    {
        for (uint32_t v = 0; v < uViews; ++v)
        {
            DrawHUDLayer(v, l);
        }
    }
    for (uint32_t l = 0; l < m_aaDrawLists[k_MAIN_CAMERA_VIEW].GetSize(); ++l)
    {
        DrawHUDLayer(k_MAIN_CAMERA_VIEW, l);
    }
    // What was queued is drawn once: the callers queue their HUDs every frame.
    ClearHUDLists();
    DrawDebugTexts();
    // One reading serves both the frame counter and StartFrame, so they agree on when this frame
    // was.
    const double dNow = Now();
    m_tFps.Update(dNow);
    StartFrame(dNow);
    UpdateConsole(GameNow());
    for (uint32_t i = 0; i < m_uConsoleShown; ++i)
    {
        pDevice->DrawDebugText(GetConsoleLine(i).GetText(), k_CONSOLE_X,
                               k_CONSOLE_Y + k_CONSOLE_STEP * i);
    }
    if (m_bShowFps)
    {
        lcStringAlloc& rFps = m_tFps.GetText();
        rFps.Format("FPS : %d", static_cast<int32_t>(m_tFps.GetFps()));
        // On a screen of 640 by 480 the text starts at 560, 460.
        pDevice->DrawDebugText(rFps.GetText(), static_cast<uint32_t>(m_sScreen.m_iRight - 80),
                               static_cast<uint32_t>(m_sScreen.m_iBottom - 20));
    }
    pDevice->RenderOverlays();
    pDevice->EndScene();
    // The shot is taken after EndScene, when HUDs and texts are in the picture, and before Present
    // hands it on. Request and chosen name serve for one shot and are then reset.
    if (m_uScreenshotRequest != 0)
    {
        // A dated, numbered file of its own: no shot overwrites an earlier one.
        lcStringAlloc sFile;
        MakeScreenshotName(sFile, m_sScreenshotName);
        pDevice->SaveScreenshot(sFile.GetText());
        m_uScreenshotRequest = 0;
        m_sScreenshotName.AssignText("Quorvel");
    }
    pDevice->Present();
}

void cEngineGraph::DrawHUDLayer(uint32_t uCameraIndex, uint32_t uLayer)
{
    LC_ASSERT_AS((uCameraIndex < k_MAX_LOCAL_VIEWS) || (uCameraIndex == k_MAIN_CAMERA_VIEW),
                 "(uCameraIndex < k_MAX_LOCAL_VIEWS)||(uCameraIndex == k_MAIN_CAMERA_VIEW)");
    // The camera test must come first, since the layer test uses the index. A layer this camera
    // has never had a HUD in does not exist yet and draws nothing.
    if (uCameraIndex > k_MAIN_CAMERA_VIEW || uLayer >= m_aaDrawLists[uCameraIndex].GetSize())
    {
        return;
    }
    const sViewRect sScreen = ToViewRect(m_sScreen);
    const sViewRect sView =
        uCameraIndex == k_MAIN_CAMERA_VIEW ? sScreen : ToViewRect(m_asViews[uCameraIndex]);
    // The inset frame moves 5% of the whole screen inward, even in a split view.
    const float fInsetX = static_cast<float>(sScreen.right - sScreen.left) * 10.0f / 200.0f;
    // Multiplying by 10 / 200 gives the 5%: a screen of 640 by 480 yields 32 and 24, so a left
    // view from 0 to 320 shrinks to 32 to 288.
    const float fInsetY = static_cast<float>(sScreen.bottom - sScreen.top) * 10.0f / 200.0f;
    const sViewRect sInset = {static_cast<uint32_t>(static_cast<float>(sView.bottom) - fInsetY),
                              static_cast<uint32_t>(static_cast<float>(sView.top) + fInsetY),
                              static_cast<uint32_t>(static_cast<float>(sView.left) + fInsetX),
                              static_cast<uint32_t>(static_cast<float>(sView.right) - fInsetX)};
    const lcArray<lgHud*>& rList = m_aaDrawLists[uCameraIndex][uLayer];
    for (uint32_t i = 0; i < rList.GetSize(); ++i)
    {
        lgHud* pHUD = rList[i];
        LC_ASSERT_AS(pHUD != nullptr, "pHUD");
        if (pHUD == nullptr)
        {
            continue;
        }
        // Both values must still be those DrawHUD saw. A HUD queued for two cameras in one frame,
        // or given another layer after queueing, trips these asserts.
        LC_ASSERT_AS(pHUD->m_uCameraIndex == uCameraIndex,
                     "pHUD->GetCameraIndex() == uCameraIndex");
        LC_ASSERT_AS(static_cast<uint32_t>(pHUD->m_Layer) == uLayer, "pHUD->GetLayer() == _uLayer");
        if (pHUD->m_uID == 0)
        {
            continue;
        }
        if (pHUD->m_bFillView)
        {
            pHUD->m_iWidth = static_cast<int32_t>(sView.right - sView.left);
            pHUD->m_iHeight = static_cast<int32_t>(sView.bottom - sView.top);
            pHUD->FitToView();
        }
        const bool bInset = pHUD->m_iFrameMode == 1 || pHUD->m_iFrameMode == 2;
        pHUD->ComputePosition(bInset ? sInset : sView, sScreen);
        const lcStringAlloc* pText = pHUD->GetShownText();
        // Recording comes before the test for hidden texts, so those are recorded as well. A text
        // at x 20 with width 100 and scale 1.5 is stored as reaching to 170.
        if (pText != nullptr && m_bRecordTexts && !pText->IsEmpty())
        {
            // A text draws at its scale whether or not its placement uses it.
            const sDrawnText tDrawn = {
                pHUD->m_iScreenX, pHUD->m_iScreenY,
                pHUD->m_iScreenX + static_cast<int32_t>(static_cast<float>(pHUD->m_iWidth) * pHUD->m_fScaleX),
                pHUD->m_iScreenY + static_cast<int32_t>(static_cast<float>(pHUD->m_iHeight) * pHUD->m_fScaleY),
                pHUD->m_uID};
            m_asDrawnTexts.Add(tDrawn);
        }
        if (pText != nullptr && m_bHideTexts)
        {
            pHUD->RenderBehind();
            continue;
        }
        pHUD->Render();
    }
}

void cEngineGraph::RecordDrawnTexts(bool bOn)
{
    m_bRecordTexts = bOn;
    m_asDrawnTexts.RemoveAll();
}

void cEngineGraph::DrawDebugTexts()
{
    lgDevice* pDevice = GetDevice();
    // The last text added is drawn first. A negative coordinate counts back from the right or
    // bottom edge: x of -80 on a screen 640 wide becomes 560.
    for (uint32_t i = m_asDebugTexts.GetSize(); i-- > 0;)
    {
        const sDebugText& r = m_asDebugTexts[i];
        const int32_t iX = r.m_iX < 0 ? m_sScreen.m_iRight + r.m_iX : r.m_iX;
        const int32_t iY = r.m_iY < 0 ? m_sScreen.m_iBottom + r.m_iY : r.m_iY;
        if (pDevice != nullptr)
        {
            pDevice->DrawDebugText(r.m_sText.GetText(), static_cast<uint32_t>(iX),
                                   static_cast<uint32_t>(iY));
        }
    }
    m_asDebugTexts.RemoveAll();
}

// ---- HUD elements.

void cEngineGraph::SetHUD(uint32_t uHUDID, lgHud* pHUD)
{
    // The graph owns the HUD from here on. Filing the same pointer again changes nothing, while
    // another one, or null, destroys the former HUD. One HUD must not stand under two ids, since
    // the destructor deletes slot by slot.
    m_apHUDs.EnsureIndex(uHUDID);
    if (m_apHUDs[uHUDID] != nullptr && m_apHUDs[uHUDID] != pHUD)
    {
        DestroyHUD(uHUDID);
    }
    m_apHUDs[uHUDID] = pHUD;
}

lgHud* cEngineGraph::GetHUD(uint32_t uHUDID) const
{
    return uHUDID < m_apHUDs.GetSize() ? m_apHUDs[uHUDID] : nullptr;
}

void cEngineGraph::DrawHUD(uint32_t uHUDID, uint32_t uCameraIndex)
{
    LC_ASSERT_AS(uCameraIndex <= k_MAX_LOCAL_VIEWS, "CameraIndex <= k_MAX_LOCAL_VIEWS");
    lgHud* pHUD = GetHUD(uHUDID);
    LC_ASSERT_AS(pHUD != nullptr, "pHUD");
    if (pHUD == nullptr || uCameraIndex > k_MAX_LOCAL_VIEWS)
    {
        return;
    }
    const int32_t iLayer = pHUD->m_Layer;
    LC_ASSERT_AS(iLayer >= 0 && iLayer < k_Max_Layers, "MaxLayers > layer");
    if (iLayer < 0 || iLayer >= k_Max_Layers)
    {
        return;
    }
    const uint32_t uLayer = static_cast<uint32_t>(iLayer);
    tDrawLists& rLists = m_aaDrawLists[uCameraIndex];
    if (rLists.GetSize() <= uLayer)
    {
        rLists.EnsureIndex(uLayer); // new layers are empty arrays (zero bytes)
    }
    lcArray<lgHud*>& rList = rLists[uLayer];
    // A second request for the same camera and layer is reported and dropped; otherwise the HUD
    // would be drawn twice in the frame.
    for (uint32_t i = 0; i < rList.GetSize(); ++i)
    {
        if (rList[i] == pHUD)
        {
            LC_ERROR("A HUD was asked to be drawn twice");
            return;
        }
    }
    pHUD->m_uCameraIndex = uCameraIndex;
    rList.Add(pHUD);
}

void cEngineGraph::DestroyHUD(uint32_t uHUDID)
{
    lgHud* pHUD = GetHUD(uHUDID);
    if (pHUD == nullptr)
    {
        return;
    }
    // The queues hold bare pointers, so the HUD leaves them all before it is deleted, or
    // RenderOverlays would call a dead object. Counting down keeps the index right while later
    // entries move up.
    for (tDrawLists& rLists : m_aaDrawLists)
    {
        for (uint32_t l = 0; l < rLists.GetSize(); ++l)
        {
            lcArray<lgHud*>& rList = rLists[l];
            for (uint32_t i = rList.GetSize(); i-- > 0;)
            {
                if (rList[i] == pHUD)
                {
                    rList.RemoveRange(i, i + 1);
                }
            }
        }
    }
    m_apHUDs[uHUDID] = nullptr;
    LC_DELETE(pHUD);
}

void cEngineGraph::ClearHUDLists()
{
    for (tDrawLists& rLists : m_aaDrawLists)
    {
        for (uint32_t l = 0; l < rLists.GetSize(); ++l)
        {
            // Only the entries go; the layer arrays stay, ready for the next frame's DrawHUD.
            rLists[l].RemoveAll();
        }
    }
}

uint32_t cEngineGraph::GetQueuedHUDCount(uint32_t uCameraIndex) const
{
    uint32_t uCount = 0;
    if (uCameraIndex <= k_MAIN_CAMERA_VIEW)
    {
        const tDrawLists& rLists = m_aaDrawLists[uCameraIndex];
        for (uint32_t l = 0; l < rLists.GetSize(); ++l)
        {
            uCount += rLists[l].GetSize();
        }
    }
    return uCount;
}

void cEngineGraph::FreeDrawLists()
{
    for (tDrawLists& rLists : m_aaDrawLists)
    {
        for (uint32_t l = 0; l < rLists.GetSize(); ++l)
        {
            rLists[l].FreeAll();
        }
        rLists.FreeAll();
    }
}

// ---- Console and debug texts.

void cEngineGraph::AddConsoleLine(const lcStringAlloc& rText)
{
    if (m_uConsoleShown == 0)
    {
        m_uConsoleWrite = 0;
        m_dConsoleTime = GameNow();
        m_uConsoleShown = 1;
    }
    else if (m_uConsoleShown < k_CONSOLE_LINES - 1)
    {
        ++m_uConsoleShown;
    }
    // Once the count has reached its limit, moving the write slot on is what drops the oldest
    // line, because GetConsoleLine counts back from that slot.
    m_asConsole[m_uConsoleWrite].Assign(rText);
    m_uConsoleWrite = (m_uConsoleWrite + 1) % k_CONSOLE_LINES;
}

const lcStringAlloc& cEngineGraph::GetConsoleLine(uint32_t uShown) const
{
    // The oldest line lies m_uConsoleShown slots behind the write slot. Adding k_CONSOLE_LINES
    // first keeps the unsigned subtraction from going below 0. After three lines of which one has
    // expired, write slot 3 and count 2 lead to slot 1.
    const uint32_t uOldest =
        (m_uConsoleWrite + k_CONSOLE_LINES - m_uConsoleShown) % k_CONSOLE_LINES;
    return m_asConsole[(uOldest + uShown) % k_CONSOLE_LINES];
}

void cEngineGraph::UpdateConsole(double dNow)
{
    // At most one line goes per call, and the wait then starts anew for the next. Three lines
    // added together leave after a little over 3, 6 and 9 seconds.
    if (m_uConsoleShown > 0 && dNow - m_dConsoleTime > k_CONSOLE_EXPIRY)
    {
        --m_uConsoleShown;
        if (m_uConsoleShown > 0)
        {
            m_dConsoleTime = dNow;
        }
    }
}

void cEngineGraph::AddDebugText(const char* pText, int32_t iX, int32_t iY)
{
    // Texts past the limit are dropped without a report until DrawDebugTexts empties the list.
    if (m_asDebugTexts.GetSize() >= k_MAX_DEBUG_TEXTS)
    {
        return;
    }
    sDebugText s;
    std::memset(static_cast<void*>(&s), 0, sizeof(s));
    s.m_sText.AssignText(pText);
    s.m_iX = iX;
    s.m_iY = iY;
    m_asDebugTexts.Add(s);
}

cEngineGraph::sGraphObject* cEngineGraph::Find(uint32_t uID)
{
    // Id 0 marks an empty slot, so it is never a valid object. A slot counts as live only when it
    // holds its own index: creating object 12 first makes room for 1 to 11, yet they are not
    // found.
    if (uID == 0 || uID >= m_asObjects.GetSize() || m_asObjects[uID].m_uID != uID)
    {
        return nullptr;
    }
    return &m_asObjects[uID];
}

const cEngineGraph::sGraphObject* cEngineGraph::Find(uint32_t uID) const
{
    return const_cast<cEngineGraph*>(this)->Find(uID);
}

void cEngineGraph::CreateObject(uint32_t uID, bool bVisible)
{
    if (uID == 0)
    {
        return;
    }
    // Growing the array may move the records, so a pointer from Find must not be kept across this
    // call. Creating an existing id again resets its matrix and visibility.
    m_asObjects.EnsureIndex(uID);
    sGraphObject& r = m_asObjects[uID];
    r.m_uID = uID;
    r.m_mMatrix.SetIdentity();
    r.m_bVisible = bVisible;
}

void cEngineGraph::SetObjectMatrix(uint32_t uID, const lgMatrix& rMatrix)
{
    sGraphObject* p = Find(uID);
    LC_ASSERT_AS(p != nullptr, "pObject");
    if (p != nullptr)
    {
        p->m_mMatrix = rMatrix;
        // A record can exist without a world object; where there is one, it gets the matrix too,
        // so the two stay in step.
        if (lgObject* pObject = FindWorldObject(uID))
        {
            pObject->SetMatrix(rMatrix);
        }
    }
}

bool cEngineGraph::GetObjectMatrix(uint32_t uID, lgMatrix& rOut) const
{
    const sGraphObject* p = Find(uID);
    if (p == nullptr)
    {
        // The output is left as it was, so the caller has to test the result, as
        // GetObjectAtomicMatrix does.
        return false;
    }
    rOut = p->m_mMatrix;
    return true;
}

void cEngineGraph::SetObjectVisible(uint32_t uID, bool bVisible)
{
    sGraphObject* p = Find(uID);
    LC_ASSERT_AS(p != nullptr, "pObject");
    if (p != nullptr)
    {
        p->m_bVisible = bVisible;
        lgObject* pObject = FindWorldObject(uID);
        if (pObject != nullptr && GetDevice() != nullptr)
        {
            GetDevice()->SetObjectVisible(pObject, bVisible);
        }
    }
}

void cEngineGraph::SetObjectRenderFlag(uint32_t uID, uint32_t uFlag, bool bOn)
{
    if (lgObject* pObject = FindWorldObject(uID))
    {
        pObject->SetRenderFlag(uFlag, bOn);
    }
}

bool cEngineGraph::HasObjectRenderFlag(uint32_t uID, uint32_t uFlag) const
{
    const lgObject* pObject = FindWorldObject(uID);
    return pObject != nullptr && pObject->HasRenderFlag(uFlag);
}

bool cEngineGraph::IsObjectVisible(uint32_t uID) const
{
    const sGraphObject* p = Find(uID);
    return p != nullptr && p->m_bVisible;
}

void cEngineGraph::DestroyObject(uint32_t uID)
{
    sGraphObject* p = Find(uID);
    if (p != nullptr)
    {
        // Only the record is retired: its slot can be filled again by CreateObject, and a world
        // object under this id is not released. DestroyWorldObject does both.
        p->m_uID = 0;
    }
}

uint32_t cEngineGraph::GetObjectFlags(uint32_t uID) const
{
    const lgObject* pObject = FindWorldObject(uID);
    if (pObject == nullptr)
    {
        return 0;
    }
    // Bit 2 says that AnimateObject has work under bAtomics, bit 3 under bMaterials. An object
    // with both returns 4 + 8 = 12.
    uint32_t uFlags = 0;
    // Particle systems run with the atomics' animations.
    if ((pObject->GetMainObject() != nullptr && pObject->GetMainObject()->HasAtomicAnimation()) ||
        pObject->HasState(lgObject::k_STATE_PARTICLES))
    {
        uFlags |= 1u << 2;
    }
    if (pObject->HasState(lgObject::k_STATE_MATERIAL_ANIM))
    {
        uFlags |= 1u << 3;
    }
    return uFlags;
}

void cEngineGraph::AnimateObject(uint32_t uID, bool bAtomics, bool bMaterials)
{
    lgObject* pObject = FindWorldObject(uID);
    if (pObject == nullptr)
    {
        return;
    }
    // Stepping by the last frame's duration keeps the animation speed independent of the frame
    // rate. The step is 0 until two frames have been timed.
    const float fStep = static_cast<float>(GetLastFrameDuration());
    if (bAtomics)
    {
        pObject->AnimateAtomics(fStep);
        if (pObject->HasState(lgObject::k_STATE_PARTICLES))
        {
            pObject->UpdateParticles(fStep);
        }
    }
    if (bMaterials)
    {
        pObject->AnimateMaterials(fStep);
    }
}

// Named parts are the nodes of the object's definition: a track part's exit, a breakable's piece
// places. A missing name is no fault here: the callers trace it themselves.
int32_t cEngineGraph::GetObjectAtomicIndex(uint32_t uID, const char* pName) const
{
    const lgObject* pObject = FindWorldObject(uID);
    const lgObjectMain* pMain = pObject != nullptr ? pObject->GetMainObject() : nullptr;
    if (pMain == nullptr || pName == nullptr)
    {
        return -1;
    }
    const lcStringAlloc sName(pName);
    // Node 0 is left out of the search, so a result above 0 is a match and -1 a miss.
    // GetObjectAtomicMatrix accepts the same range.
    for (uint32_t i = 1; i < pMain->GetNodeCount(); ++i)
    {
        if (pMain->GetNode(i)->GetName().EqualsNoCase(sName))
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// The part's world matrix: where it is now, with the object wherever it was moved.
void cEngineGraph::GetObjectAtomicMatrix(uint32_t uID, int32_t iIndex, lgMatrix& rOut) const
{
    // Identity is what the caller gets for a missing object or definition and for an index out of
    // range, including the -1 of GetObjectAtomicIndex.
    rOut.SetIdentity();
    const lgObject* pObject = FindWorldObject(uID);
    const lgObjectMain* pMain = pObject != nullptr ? pObject->GetMainObject() : nullptr;
    if (pMain != nullptr && iIndex > 0 && static_cast<uint32_t>(iIndex) < pMain->GetNodeCount())
    {
        pMain->GetNodeMatrix(rOut, static_cast<uint32_t>(iIndex));
        lgMatrix mObject;
        if (!GetObjectMatrix(uID, mObject))
        {
            pObject->GetMatrix(mObject);
        }
        // The part's matrix within the object stands on the left and the object's own on the
        // right; swapped, the product would be a different matrix.
        rOut = rOut * mObject;
    }
}

// ---- World objects.

lgDevice* cEngineGraph::GetDevice() const
{
    // A device given to Init goes before that of the engines, so the graph can also draw without
    // engines.
    if (m_pDevice != nullptr)
    {
        return m_pDevice;
    }
    return m_pEngines != nullptr ? m_pEngines->GetDevice() : nullptr;
}

void cEngineGraph::SetScreenEffect(float fRate)
{
    if (lgDevice* pDevice = GetDevice())
    {
        pDevice->SetTimeWarp(fRate);
    }
}

void cEngineGraph::DeleteResourceCache()
{
    // The device is unhooked only while it still uses this cache; another one set on it stays.
    // This has to happen before the delete, or the device would keep a pointer to a dead cache.
    if (m_pResourceCache != nullptr && GetDevice() != nullptr &&
        GetDevice()->GetResourceCache() == m_pResourceCache)
    {
        GetDevice()->UnloadLightmaps(); // its texture belongs to the cache
        GetDevice()->SetResourceCache(nullptr);
    }
    LC_DELETE(m_pResourceCache);
}

lgResourceCache* cEngineGraph::GetResourceCache()
{
    if (m_pResourceCache == nullptr)
    {
        m_pResourceCache = LC_NEW(lgResourceCache)(GetDevice());
        // The device loads its lightmaps and rockets through the same cache.
        if (GetDevice() != nullptr)
        {
            GetDevice()->SetResourceCache(m_pResourceCache);
        }
    }
    return m_pResourceCache;
}

lgObject* cEngineGraph::CreateNamedWorldObject(uint32_t uID, const char* pFile, const char* pObject,
                                               bool bVisible)
{
    // The id should be free: a former object in the slot is replaced and not handed back to the
    // cache. If loading fails, the slot keeps what it had.
    m_apWorldObjects.EnsureIndex(uID);
    lgObject* pInstance =
        GetResourceCache()->GetObject(lcStringAlloc(pFile), lcStringAlloc(pObject));
    if (pInstance == nullptr)
    {
        // The cache has reported the missing or refused file (or object) once; one damaged file
        // gives one report, so the id goes to the trace.
        LC_TRACE("not found %s:%s with ID %d (%d)", pFile, pObject, static_cast<int32_t>(uID),
                 bVisible ? 1 : 0);
        return nullptr;
    }
    m_apWorldObjects[uID] = pInstance;
    pInstance->SetUserId(static_cast<int32_t>(uID));
    CreateObject(uID, bVisible);
    if (GetDevice() != nullptr)
    {
        GetDevice()->SetObjectVisible(pInstance, bVisible);
    }
    pInstance->SetShown(bVisible);
    return pInstance;
}

void cEngineGraph::FileWorldObject(uint32_t uID, lgObject* pObject)
{
    // There is no null check here, so the caller must have one, as CreateWorldObject does.
    m_apWorldObjects.EnsureIndex(uID);
    m_apWorldObjects[uID] = pObject;
    pObject->SetUserId(static_cast<int32_t>(uID));
    CreateObject(uID, true);
    if (GetDevice() != nullptr)
    {
        GetDevice()->SetObjectVisible(pObject, true);
    }
    pObject->SetShown(true);
}

lgObject* cEngineGraph::CreateWorldObject(uint32_t uID, const char* pFile)
{
    m_apWorldObjects.EnsureIndex(uID);
    const lcStringAlloc sFile(pFile);
    // The extension is what follows the last dot, in upper or lower case: "tree.old.LDO" passes,
    // while a name without a dot ends in the error below.
    const char* pDot = std::strrchr(pFile, '.');
    lgObject* pObject = nullptr;
    if (pDot != nullptr && lcStringAlloc(pDot + 1).EqualsNoCase(lcStringAlloc("ldo")))
    {
        pObject = GetResourceCache()->GetObject(sFile, lcStringAlloc(""));
        // A model file that is missing or refused is data, not a fault of the program: the
        // cache's report is the one report, never a box.
        if (pObject == nullptr)
        {
            LC_TRACE("not found %s:%s with ID %d (%d)", pFile, "", static_cast<int32_t>(uID), 1);
        }
    }
    else
    {
        // Only model files make world objects on this device.
        LC_ERROR("not found %s:%s with ID %d (%d)", pFile, "", static_cast<int32_t>(uID), 1);
    }
    if (pObject == nullptr)
    {
        return nullptr;
    }
    // A device of another kind (a test's) makes objects of its own, which have no billboard.
    if (ldxObject* pDxObject = dynamic_cast<ldxObject*>(pObject))
    {
        pDxObject->SetBillboard();
    }
    FileWorldObject(uID, pObject);
    return pObject;
}

lgObject* cEngineGraph::FindWorldObject(uint32_t uID) const
{
    return uID < m_apWorldObjects.GetSize() ? m_apWorldObjects[uID] : nullptr;
}

lgObject* cEngineGraph::GetWorldObject(uint32_t uID) const
{
    lgObject* pObject = uID < m_apWorldObjects.GetSize() ? m_apWorldObjects[uID] : nullptr;
    // This getter is for callers that count on the object being there; FindWorldObject answers the
    // same question without the assert. Null can still come back from both.
    LC_ASSERT_AS(pObject != nullptr, "pObject");
    return pObject;
}

void cEngineGraph::DestroyWorldObject(uint32_t uID)
{
    lgObject* pObject = uID < m_apWorldObjects.GetSize() ? m_apWorldObjects[uID] : nullptr;
    LC_ASSERT_AS(pObject != nullptr, "m_apWorldObjects[_ObjectID.ID] != NULL");
    if (pObject != nullptr)
    {
        // The slot is cleared before the object is handed back, so no lookup by id finds it
        // meanwhile. It is not deleted here: the cache takes it back.
        m_apWorldObjects[uID] = nullptr;
        GetResourceCache()->ReleaseObject(pObject);
        DestroyObject(uID);
    }
}

bool cEngineGraph::AreCasterShadowsOn() const
{
    const cDataBank* pBank = m_pEngines != nullptr ? m_pEngines->GetDataBank() : nullptr;
    // The bank is read at each call, so a changed setting counts from the next UpdateShadowCasting
    // on.
    return pBank != nullptr && !pBank->m_sWorldSettings.m_bNoShadow &&
           pBank->m_sShadowSettings.m_iShadowStyle != 0 && m_pShadowManager->IsInit();
}

void cEngineGraph::UpdateShadowCasting()
{
    if (m_pShadowManager->IsInit())
    {
        // The manager is called with shadows switched off as well, and learns of it through the
        // second argument.
        m_pShadowManager->UpdateCasting(m_uViewCount, AreCasterShadowsOn());
    }
}

void cEngineGraph::UpdateObjectShadows(uint32_t uID, const P3d& rObjectPosition,
                                       const P3d& rLightPosition, const P3d& rLightDirection,
                                       const sLightSettings& rLight)
{
    // This return has to stay ahead of BeginScene. Past that point all paths must run down to
    // EndScene, even when the object has no shadow.
    if (m_pShadowManager->GetSettings().m_iShadowStyle == 0)
    {
        return;
    }
    lgDevice* pDevice = GetDevice();
    if (pDevice != nullptr)
    {
        pDevice->BeginScene();
    }
    if (cShadow* pShadow = m_pShadowManager->FindCasterShadow(uID))
    {
        pShadow->SetLight(rLightPosition, rLightDirection, rLight);
        pShadow->SetCasterObject(uID < m_apWorldObjects.GetSize() ? m_apWorldObjects[uID]
                                                                  : nullptr);
        // An infinite or NaN coordinate trips this assert before the position is passed to the
        // shadow.
        LC_ASSERT_AS(std::isfinite(rObjectPosition.x) && std::isfinite(rObjectPosition.y) &&
                         std::isfinite(rObjectPosition.z),
                     "_finite(fObjectInstantPosition.x) && _finite(fObjectInstantPosition.y) && "
                     "_finite(fObjectInstantPosition.z)");
        pShadow->SetCasterPosition(rObjectPosition);
    }
    if (pDevice != nullptr)
    {
        pDevice->EndScene();
    }
}
