#pragma once
// Swaps a context's frames into its window, from a thread of its own, while the game goes on.
// The present thread has a GL context of its own, shared with the device's and current on the
// window for the thread's whole life: Swap fences the frame, flushes it and hands the fence and
// the frame's texture over; the device draws the next frame into another texture while
// llvmpipe rasterises this one and the thread copies and swaps it. The device waits only when it
// presents again (one frame in flight) or reads the window (Settle). With
// QUORVEL_PRESENT_AHEAD=0, or with a context that is not GLX's, the device's thread copies and
// swaps.
// Only one of the two threads is inside the driver at a time: llvmpipe looks through every
// context's queued scenes, unlocked, whenever one binds or shows a texture, and a scene being
// built on the other thread then crashes it. The present thread waits for its fences without
// the driver; for its copy and its swap it asks for the driver, and the device's thread hands
// it over at its next draw or wait (Yield), parked until the present thread is out. The device's
// thread is parked too while it sleeps or shows a message box (the win32 stand-in's idle hook on
// that thread, from StartThread to Close), so that a frame handed before reaches the window then.
// Frames are kept to the display's refresh rate (cD3d9FramePacer) in whichever thread swaps.
// GLX is called directly:
// SDL's make-current waits for a round trip to the X server each time, and swaps its error
// handler, which is the whole process's.
#include "d3d9framepacer.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// The back buffer's copy into the window: its texture through a read framebuffer, rectangles
// as glBlitFramebuffer takes them.
struct sD3d9Blit
{
    GLuint m_uReadFramebuffer;
    GLuint m_uTexture;
    GLint m_aiSource[4];
    GLint m_aiDest[4];
    GLenum m_eFilter;
};

class cD3d9Presenter
{
public:
    cD3d9Presenter() = default;
    cD3d9Presenter(const cD3d9Presenter&) = delete;
    cD3d9Presenter& operator=(const cD3d9Presenter&) = delete;
    ~cD3d9Presenter() { Close(); }

    // The window (borrowed) and the context current on the calling thread outlive Close. The
    // calling thread is the device's: every call but the present thread's comes from it.
    void Init(SDL_Window* pWindow);
    double GetPeriod() const { return m_sPacer.GetPeriod(); }
    // The device draws each frame into a texture of its own and presents it while it draws
    // the next: the back buffer alternates between two textures.
    bool Ahead() const { return m_bAhead; }
    // Returns once no frame is being copied or swapped: before the window is read, and before
    // a presented texture is read or deleted.
    void Settle();
    // The frame is drawn: hands it to the present thread and returns, or (not ahead) copies
    // it into the window, waits for its display period and swaps. The device's own copy binds
    // the window's framebuffer, and leaves it bound with the scissor test off.
    void Swap(const sD3d9Blit& rBlit);
    // A frame that is not shown still takes its display period.
    void Pace();
    // The device's thread, between GL calls: parks while the present thread is in the driver,
    // if it asks.
    void Yield()
    {
        if (m_bWantsDriver.load(std::memory_order_relaxed))
            Park();
    }
    // Ends the present thread and deletes its context; Swap starts them again.
    void Close();

private:
    void StartThread();
    bool CreateAheadContext();
    void SwapHere(const sD3d9Blit& rBlit);
    void Copy(const sD3d9Blit& rBlit);
    void Show();
    // The present thread: its context made current once, then copies and swaps each frame
    // handed over after its fence.
    void Run();
    // The device's thread, sLock held: waits for bReady and for the present thread to be out
    // of the driver, which it may enter meanwhile.
    template <class tReady> void WaitParked(std::unique_lock<std::mutex>& rLock, tReady bReady);
    void Park();
    // The idle hook of the device's thread (Win32SetIdleHook): parked from bIdle true to false.
    static void Idle(void* pContext, bool bIdle);
    // The present thread: waits until the device's thread is parked, then holds the driver.
    void EnterDriver();
    void LeaveDriver();

    SDL_Window* m_pWindow = nullptr;
    // GLX's names of the window's display and drawable and of the context (X11 types, kept
    // out of this header).
    void* m_pDisplay = nullptr;
    unsigned long m_uDrawable = 0;
    void* m_pGlxContext = nullptr;
    cD3d9FramePacer m_sPacer; // the thread that swaps uses it
    bool m_bAhead = false;
    void* m_pAheadContext = nullptr; // GLXContext shared with the device's
    std::thread m_sThread;
    std::mutex m_sMutex;
    std::condition_variable m_sWake; // m_bHanded or m_bStop set
    std::condition_variable m_sDone;   // m_bHanded or m_bInDriver cleared
    std::condition_variable m_sParked; // m_bParked set
    bool m_bHanded = false;          // under m_sMutex: a frame to swap
    sD3d9Blit m_sBlit{};             // under m_sMutex
    bool m_bStop = false;            // under m_sMutex
    GLsync m_pFence = nullptr;       // under m_sMutex: the handed frame's flushed scene
    std::atomic<bool> m_bWantsDriver{false}; // set, cleared under m_sMutex
    bool m_bParked = false;                  // under m_sMutex: the device's thread out of GL
    bool m_bInDriver = false;                // under m_sMutex: the present thread in GL
};
