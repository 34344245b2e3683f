#include "cgamelib.h"

#include <gtest/gtest.h>

#include <string>

#include "coreservices.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"

TEST(cGameLib, CommandLineActsOnTheFirstOptionPresent)
{
    cTestCoreServices tCore;
    cGameLib* pGameLib = LC_NEW(cGameLib)();
    pGameLib->SetLauncher(E_LAUNCHER_PC);
    const std::string sLong(32, '1');
    struct sCase
    {
        const char* m_pName;
        std::string m_sLine;
        bool m_bActed;
        int32_t m_iTraces;
    };
    const sCase aCases[] = {
        {"empty line", "", false, 0},
        {"client without an address does nothing", "-client -nomusic", false, 0},
        {"client with an address", "-client:10.0.0.2", true, 0},
        {"31 characters fit the address field", "/client:" + sLong.substr(1), true, 0},
        {"32 characters are refused", "-client:" + sLong, false, 1},
        {"server and solo act as a host", "-server -solo", true, 0},
        {"solo with an unknown level", "-solo:NoSuchLevel -launch", true, 0},
        {"names ignore case", "-NOMUSIC", true, 0},
        {"unknown options only", "-windowed -fast", false, 0},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        tCore.ClearReports();
        lcStringAlloc sLine;
        sLine.AssignText(r.m_sLine.c_str());
        EXPECT_EQ(pGameLib->ParseCommandLine(sLine), r.m_bActed);
        EXPECT_EQ(tCore.CountReports(E_ERRORCHANNEL_TRACE), r.m_iTraces) << tCore.DescribeReports();
    }
    LC_DELETE(pGameLib);
}
