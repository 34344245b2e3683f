/*
 * Checks that an application owns its display and its pad manager: deleting it destroys the
 * display first and the pad manager second, and leaves both global pointers null. The two fakes
 * append a literal to s_apDestroyed from their destructors, and the order of that list is the
 * proof.
 */
#include <gtest/gtest.h>

#include "coreservices.h"
#include "lcapplication.h"
#include "lcdisplay.h"
#include "lcmemorymanager.h"
#include "lcpadmanager.h"

namespace
{
std::vector<const char*> s_apDestroyed;

class cTestDisplay : public lcDisplay
{
public:
    ~cTestDisplay() override { s_apDestroyed.push_back("display"); }
};

class cTestPadManager : public lcPadManager
{
public:
    cTestPadManager() { g_pPadManager = this; }
    ~cTestPadManager() override { s_apDestroyed.push_back("pads"); }
    void Release() override {}
    bool IsReady() override { return true; }
};

class cTestApplication : public lcApplication
{
public:
    cTestApplication()
    {
        m_pPadManager = LC_NEW(cTestPadManager)();
        m_uConstructed = 1;
    }
    int32_t Run() override { return 0; }
    void Shutdown() override { m_pPadManager->Release(); }
};
} // namespace

TEST(lcApplication, OwnsDisplayAndPadManagerAndClearsThePointers)
{
    cTestCoreServices tServices;
    // The list outlives a single run of the test, so entries of an earlier run would break the
    // count of 2.
    s_apDestroyed.clear();
    lcApplication* pApplication = LC_NEW(cTestApplication)();
    EXPECT_EQ(g_pApplication, pApplication);
    EXPECT_DOUBLE_EQ(pApplication->GetFramePeriod(), 0.015);
    EXPECT_EQ(g_pPadManager, pApplication->GetPadManager());
    EXPECT_EQ(pApplication->GetDisplay(), nullptr);
    pApplication->SetDisplay(LC_NEW(cTestDisplay)());
    // SetDisplay handed the display over, so this one delete has to free all three objects.
    LC_DELETE(pApplication);
    ASSERT_EQ(s_apDestroyed.size(), 2u);
    EXPECT_STREQ(s_apDestroyed[0], "display");
    EXPECT_STREQ(s_apDestroyed[1], "pads");
    EXPECT_EQ(g_pApplication, nullptr);
    EXPECT_EQ(g_pPadManager, nullptr);
}
