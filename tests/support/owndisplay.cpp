/*
 * Forks an Xvfb server and waits on a pipe until it has told its display number.
 */
#include "owndisplay.h"

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

pid_t StartOwnXvfb(int32_t iWidth, int32_t iHeight, std::string& rDisplay)
{
    rDisplay.clear();
    int aiPipe[2];
    if (pipe(aiPipe) != 0)
        return -1;
    const pid_t iX = fork();
    if (iX == 0)
    {
        close(aiPipe[0]);
        prctl(PR_SET_PDEATHSIG, SIGTERM); // the display goes with the process that asked for it
        const int iNull = open("/dev/null", O_WRONLY);
        dup2(iNull, 1);
        dup2(iNull, 2);
        // The pipe's write end stays open across the exec, so the server can use it by number.
        const std::string sFd = std::to_string(aiPipe[1]);
        const std::string sScreen = std::to_string(iWidth) + "x" + std::to_string(iHeight) + "x24";
        execlp("Xvfb", "Xvfb", "-displayfd", sFd.c_str(), "-screen", "0", sScreen.c_str(),
               "-nolisten", "tcp", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Without this close the parent would hold a write end itself, and the read below would never
    // end if the server failed to start.
    close(aiPipe[1]);
    char c = 0;
    while (read(aiPipe[0], &c, 1) == 1 && c != '\n')
        rDisplay += c;
    close(aiPipe[0]);
    return rDisplay.empty() ? -1 : iX;
}
