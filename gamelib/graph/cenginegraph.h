#pragma once
#include <cstdint>

#include "lcarray.h"       // lcArray, held by value
#include "lcstring.h"      // the console lines, held by value
#include "lcstringfixed.h" // the debug texts, held by value
#include "lgdevice.h"      // sScreenRect, held by value
#include "lgfps.h"         // the frame counter, held by value
#include "lgmatrix.h"      // lgMatrix, held by value

class cCollisionForGraph;
class cEngines;
class cShadowManager;
struct P3d;
struct sLightSettings;
class lgHud;
class lgObject;
class lgResourceCache;

// The graph engine: the screen layout of one to four local views, the world's graph objects by
// engine object id, the HUD table and its per-view, per-layer draw lists, the on-screen console,
// the queued debug texts and the frame counter. Each frame is drawn by Render, or by RenderView
// and RenderOverlays called one by one. Owned by the engines facade; g_pGraphEngine while it
// exists. Main thread only.
class cEngineGraph
{
public:
    static constexpr uint32_t k_MAX_VIEWS = 4;
    static constexpr uint32_t k_MAX_LOCAL_VIEWS = 4;
    static constexpr uint32_t k_MAIN_CAMERA_VIEW = 4; // the full-screen view of menus and overlays
    static constexpr uint32_t k_CONSOLE_LINES = 16;   // the ring; at most 15 are shown
    typedef double (*tClock)(void* pContext);        // engine seconds

    cEngineGraph();
    virtual ~cEngineGraph(); // "close before destroy"
    // pDevice (borrowed) draws and loads the models of the world objects; null: the facade's.
    void Init(cEngines* pEngines, lgDevice* pDevice = nullptr);
    // Releases the world objects left and deletes the resource cache; the console keeps its
    // lines.
    void Close();
    bool IsInit() const { return m_bInit; }

    // ---- Views. The screen rectangle is the render window's client area.
    void SetScreenRect(const sScreenRect& rScreen) { m_sScreen = rScreen; }
    const sScreenRect& GetScreenRect() const { return m_sScreen; }
    // Lays out 1..4 views over the screen (0 counts as 1) and hands them to the device; another
    // count is reported ("unmanaged number of render views") and keeps the screen-sized copies.
    void SetRenderViews(uint32_t uCount);
    uint32_t GetRenderViewCount() const { return m_uViewCount; }
    const sScreenRect& GetViewRect(uint32_t uView) const { return m_asViews[uView % k_MAX_VIEWS]; }
    // Set: two views are stacked (upper, lower); clear: side by side, view 0 on the right.
    void SetSplitHorizontal(bool bHorizontal) { m_bSplitHorizontal = bHorizontal; }
    bool IsSplitHorizontal() const { return m_bSplitHorizontal; }
    // The view's camera was given to the device this frame: RenderView draws it once.
    void SetViewCameraPlaced(uint32_t uView);
    bool IsViewCameraPlaced(uint32_t uView) const;

    // ---- Frames.
    void Render(); // CheckDevice, begin and clear, every view, the overlays, present
    void RenderView(uint32_t uView);
    void RenderOverlays();
    // The clock of the overlay pass (both its clocks); null: the facade's engine and game times.
    void SetClock(tClock pfnClock, void* pContext);
    void RequestScreenshot() { m_uScreenshotRequest = 1; }
    bool IsScreenshotRequested() const { return m_uScreenshotRequest != 0; }
    void ShowFps(bool bShow) { m_bShowFps = bShow; }
    bool IsFpsShown() const { return m_bShowFps; }
    const lgFps& GetFps() const { return m_tFps; }
    const char* GetCaption() const { return m_sCaption.GetText(); }

    // The start of a rendered frame at engine time dNow (seconds): the last frame duration
    // becomes the time since the previous start (0 for the first frame). The overlay pass runs it.
    void StartFrame(double dNow);
    double GetTime() const { return m_dTime; }
    double GetLastFrameDuration() const { return m_dLastFrameDuration; }

