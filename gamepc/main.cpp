#include <string>

#include "velkorgamepc.h"

namespace
{
// The instance handle Windows gives a program: its image base. The window procedure serves the
// application only for windows of a known instance.
HINSTANCE__* const k_hInstance = reinterpret_cast<HINSTANCE__*>(0x400000);
} // namespace

// The command line reaches the game as one text, as Windows hands it over.
int main(int iArgc, char** apArgv)
{
    std::string sLine;
    for (int i = 1; i < iArgc; ++i)
    {
        if (i > 1)
        {
            sLine += ' ';
        }
        sLine += apArgv[i];
    }
    return RunRestartLoop(k_hInstance, sLine.c_str(), nullptr);
}
