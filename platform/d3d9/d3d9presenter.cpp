#include "d3d9presenter.h"

#include "win32_sdl.h"

#include <epoxy/glx.h>
#include <dlfcn.h>
#include <pthread.h>

#include <cstdlib>
#include <cstring>

void cD3d9Presenter::Init(SDL_Window* pWindow)
{
    m_pWindow = pWindow;
    m_sPacer.Init(pWindow);
    m_pDisplay = glXGetCurrentDisplay();
    m_uDrawable = glXGetCurrentDrawable();
    m_pGlxContext = glXGetCurrentContext();
    // On unless turned off with QUORVEL_PRESENT_AHEAD=0.
    const char* szAhead = std::getenv("QUORVEL_PRESENT_AHEAD");
    m_bAhead = m_pGlxContext != nullptr && (szAhead == nullptr || std::strcmp(szAhead, "0") != 0) &&
               CreateAheadContext();
}

bool cD3d9Presenter::CreateAheadContext()
{
    if (m_pAheadContext != nullptr)
        return true;
    Display* pDisplay = static_cast<Display*>(m_pDisplay);
    GLXContext pContext = static_cast<GLXContext>(m_pGlxContext);
    int iScreen = 0, iConfig = 0;
    if (!epoxy_has_glx_extension(pDisplay, DefaultScreen(pDisplay), "GLX_ARB_create_context") ||
        glXQueryContext(pDisplay, pContext, GLX_SCREEN, &iScreen) != Success ||
        glXQueryContext(pDisplay, pContext, GLX_FBCONFIG_ID, &iConfig) != Success)
        return false;
    const int aiConfig[] = {GLX_FBCONFIG_ID, iConfig, None};
    int iCount = 0;
    GLXFBConfig* pConfigs = glXChooseFBConfig(pDisplay, iScreen, aiConfig, &iCount);
    if (pConfigs == nullptr)
        return false;
    const int aiAttributes[] = {GLX_CONTEXT_MAJOR_VERSION_ARB,
                                3,
                                GLX_CONTEXT_MINOR_VERSION_ARB,
                                3,
                                GLX_CONTEXT_PROFILE_MASK_ARB,
                                GLX_CONTEXT_CORE_PROFILE_BIT_ARB,
                                None};
    if (iCount > 0)
        m_pAheadContext =
            glXCreateContextAttribsARB(pDisplay, pConfigs[0], pContext, True, aiAttributes);
    // Xlib is GLX's, already loaded: the stand-in does not link it.
    void* pXlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (pXlib != nullptr)
    {
        if (auto pFree = reinterpret_cast<int (*)(void*)>(dlsym(pXlib, "XFree")))
            pFree(pConfigs);
        dlclose(pXlib);
    }
    return m_pAheadContext != nullptr;
}

template <class tReady>
void cD3d9Presenter::WaitParked(std::unique_lock<std::mutex>& rLock, tReady bReady)
{
    m_bParked = true;
    m_sParked.notify_one();
    m_sDone.wait(rLock, [&] { return bReady() && !m_bInDriver; });
    m_bParked = false;
}

void cD3d9Presenter::Park()
{
    std::unique_lock<std::mutex> sLock(m_sMutex);
    WaitParked(sLock, [this] { return !m_bWantsDriver.load(std::memory_order_relaxed); });
}

void cD3d9Presenter::Idle(void* pContext, bool bIdle)
{
    cD3d9Presenter* pThis = static_cast<cD3d9Presenter*>(pContext);
    std::unique_lock<std::mutex> sLock(pThis->m_sMutex);
    if (bIdle)
    {
        pThis->m_bParked = true;
        pThis->m_sParked.notify_one();
        return;
    }
    // A wait for the present thread inside the idle time (none on this thread) would only have
    // ended the park sooner.
    pThis->m_sDone.wait(sLock, [pThis] { return !pThis->m_bInDriver; });
    pThis->m_bParked = false;
}

void cD3d9Presenter::EnterDriver()
{
    std::unique_lock<std::mutex> sLock(m_sMutex);
    m_bWantsDriver.store(true, std::memory_order_relaxed);
    m_sParked.wait(sLock, [this] { return m_bParked; });
    m_bInDriver = true;
}

void cD3d9Presenter::LeaveDriver()
{
    {
        std::lock_guard<std::mutex> sLock(m_sMutex);
        m_bInDriver = false;
        m_bWantsDriver.store(false, std::memory_order_relaxed);
    }
    m_sDone.notify_all();
}

void cD3d9Presenter::Settle()
{
    if (!m_sThread.joinable())
        return;
    std::unique_lock<std::mutex> sLock(m_sMutex);
    WaitParked(sLock, [this] { return !m_bHanded; });
}

