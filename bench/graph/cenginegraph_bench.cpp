// A full sample level (FrBistroDayRace) drawn at 1280 x 720 through the graph engine on Mesa's
// llvmpipe. The game runs in this process (its restart loop with a frame hook) on sample data
// built into a temporary folder; once the level is loaded, the hook times frames of the level
// seen from above its middle: the whole frame as a playing frame draws it (every caster shadow
// placed again; a caster that did not turn keeps its silhouette), then each part alone (the
// view's scene with its reflections and late alpha, also with the level's floor made a mirror;
// the caster shadows' decals with their kept silhouettes, and with every silhouette and blur
// drawn again as when every caster turns; the overlay pass with the HUDs) and an empty frame;
// each presents, so llvmpipe finishes its work inside the timed frame, and a part costs its
// time less the empty frame's.
// BM_RaceFrames times the game's own frames instead: the same level raced from the player's car
// (Up held, Left tapped now and then, the car put back when it stops making way), every frame
// of the game's loop from the countdown's go over a number of race seconds.
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cenginegraph.h"
#include "cengines.h"
#include "cclientsim.h"
#include "cdatabank.h"
#include "cgamelib.h"
#include "cshadow.h"
#include "cshadowmanager.h"
#include "clooper.h"
#include "ldxbatch.h"
#include "ldxdevice.h"
#include "ldxobject.h"
#include "ldxreflectionmanager.h"
#include "ldxscenemanager.h"
#include "lgobject.h"
#include "lgobjectmain.h"
#include "lgreflector.h"
#include "velkorgamepc.h"
#include "win32_sdl.h"
#include "windows.h"

