// Reaching the X server that the environment names, when it turns connections away for a while.
#include "owndisplay.h"
#include "windows.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
std::string SocketPath(int iDisplay)
{
    return "/tmp/.X11-unix/X" + std::to_string(iDisplay);
}

// A listening socket on a free display number's path (nothing else on its socket or its lock).
int ListenOnFreeDisplay(int* pDisplay)
{
    for (int iDisplay = 600; iDisplay < 700; ++iDisplay)
    {
        const std::string sPath = SocketPath(iDisplay);
        struct stat tStat;
        if (stat(sPath.c_str(), &tStat) == 0 ||
            stat(("/tmp/.X" + std::to_string(iDisplay) + "-lock").c_str(), &tStat) == 0)
            continue;
        const int iSocket = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un tAddress = {};
        tAddress.sun_family = AF_UNIX;
        strncpy(tAddress.sun_path, sPath.c_str(), sizeof(tAddress.sun_path) - 1);
        if (bind(iSocket, reinterpret_cast<sockaddr*>(&tAddress), sizeof(tAddress)) == 0 &&
            listen(iSocket, 16) == 0)
        {
            *pDisplay = iDisplay;
            return iSocket;
        }
        close(iSocket);
    }
    return -1;
}

int ConnectTo(const std::string& sPath)
{
    const int iSocket = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un tAddress = {};
    tAddress.sun_family = AF_UNIX;
    strncpy(tAddress.sun_path, sPath.c_str(), sizeof(tAddress.sun_path) - 1);
    if (connect(iSocket, reinterpret_cast<sockaddr*>(&tAddress), sizeof(tAddress)) != 0)
    {
        close(iSocket);
        return -1;
    }
    return iSocket;
}

// In a process of its own: closes the first connections as soon as they come, as a server with
// a full queue does, then carries the others' bytes to and from the real display. Writes a byte
// to iCount for every connection it accepts.
[[noreturn]] void RunRefusingProxy(int iListen, int iRealDisplay, int iRefusals, int iCount)
{
    std::vector<int> aiFds; // pairs: client, server
    for (;;)
    {
        std::vector<pollfd> aPoll(1, pollfd{iListen, POLLIN, 0});
        for (int iFd : aiFds)
            aPoll.push_back(pollfd{iFd, POLLIN, 0});
        if (poll(aPoll.data(), aPoll.size(), -1) < 0 && errno != EINTR)
            _exit(1);
        if (aPoll[0].revents & POLLIN)
        {
            const int iClient = accept(iListen, nullptr, nullptr);
            if (iClient >= 0)
            {
                const char c = 1;
                if (write(iCount, &c, 1) != 1)
                    _exit(1);
                const int iServer = iRefusals > 0 ? -1 : ConnectTo(SocketPath(iRealDisplay));
                --iRefusals;
                if (iServer < 0)
                    close(iClient);
                else
                {
                    aiFds.push_back(iClient);
                    aiFds.push_back(iServer);
                }
            }
        }
        for (size_t i = 1; i < aPoll.size(); ++i)
        {
            if (aPoll[i].revents == 0)
                continue;
            const size_t uIndex = i - 1;
            const int iTo = aiFds[uIndex ^ 1];
            char aBuffer[65536];
            const ssize_t iRead = read(aPoll[i].fd, aBuffer, sizeof(aBuffer));
            if (iRead <= 0 || write(iTo, aBuffer, static_cast<size_t>(iRead)) != iRead)
            {
                close(aPoll[i].fd);
                close(iTo);
                aiFds[uIndex] = aiFds[uIndex ^ 1] = -1;
            }
        }
        std::vector<int> aiOpen;
        for (size_t i = 0; i < aiFds.size(); i += 2)
        {
            if (aiFds[i] >= 0)
            {
                aiOpen.push_back(aiFds[i]);
                aiOpen.push_back(aiFds[i + 1]);
            }
        }
        aiFds.swap(aiOpen);
    }
}
} // namespace

// An X server whose queue of new connections is full closes some of them at once: the program
// asks again rather than saying there is no display, and prints nothing while it does.
TEST(Win32UserDisplay, ADisplayThatTurnsTheFirstConnectionsAwayIsReachedAtALaterTry)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
        GTEST_SKIP() << "this process reached a display already";
    std::string sReal;
    const pid_t iXvfb = StartOwnXvfb(320, 200, sReal);
    ASSERT_GE(iXvfb, 0) << "Xvfb started";
    const int iReal = atoi(sReal.c_str());
    int iProxyDisplay = -1;
    const int iListen = ListenOnFreeDisplay(&iProxyDisplay);
    ASSERT_GE(iListen, 0);
    int aiCount[2];
    ASSERT_EQ(pipe(aiCount), 0);
    constexpr int k_REFUSALS = 3;
    const pid_t iProxy = fork();
    if (iProxy == 0)
    {
        close(aiCount[0]);
        RunRefusingProxy(iListen, iReal, k_REFUSALS, aiCount[1]);
    }
    close(aiCount[1]);

    int aiErr[2];
    ASSERT_EQ(pipe(aiErr), 0);
    const pid_t iGame = fork();
    if (iGame == 0)
    {
        dup2(aiErr[1], 2);
        close(aiErr[0]);
        setenv("DISPLAY", (":" + std::to_string(iProxyDisplay)).c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        const int iWidth = GetSystemMetrics(SM_CXSCREEN);
        const int iHeight = GetSystemMetrics(SM_CYSCREEN);
        _exit(iWidth == 320 && iHeight == 200 ? 0 : 1);
    }
    close(aiErr[1]);
    std::string sErr;
    char aBuffer[256];
    for (ssize_t n; (n = read(aiErr[0], aBuffer, sizeof(aBuffer))) > 0;)
        sErr.append(aBuffer, static_cast<size_t>(n));
    close(aiErr[0]);
    int iStatus = 0;
    waitpid(iGame, &iStatus, 0);

    kill(iProxy, SIGKILL);
    waitpid(iProxy, nullptr, 0);
    int iAccepted = 0;
    for (ssize_t n; (n = read(aiCount[0], aBuffer, sizeof(aBuffer))) > 0;)
        iAccepted += static_cast<int>(n);
    close(aiCount[0]);
    close(iListen);
    unlink(SocketPath(iProxyDisplay).c_str());
    kill(iXvfb, SIGTERM);
    waitpid(iXvfb, nullptr, 0);

    EXPECT_TRUE(WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 0)
        << "the screen's size is read through the display at last";
    EXPECT_GT(iAccepted, k_REFUSALS) << "the display was asked again after it turned us away";
    EXPECT_EQ(sErr, "") << "nothing printed while asking again";
}