    // ---- HUD elements, owned by the table from SetHUD to DestroyHUD.
    void SetHUD(uint32_t uHUDID, lgHud* pHUD); // a previous element of that id is deleted
    lgHud* GetHUD(uint32_t uHUDID) const;      // null when none
    // Queues the HUD in a view (0..3, or 4 the main view) on its own layer for the next overlay
    // pass; a HUD already queued there is reported ("A HUD was asked to be drawn twice").
    void DrawHUD(uint32_t uHUDID, uint32_t uCameraIndex);
    void DestroyHUD(uint32_t uHUDID); // out of its draw list, deleted, entry cleared
    void ClearHUDLists();             // the front ends start each frame with empty lists
    uint32_t GetQueuedHUDCount(uint32_t uCameraIndex) const; // all layers

    // ---- The texts of the overlay pass, as the tests that read the screen see them.
    struct sDrawnText
    {
        int32_t m_iLeft, m_iTop, m_iRight, m_iBottom; // screen pixels, right and bottom excluded
        uint32_t m_uHUDID;
    };
    // On: each overlay pass lists the HUD texts it drew, the list of the last pass kept.
    void RecordDrawnTexts(bool bOn);
    const lcArray<sDrawnText>& GetDrawnTexts() const { return m_asDrawnTexts; }
    // On: the overlay pass draws no HUD text, showing what lies behind the texts (their outlines
    // included).
    void HideTexts(bool bHide) { m_bHideTexts = bHide; }

    // ---- Console and debug texts.
    // A line appended to the console ring: at most 15 shown, one fewer every 3 seconds.
    void AddConsoleLine(const lcStringAlloc& rText);
    uint32_t GetConsoleShown() const { return m_uConsoleShown; }
    const lcStringAlloc& GetConsoleLine(uint32_t uShown) const; // 0: the oldest shown
    // Drawn at the next overlay pass only; a negative x or y counts from the screen's right or
    // bottom edge. Where no frame is drawn (a headless game) the queue would grow with every
    // step: it keeps the first k_MAX_DEBUG_TEXTS texts until the next pass.
    static constexpr uint32_t k_MAX_DEBUG_TEXTS = 256;
    void AddDebugText(const char* pText, int32_t iX, int32_t iY);
    uint32_t GetDebugTextCount() const { return m_asDebugTexts.GetSize(); }

    // ---- World objects: graph objects of the world by engine object id, instances of the
    // resource cache. The named object of a model file (empty name: the file's first object), or
    // null after a report ("not found %s:%s with ID %d (%d)").
    lgObject* CreateNamedWorldObject(uint32_t uID, const char* pFile, const char* pObject,
                                     bool bVisible);
    // An ".ldo" file's first object as a camera-facing billboard, shown; null after a report.
    lgObject* CreateWorldObject(uint32_t uID, const char* pFile);
    // Files an instance made elsewhere (owned by the cache from now on) and shows it.
    void FileWorldObject(uint32_t uID, lgObject* pObject);
    lgObject* GetWorldObject(uint32_t uID) const; // asserts "pObject"
    lgObject* FindWorldObject(uint32_t uID) const; // null without a report
    void DestroyWorldObject(uint32_t uID);        // back to the resource cache
    // At the world's close, once the cache has freed every object: the table forgets them all.
    void EmptyWorldObjects() { m_apWorldObjects.RemoveAll(); }
    uint32_t GetWorldObjectTableSize() const { return m_apWorldObjects.GetSize(); }
    // Made on first use, on the device of Init or else the facade's (null: loads nothing).
    lgResourceCache* GetResourceCache();
    lgDevice* GetDevice() const;
    // The time warp's screen effect, 0 (none) to 1 (full), on devices that draw it.
    void SetScreenEffect(float fRate);
    cShadowManager* GetShadowManager() const { return m_pShadowManager; }
    cCollisionForGraph* GetCollisionServices() const { return m_pCollisionServices; }
    // The world object's animations advance by the last frame's duration: its atomics', its
    // materials', or both.
    void AnimateObject(uint32_t uID, bool bAtomics, bool bMaterials);
    // Caster shadows are made and aimed only when the shadow option is on and the level does
    // not switch them off.
    bool AreCasterShadowsOn() const;
    // Before each collision pass: which shadows are in view and need new receivers.
    void UpdateShadowCasting();
    // The caster's shadow of that world object rendered from the light (nothing while the
    // shadow style is 0 or the object casts none).
    void UpdateObjectShadows(uint32_t uID, const P3d& rObjectPosition, const P3d& rLightPosition,
                             const P3d& rLightDirection, const sLightSettings& rLight);