namespace
{
// Frames are timed whole: presentation is not held to the display's refresh rate.
const int k_iUnpaced = setenv("QUORVEL_PRESENT_UNPACED", "1", 1);

enum E_PART
{
    E_PART_FRAME,          // Render: every part
    E_PART_SCENE,          // the view: scene, reflections, late alpha
    E_PART_SHADOWS,        // the caster shadows: decals in the view, kept silhouettes
    E_PART_SHADOWS_REMADE, // the same, every silhouette and blur drawn again
    E_PART_MIRROR,         // the view's scene with the floor made a mirror: its reflection pass
    E_PART_OVERLAYS,       // time warp, sprites, HUD layers, texts
    E_PART_PRESENT,        // an empty frame: the floor under every part
};

struct sBenchRun
{
    benchmark::State* m_pState = nullptr;
    E_PART m_ePart = E_PART_FRAME;
    uint32_t m_uLoadedFrames = 0;
    bool m_bTimed = false;
};

// A run folder with the sample data and a user "Options.ini" asking for 1280 x 720.
bool PrepareFolder()
{
    static bool s_bReady = false;
    if (s_bReady)
        return true;
    std::filesystem::path sDir = std::filesystem::temp_directory_path() / "quorvel_graph_bench";
    std::filesystem::create_directories(sDir);
    std::filesystem::current_path(sDir);
    // QUORVEL_GRAPH_BENCH_BUILDER names another data builder (an older one, say), so that the
    // same program times the level as that builder makes it.
    const char* pBuilder = std::getenv("QUORVEL_GRAPH_BENCH_BUILDER");
    const std::string sBuild = std::string(pBuilder != nullptr ? pBuilder : QUORVEL_SAMPLEDATA) +
                               " . > sampledata.txt 2>&1";
    if (std::system(sBuild.c_str()) != 0)
        return false;
    const std::filesystem::path sSettings = sDir / "user/Nimbrost/Quorvel/Save/Settings";
    std::filesystem::create_directories(sSettings);
    std::ifstream tDefault("Data/Default/Settings/Options.ini");
    std::stringstream sText;
    sText << tDefault.rdbuf();
    std::string sOptions = sText.str();
    const size_t uWidth = sOptions.find("WindowWidth=1024");
    const size_t uHeight = sOptions.find("WindowHeight=768");
    if (uWidth == std::string::npos || uHeight == std::string::npos)
        return false;
    sOptions.replace(uWidth, 16, "WindowWidth=1280");
    sOptions.replace(sOptions.find("WindowHeight=768"), 16, "WindowHeight=720");
    std::ofstream(sSettings / "Options.ini") << sOptions;
    setenv("XDG_DATA_HOME", (sDir / "user").c_str(), 1);
    setenv("QUORVEL_MSGBOX", "ok", 1);
    s_bReady = true;
    return true;
}

// Above and behind the middle of the level's objects (the skybox left out), looking at it.
lgMatrix LevelCamera(ldxDevice& rDevice)
{
    const lcArray<lgObject*>& rVisible = rDevice.GetSceneManager()->GetVisibleList();
    P3d vSum(0, 0, 0);
    float fCount = 0.0f, fReach = 10.0f;
    for (uint32_t i = 0; i < rVisible.GetSize(); ++i)
    {
        P3d vCentre;
        float fRadius = 0.0f;
        rVisible[i]->GetBoundingSphere(vCentre, fRadius);
        if (fRadius < 500.0f)
        {
            vSum = vSum + vCentre;
            fCount += 1.0f;
            fReach = std::fmax(fReach, fRadius);
        }
    }
    const P3d vMiddle = fCount > 0.0f ? vSum * (1.0f / fCount) : P3d(0, 0, 0);
    const P3d vEye = vMiddle + P3d(0.0f, 2.0f * fReach, -3.0f * fReach);
    lgMatrix m;
    m.SetFromDirection(vMiddle - vEye, vEye);
    return m;
}

// What a frame does for each caster: the shadow placed where its caster is (the receivers stay);
// the caster's silhouette is kept, or, with bRemake, drawn from the light and blurred again.
void PlaceShadows(cShadowManager& rShadows, bool bRemake)
{
    for (uint32_t i = 0; i < rShadows.GetCasterShadowCount(); ++i)
    {
        cShadow* p = rShadows.GetCasterShadow(i);
        // A caster that no light has reached yet is not placed by the game either.
        const P3d& d = p->GetCasterDirection();
        if (d.x != 0.0f || d.y != 0.0f || d.z != 0.0f)
        {
            if (bRemake)
                p->ForgetSilhouette();
            p->SetCasterPosition(p->GetLastCasterPosition());
        }
    }
}

// Silhouettes drawn by every caster shadow since it was made.
uint32_t CountSilhouettes(const cShadowManager& rShadows)
{
    uint32_t uCount = 0;
    for (uint32_t i = 0; i < rShadows.GetCasterShadowCount(); ++i)
        uCount += rShadows.GetCasterShadow(i)->GetSilhouetteCount();
    return uCount;
}

// The level has no mirror: its floor, the widest object below the sky, is made one, so that
// its reflection pass (the scene drawn again mirrored) can be timed.
void MirrorTheFloor(ldxDevice& rDevice)
{
    const lcArray<lgObject*>& rVisible = rDevice.GetSceneManager()->GetVisibleList();
    lgObject* pFloor = nullptr;
    float fWidest = 0.0f;
    for (uint32_t i = 0; i < rVisible.GetSize(); ++i)
    {
        P3d vCentre;
        float fRadius = 0.0f;
        rVisible[i]->GetBoundingSphere(vCentre, fRadius);
        if (fRadius < 500.0f && fRadius > fWidest)
        {
            fWidest = fRadius;
            pFloor = rVisible[i];
        }
    }
    lgReflector sMirror;
    sMirror.m_vNormal = P3d(0.0f, 1.0f, 0.0f);
    if (pFloor != nullptr)
        pFloor->SetReflector(sMirror);
}

// QUORVEL_GRAPH_BENCH_LIST prints each visible object (its model, radius, batches, cells and
// triangles) and each caster shadow's decal vertices; QUORVEL_GRAPH_BENCH_HIDE (words split by
// commas) leaves out the objects whose model names hold one of them, so that what each costs can
// be timed.
void ListOrHide(ldxDevice& rDevice, const cShadowManager& rShadows)
{
    const char* pHide = std::getenv("QUORVEL_GRAPH_BENCH_HIDE");
    const bool bList = std::getenv("QUORVEL_GRAPH_BENCH_LIST") != nullptr;
    std::vector<std::string> asHide;
    for (std::stringstream sWords(pHide != nullptr ? pHide : ""); sWords.good();)
    {
        std::string sWord;
        std::getline(sWords, sWord, ',');
        if (!sWord.empty())
            asHide.push_back(sWord);
    }
    std::vector<lgObject*> apHidden;
    const lcArray<lgObject*>& rVisible = rDevice.GetSceneManager()->GetVisibleList();
    for (uint32_t i = 0; i < rVisible.GetSize(); ++i)
    {
        const ldxObject* pObject = static_cast<const ldxObject*>(rVisible[i]);
        const std::string sName = pObject->GetMainObject()->GetFileName().GetText();
        if (bList)
        {
            P3d vCentre;
            float fRadius = 0.0f;
            pObject->GetBoundingSphere(vCentre, fRadius);
            uint32_t uCells = 0, uTriangles = 0;
            for (uint32_t b = 0; b < pObject->GetBatchCount(); ++b)
            {
                uCells += pObject->GetBatch(b)->GetCells().GetSize();
                uTriangles += pObject->GetBatch(b)->GetTriangleCount();
            }
            std::printf("object %s radius %.1f batches %u cells %u triangles %u\n", sName.c_str(),
                        fRadius, pObject->GetBatchCount(), uCells, uTriangles);
        }
        for (const std::string& sWord : asHide)
            if (sName.find(sWord) != std::string::npos)
                apHidden.push_back(rVisible[i]);
    }
    for (lgObject* p : apHidden)
        rDevice.GetSceneManager()->SetObjectVisible(p, false);
    for (uint32_t i = 0; bList && i < rShadows.GetCasterShadowCount(); ++i)
        std::printf("shadow %u decal vertices %u\n", i,
                    rShadows.GetCasterShadow(i)->GetVertexCount());
}

// One frame of the part. Returns the mirrored passes its scene drew and counts its scene cells.
uint32_t DrawPart(E_PART ePart, cEngineGraph& rGraph, ldxDevice& rDevice, cShadowManager& rShadows,
                  const lgMatrix& mCamera, uint32_t& ruSceneCells)
{
    rDevice.SetViewMatrix(0, mCamera);
    rGraph.SetViewCameraPlaced(0);
    uint32_t uReflections = 0;
    switch (ePart)
    {
    case E_PART_FRAME:
        PlaceShadows(rShadows, false);
        rGraph.Render();
        break;
    case E_PART_SCENE:
    case E_PART_MIRROR:
        rDevice.CheckDevice();
        rDevice.BeginScene();
        rDevice.PrepareView(true);
        rDevice.SelectView(0);
        rDevice.RenderScene();
        uReflections = rDevice.GetSceneManager()->GetFrameCounts().m_uReflections;
        ruSceneCells = rDevice.GetSceneManager()->GetFrameCounts().m_uDrawn;
        rDevice.RenderLateAlpha();
        rDevice.EndScene();
        rDevice.Present();
        break;
    case E_PART_SHADOWS:
    case E_PART_SHADOWS_REMADE:
        rDevice.CheckDevice();
        rDevice.BeginScene();
        PlaceShadows(rShadows, ePart == E_PART_SHADOWS_REMADE);
        rDevice.SelectView(0);
        rShadows.Draw();
        rShadows.ClearDrawn();
        rDevice.EndScene();
        rDevice.Present();
        break;
    case E_PART_OVERLAYS:
        rDevice.CheckDevice();
        rDevice.BeginScene();
        rGraph.RenderOverlays();
        break;
    case E_PART_PRESENT:
        rDevice.CheckDevice();
        rDevice.BeginScene();
        rDevice.EndScene();
        rDevice.Present();
        break;
    }
    return uReflections;
}

void TimedFrames(cVelkorGamePC& rApp, sBenchRun& rRun)
{
    cEngines* pEngines = rApp.GetGameLib()->GetEngines();
    cEngineGraph* pGraph = pEngines->GetGraph();
    ldxDevice* pDevice = static_cast<ldxDevice*>(pEngines->GetDevice());
    cShadowManager* pShadows = pGraph->GetShadowManager();
    const lgMatrix mCamera = LevelCamera(*pDevice);
    ListOrHide(*pDevice, *pShadows);
    if (rRun.m_ePart == E_PART_MIRROR)
        MirrorTheFloor(*pDevice);
    // Untimed frames first: llvmpipe compiles the code of each new state combination at its
    // first draw (the mirror's stencil and clip plane among them), a cost paid once. At least
    // five, and on until two frames in a row take about as long: a frame that still compiles,
    // timed alone (a slow first frame ends the timing), would be taken for the part's cost.
    uint32_t uSceneCells = 0, uReflections = 0;
    double dLast = 0.0;
    for (int i = 0, iSteady = 0; i < 60 && (i < 5 || iSteady < 2); ++i)
    {
        const auto tStart = std::chrono::steady_clock::now();
        DrawPart(rRun.m_ePart, *pGraph, *pDevice, *pShadows, mCamera, uSceneCells);
        const double d =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
        iSteady = d < 1.25 * dLast && dLast < 1.25 * d ? iSteady + 1 : 0;
        dLast = d;
    }
    const uint32_t uSilhouettes = CountSilhouettes(*pShadows);
    uint32_t uFrames = 0;
    for (auto _ : *rRun.m_pState)
    {
        uReflections = DrawPart(rRun.m_ePart, *pGraph, *pDevice, *pShadows, mCamera, uSceneCells);
        ++uFrames;
    }
    rRun.m_pState->counters["silhouettes_per_frame"] =
        uFrames > 0 ? static_cast<double>(CountSilhouettes(*pShadows) - uSilhouettes) / uFrames
                    : 0.0;
    // QUORVEL_GRAPH_BENCH_SHOT names a picture of the whole frame as timed, so that two data sets
    // can be compared from the same camera (the display's window, through xwd).
    const char* pShot = std::getenv("QUORVEL_GRAPH_BENCH_SHOT");
    if (pShot != nullptr && rRun.m_ePart == E_PART_FRAME)
    {
        const std::string sShot =
            "xwd -root -display \"$DISPLAY\" | convert xwd:- '" + std::string(pShot) + "'";
        if (std::system(sShot.c_str()) != 0)
            rRun.m_pState->SkipWithError("the frame's picture was not saved");
    }
    rRun.m_pState->counters["visible_objects"] =
        static_cast<double>(pDevice->GetSceneManager()->GetVisibleList().GetSize());
    rRun.m_pState->counters["caster_shadows"] =
        static_cast<double>(pShadows->GetCasterShadowCount());
    uint32_t uLit = 0, uDrawn = 0;
    for (uint32_t i = 0; i < pShadows->GetCasterShadowCount(); ++i)
    {
        const P3d& d = pShadows->GetCasterShadow(i)->GetCasterDirection();
        uLit += d.x != 0.0f || d.y != 0.0f || d.z != 0.0f ? 1u : 0u;
        uDrawn += pShadows->GetCasterShadow(i)->GetVertexCount() > 0 ? 1u : 0u;
    }
    rRun.m_pState->counters["lit_casters"] = static_cast<double>(uLit);
    rRun.m_pState->counters["shadows_with_receivers"] = static_cast<double>(uDrawn);
    // The scene parts' last frame: its mirrored passes and the cells it drew (theirs included).
    rRun.m_pState->counters["reflection_passes"] = static_cast<double>(uReflections);
    rRun.m_pState->counters["scene_cells"] = static_cast<double>(uSceneCells);
}

void OnFrame(cVelkorGamePC& rApp, uint32_t uFrame, void* pContext)
{
    sBenchRun* pRun = static_cast<sBenchRun*>(pContext);
    cGameLib* pGameLib = rApp.GetGameLib();
    if (pRun->m_bTimed || pGameLib == nullptr || !pGameLib->IsMapLoaded())
    {
        // A level that never comes is not waited for.
        if (uFrame > 2000 && !pRun->m_bTimed)
        {
            pRun->m_pState->SkipWithError("the level did not load");
            pRun->m_bTimed = true;
            PostQuitMessage(0);
        }
        return;
    }
    // A few frames after the load, so that the level's objects are all made.
    if (++pRun->m_uLoadedFrames < 30)
        return;
    pRun->m_bTimed = true;
    TimedFrames(rApp, *pRun);
    PostQuitMessage(0);
}

void BM_LevelFrame(benchmark::State& rState, E_PART ePart)
{
    if (!PrepareFolder())
    {
        rState.SkipWithError("no sample data");
        return;
    }
    sBenchRun sRun;
    sRun.m_pState = &rState;
    sRun.m_ePart = ePart;
    sRunHooks sHooks;
    sHooks.m_pfnFrame = OnFrame;
    sHooks.m_pContext = &sRun;
    RunRestartLoop(reinterpret_cast<HINSTANCE__*>(0x400000), "-solo:FrBistroDayRace -launch",
                   &sHooks);
    if (!sRun.m_bTimed)
        rState.SkipWithError("the game ended before the level was drawn");
}
// A race in progress, frame after frame of the game's loop.
struct sRaceRun
{
    double m_dRaceSeconds = 20.0; // timed race seconds after the go
    double m_dGoTime = -1.0;      // game time of the first timed frame; -1 before the go
    std::chrono::steady_clock::time_point m_tStart;
    std::clock_t m_tCpuStart = 0;
    uint32_t m_uFrames = 0;
    uint32_t m_uFramesToGo = 0; // from the level's load to the go
    // Silhouettes drawn by the caster shadows before the go, then in the timed frames (shadows
    // that come and go with their casters may take some away).
    double m_dSilhouettes = 0.0;
    double m_dWallSeconds = 0.0;
    double m_dCpuSeconds = 0.0;
    double m_dTimedRace = 0.0;
    std::string m_sError;
    bool m_bDone = false;
};

SDL_Window* GameWindow(cVelkorGamePC& rApp)
{
    return Win32GetSdlWindow(rApp.GetMainWindow());
}

// The program reads keys only while its window has the focus, as a window manager gives it.
void FocusGameWindow(cVelkorGamePC& rApp)
{
    SDL_SysWMinfo sInfo;
    SDL_VERSION(&sInfo.version);
    if (!SDL_GetWindowWMInfo(GameWindow(rApp), &sInfo))
        return;
    const std::string sWindow = std::to_string(sInfo.info.x11.window);
    const std::string sFocus =
        "xdotool windowraise " + sWindow + " windowfocus --sync " + sWindow + " > /dev/null 2>&1";
    if (std::system(sFocus.c_str()) != 0)
        std::fprintf(stderr, "the game's window was not given the focus\n");
}

void PushKey(cVelkorGamePC& rApp, SDL_Scancode eCode, bool bDown)
{
    SDL_Event tEvent = {};
    tEvent.type = bDown ? SDL_KEYDOWN : SDL_KEYUP;
    tEvent.key.windowID = SDL_GetWindowID(GameWindow(rApp));
    tEvent.key.state = bDown ? SDL_PRESSED : SDL_RELEASED;
    tEvent.key.keysym.scancode = eCode;
    tEvent.key.keysym.sym = SDL_GetKeyFromScancode(eCode);
    SDL_PushEvent(&tEvent);
}

void OnRaceFrame(cVelkorGamePC& rApp, uint32_t uFrame, void* pContext)
{
    sRaceRun& r = *static_cast<sRaceRun*>(pContext);
    cGameLib* pGameLib = rApp.GetGameLib();
    if (r.m_bDone)
        return;
    if (uFrame > 20000 && r.m_dGoTime < 0.0)
    {
        r.m_sError = "the race did not start";
        r.m_bDone = true;
        PostQuitMessage(0);
        return;
    }
    if (pGameLib == nullptr || !pGameLib->IsMapLoaded() || !pGameLib->IsLooperInit())
        return;
    cLooper* pLooper = pGameLib->GetLooper();
    cClientSim* pClient = pLooper->GetClientSim();
    const double dNow = pGameLib->GetEngines()->GetTime();
    if (r.m_dGoTime < 0.0)
    {
        if (r.m_uFramesToGo++ == 0)
        {
            pGameLib->GetEngines()->GetDataBank()->m_sOptions.m_bAutoRespawn = true;
            FocusGameWindow(rApp);
        }
        if (pClient == nullptr || pLooper->GetGameStatus() != E_GAMESTATUS_INGAME ||
            !pClient->IsLiveGame() || pClient->GetCountDownStep() != 0)
            return;
        PushKey(rApp, SDL_SCANCODE_UP, true);
        r.m_dSilhouettes =
            CountSilhouettes(*pGameLib->GetEngines()->GetGraph()->GetShadowManager());
        r.m_dGoTime = dNow;
        r.m_tStart = std::chrono::steady_clock::now();
        r.m_tCpuStart = std::clock();
        return;
    }
    ++r.m_uFrames;
    // Left held for a fifth of a second every 14 race seconds: the car leaves the straight line
    // it would keep into a wall, and the server puts it back when it stops making way.
    const double dRace = dNow - r.m_dGoTime;
    const double dPhase = std::fmod(dRace, 14.0);
    PushKey(rApp, SDL_SCANCODE_LEFT, dRace > 1.0 && dPhase > 13.8);
    if (pLooper->GetGameStatus() != E_GAMESTATUS_INGAME)
    {
        r.m_sError = "the race stopped before its timed seconds";
        r.m_bDone = true;
        PostQuitMessage(0);
        return;
    }
    if (dRace < r.m_dRaceSeconds)
        return;
    r.m_dWallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - r.m_tStart).count();
    r.m_dCpuSeconds = static_cast<double>(std::clock() - r.m_tCpuStart) / CLOCKS_PER_SEC;
    r.m_dTimedRace = dRace;
    r.m_dSilhouettes = CountSilhouettes(*pGameLib->GetEngines()->GetGraph()->GetShadowManager()) -
                       r.m_dSilhouettes;
    r.m_bDone = true;
    // The timed stretch on the steady clock, which `perf record -k mono` stamps samples with.
    const auto tEnd = std::chrono::steady_clock::now();
    std::fprintf(stderr, "timed frames from %.6f to %.6f s on the steady clock\n",
                 std::chrono::duration<double>(r.m_tStart.time_since_epoch()).count(),
                 std::chrono::duration<double>(tEnd.time_since_epoch()).count());
    // QUORVEL_GRAPH_BENCH_SHOT names a picture of the last timed frame.
    if (const char* pShot = std::getenv("QUORVEL_GRAPH_BENCH_SHOT"))
    {
        const std::string sShot =
            "xwd -root -display \"$DISPLAY\" | convert xwd:- '" + std::string(pShot) + "'";
        if (std::system(sShot.c_str()) != 0)
            r.m_sError = "the frame's picture was not saved";
    }
    PostQuitMessage(0);
}

