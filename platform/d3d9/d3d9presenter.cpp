#include "d3d9presenter.h"

#include <epoxy/glx.h>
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
    const char* szThread = std::getenv("QUORVEL_PRESENT_THREAD");
    GLint iRelease = GL_CONTEXT_RELEASE_BEHAVIOR_FLUSH;
    glGetIntegerv(GL_CONTEXT_RELEASE_BEHAVIOR, &iRelease);
    // A context that flushes when released would be rasterised by the device's thread as it
    // hands it over: nothing to gain. Off unless asked: measured here, the frames came no
    // quicker with the thread (the rasterising threads already take the free cores).
    m_bThreaded = iRelease == GL_NONE && m_pGlxContext != nullptr && szThread != nullptr &&
                  std::strcmp(szThread, "1") == 0;
}

void cD3d9Presenter::Swap(const sD3d9Blit& rBlit)
{
    Own();
    if (!m_bThreaded)
    {
        SwapHere(rBlit);
        return;
    }
    if (!m_sThread.joinable())
    {
        m_bStop = false;
        m_sThread = std::thread(&cD3d9Presenter::Run, this);
    }
    MakeCurrent(false);
    m_bAway = true;
    {
        std::lock_guard<std::mutex> sLock(m_sMutex);
        m_sBlit = rBlit;
        m_bHanded = true;
    }
    m_sWake.notify_one();
}

void cD3d9Presenter::Pace()
{
    Own();
    m_sPacer.Wait();
}

void cD3d9Presenter::Close()
{
    Own();
    if (!m_sThread.joinable())
        return;
    {
        std::lock_guard<std::mutex> sLock(m_sMutex);
        m_bStop = true;
    }
    m_sWake.notify_one();
    m_sThread.join();
}

void cD3d9Presenter::TakeBack()
{
    {
        std::unique_lock<std::mutex> sLock(m_sMutex);
        m_sDone.wait(sLock, [this] { return !m_bHanded; });
    }
    MakeCurrent(true);
    m_bAway = false;
}

void cD3d9Presenter::MakeCurrent(bool bCurrent)
{
    Display* pDisplay = static_cast<Display*>(m_pDisplay);
    if (bCurrent)
        glXMakeCurrent(pDisplay, m_uDrawable, static_cast<GLXContext>(m_pGlxContext));
    else
        glXMakeCurrent(pDisplay, None, nullptr);
}

void cD3d9Presenter::SwapHere(const sD3d9Blit& rBlit)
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
    // Rasterised before the wait: the wait then only holds the finished picture to its beat.
    glFlush();
    m_sPacer.Wait();
    if (m_pGlxContext != nullptr)
        glXSwapBuffers(static_cast<Display*>(m_pDisplay), m_uDrawable);
    else
        SDL_GL_SwapWindow(m_pWindow);
}

void cD3d9Presenter::Run()
{
    pthread_setname_np(pthread_self(), "quorvel-present");
    std::unique_lock<std::mutex> sLock(m_sMutex);
    for (;;)
    {
        m_sWake.wait(sLock, [this] { return m_bHanded || m_bStop; });
        if (!m_bHanded)
            return;
        const sD3d9Blit sBlit = m_sBlit;
        sLock.unlock();
        MakeCurrent(true);
        SwapHere(sBlit);
        MakeCurrent(false);
        sLock.lock();
        m_bHanded = false;
        m_sDone.notify_one();
    }
}