void cD3d9Presenter::StartThread()
{
    if (!m_bAhead || m_sThread.joinable())
        return;
    if (!CreateAheadContext())
    {
        m_bAhead = false;
        return;
    }
    m_bStop = false;
    m_sThread = std::thread(&cD3d9Presenter::Run, this);
    // The latest presenter started on this thread takes its sleeps.
    Win32SetIdleHook(&cD3d9Presenter::Idle, this);
}

void cD3d9Presenter::Swap(const sD3d9Blit& rBlit)
{
    StartThread();
    if (m_bAhead)
    {
        // The flush hands the scene to llvmpipe's rasterising threads and returns; the fence
        // tells the present thread when the picture is whole.
        GLsync pFence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        glFlush();
        {
            std::unique_lock<std::mutex> sLock(m_sMutex);
            WaitParked(sLock, [this] { return !m_bHanded; });
            m_sBlit = rBlit;
            m_pFence = pFence;
            m_bHanded = true;
        }
        m_sWake.notify_one();
        return;
    }
    SwapHere(rBlit);
}

void cD3d9Presenter::Pace()
{
    Settle();
    m_sPacer.Wait();
}

void cD3d9Presenter::Close()
{
    if (Win32GetIdleHookContext() == this)
        Win32SetIdleHook(nullptr, nullptr);
    if (m_sThread.joinable())
    {
        {
            std::lock_guard<std::mutex> sLock(m_sMutex);
            m_bStop = true;
            // The thread's last frame and its context's release take the driver.
            m_bParked = true;
        }
        m_sWake.notify_one();
        m_sParked.notify_one();
        m_sThread.join();
        m_bParked = false;
    }
    if (m_pAheadContext != nullptr)
    {
        glXDestroyContext(static_cast<Display*>(m_pDisplay),
                          static_cast<GLXContext>(m_pAheadContext));
        m_pAheadContext = nullptr;
    }
}

void cD3d9Presenter::Copy(const sD3d9Blit& rBlit)
{
    glBindFramebuffer(GL_READ_FRAMEBUFFER, rBlit.m_uReadFramebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           rBlit.m_uTexture, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    const GLint* pSource = rBlit.m_aiSource;
    const GLint* pDest = rBlit.m_aiDest;
    glBlitFramebuffer(pSource[0], pSource[1], pSource[2], pSource[3], pDest[0], pDest[1], pDest[2],
                      pDest[3], GL_COLOR_BUFFER_BIT, rBlit.m_eFilter);
}

void cD3d9Presenter::Show()
{
    if (m_pGlxContext != nullptr)
        glXSwapBuffers(static_cast<Display*>(m_pDisplay), m_uDrawable);
    else
        SDL_GL_SwapWindow(m_pWindow);
}

void cD3d9Presenter::SwapHere(const sD3d9Blit& rBlit)
{
    Copy(rBlit);
    // Rasterised before the wait: the wait then only holds the finished picture to its beat.
    glFlush();
    m_sPacer.Wait();
    Show();
}

void cD3d9Presenter::Run()
{
    pthread_setname_np(pthread_self(), "quorvel-present");
    Display* pDisplay = static_cast<Display*>(m_pDisplay);
    EnterDriver();
    glXMakeCurrent(pDisplay, m_uDrawable, static_cast<GLXContext>(m_pAheadContext));
    // Framebuffer objects are not shared between contexts: the copy reads through its own.
    GLuint uRead = 0;
    glGenFramebuffers(1, &uRead);
    LeaveDriver();
    std::unique_lock<std::mutex> sLock(m_sMutex);
    for (;;)
    {
        m_sWake.wait(sLock, [this] { return m_bHanded || m_bStop; });
        if (!m_bHanded)
            break;
        sD3d9Blit sBlit = m_sBlit;
        GLsync pFence = m_pFence;
        sLock.unlock();
        sBlit.m_uReadFramebuffer = uRead;
        // A fence's wait and deletion touch no context's scenes: they need no driver.
        glClientWaitSync(pFence, 0, GL_TIMEOUT_IGNORED);
        glDeleteSync(pFence);
        EnterDriver();
        Copy(sBlit);
        GLsync pCopied = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        glFlush();
        LeaveDriver();
        m_sPacer.Wait();
        glClientWaitSync(pCopied, 0, GL_TIMEOUT_IGNORED);
        glDeleteSync(pCopied);
        EnterDriver();
        Show();
        LeaveDriver();
        sLock.lock();
        m_bHanded = false;
        m_sDone.notify_all();
    }
    sLock.unlock();
    EnterDriver();
    glDeleteFramebuffers(1, &uRead);
    glXMakeCurrent(pDisplay, None, nullptr);
    LeaveDriver();
}