    // Files a graph object under an engine object id (the collision engine's creators do).
    void CreateObject(uint32_t uID, bool bVisible);
    void SetObjectMatrix(uint32_t uID, const lgMatrix& rMatrix);
    bool GetObjectMatrix(uint32_t uID, lgMatrix& rOut) const; // false without a graph object
    void SetObjectVisible(uint32_t uID, bool bVisible);
    bool IsObjectVisible(uint32_t uID) const;
    // A render flag of the id's graph object (lgObject::k_RENDER_WARP_LOOK: it keeps its look
    // under the time warp); nothing, or false, when the id has no graph object.
    void SetObjectRenderFlag(uint32_t uID, uint32_t uFlag, bool bOn);
    bool HasObjectRenderFlag(uint32_t uID, uint32_t uFlag) const;
    void DestroyObject(uint32_t uID);
    // Bit 2: the object is animated; bit 3: one of its materials carries the material flag.
    uint32_t GetObjectFlags(uint32_t uID) const;
    // Index of a named part of an object (-1 when absent) and that part's world matrix.
    int32_t GetObjectAtomicIndex(uint32_t uID, const char* pName) const;
    void GetObjectAtomicMatrix(uint32_t uID, int32_t iIndex, lgMatrix& rOut) const;

private:
    struct sGraphObject
    {
        uint32_t m_uID; // 0: free
        lgMatrix m_mMatrix;
        bool m_bVisible;
    };
    struct sDebugText
    {
        int32_t m_iX;
        int32_t m_iY;
        lcStringFixed<126> m_sText;
    };
    typedef lcArray<lcArray<lgHud*>> tDrawLists; // by layer

    sGraphObject* Find(uint32_t uID);
    const sGraphObject* Find(uint32_t uID) const;
    double Now() const;
    double GameNow() const; // the game clock: stands still while paused
    void DrawHUDLayer(uint32_t uCameraIndex, uint32_t uLayer);
    void DrawDebugTexts();
    void UpdateConsole(double dNow);
    void FreeDrawLists();
    void DeleteResourceCache();

    bool m_bInit = false;
    cEngines* m_pEngines = nullptr; // borrowed
    lgFps m_tFps;
    bool m_bShowFps = false;
    lcStringAlloc m_asConsole[k_CONSOLE_LINES];
    uint32_t m_uConsoleShown = 0; // 0..15
    uint32_t m_uConsoleWrite = 0; // 0..15
    double m_dConsoleTime = 0.0;  // engine time of the last expiry
    lcArray<sDebugText> m_asDebugTexts;
    lcArray<sDrawnText> m_asDrawnTexts;
    bool m_bRecordTexts = false;
    bool m_bHideTexts = false;
    sScreenRect m_sScreen = {0, 0, 0, 0};
    sScreenRect m_asViews[k_MAX_LOCAL_VIEWS] = {};
    uint32_t m_uViewCount = 1;
    uint8_t m_abCameraPlaced[k_MAX_LOCAL_VIEWS] = {};
    bool m_bSplitHorizontal = false;
    lcArray<lgHud*> m_apHUDs;                   // owned, by HUD id
    tDrawLists m_aaDrawLists[k_MAX_LOCAL_VIEWS + 1]; // by camera index, then layer
    lcArray<lgObject*> m_apWorldObjects;        // by engine object id; the cache owns them
    uint32_t m_uScreenshotRequest = 0;
    lcStringAlloc m_sScreenshotName;
    lcStringAlloc m_sCaption;
    tClock m_pfnClock = nullptr;
    void* m_pClockContext = nullptr;
    double m_dTime = 0.0; // engine time of the current frame, seconds
    double m_dLastFrameDuration = 0.0;
    bool m_bFrameStarted = false;
    lcArray<sGraphObject> m_asObjects;           // by engine object id
    lgResourceCache* m_pResourceCache = nullptr; // owned
    cShadowManager* m_pShadowManager = nullptr;  // owned
    cCollisionForGraph* m_pCollisionServices = nullptr; // owned
    lgDevice* m_pDevice = nullptr;               // borrowed
};

extern cEngineGraph* g_pGraphEngine;