// The game's own frames over QUORVEL_GRAPH_BENCH_RACE_SECONDS (default 20) race seconds from
// the go: the time is the wall time per frame (the whole loop: input, simulation steps, drawing,
// presentation).
void BM_RaceFrames(benchmark::State& rState)
{
    if (!PrepareFolder())
    {
        rState.SkipWithError("no sample data");
        return;
    }
    sRaceRun sRun;
    if (const char* p = std::getenv("QUORVEL_GRAPH_BENCH_RACE_SECONDS"))
        sRun.m_dRaceSeconds = std::atof(p) > 0.0 ? std::atof(p) : sRun.m_dRaceSeconds;
    sRunHooks sHooks;
    sHooks.m_pfnFrame = OnRaceFrame;
    sHooks.m_pContext = &sRun;
    RunRestartLoop(reinterpret_cast<HINSTANCE__*>(0x400000), "-solo:FrBistroDayRace -launch",
                   &sHooks);
    if (!sRun.m_sError.empty() || sRun.m_uFrames == 0 || sRun.m_dWallSeconds <= 0.0)
    {
        rState.SkipWithError(sRun.m_sError.empty() ? "no frame was timed" : sRun.m_sError.c_str());
        return;
    }
    const double dFrames = static_cast<double>(sRun.m_uFrames);
    for (auto _ : rState)
        rState.SetIterationTime(sRun.m_dWallSeconds / dFrames);
    rState.counters["frames"] = dFrames;
    rState.counters["fps"] = dFrames / sRun.m_dWallSeconds;
    rState.counters["race_seconds"] = sRun.m_dTimedRace;
    rState.counters["wall_seconds"] = sRun.m_dWallSeconds;
    // The process's processor time a frame, llvmpipe's rasterising threads included.
    rState.counters["cpu_ms_per_frame"] = 1000.0 * sRun.m_dCpuSeconds / dFrames;
    // Silhouettes the caster shadows drew again a frame (11 casters: 11 when none is kept).
    rState.counters["silhouettes_per_frame"] = sRun.m_dSilhouettes / dFrames;
}
} // namespace

BENCHMARK(BM_RaceFrames)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_LevelFrame, whole_frame, E_PART_FRAME)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_LevelFrame, scene_and_reflections, E_PART_SCENE)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_LevelFrame, scene_with_a_mirror_floor, E_PART_MIRROR)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_LevelFrame, caster_shadows, E_PART_SHADOWS)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_LevelFrame, caster_shadows_remade, E_PART_SHADOWS_REMADE)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_LevelFrame, overlays_and_hud, E_PART_OVERLAYS)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_LevelFrame, empty_frame, E_PART_PRESENT)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
