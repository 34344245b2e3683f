#include <string>

#include "velkorgamepc.h"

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
    return RunRestartLoop(nullptr, sLine.c_str(), nullptr);
}
