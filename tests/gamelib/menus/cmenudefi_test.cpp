#include "cmenudefi.h"

#include <gtest/gtest.h>

#include <string>

#include "challengescreentest.h"
#include "cnet.h"

namespace
{
class cMenuDefiTest : public cChallengeScreenTest
{
protected:
    cMenuDefi& Battles() const { return *static_cast<cMenuDefi*>(Current()); }
    cNet& Net() const { return *m_pGameLib->GetEngines()->GetNet(); }
    void Host()
    {
        // Any free port: the game's own port may be held by another test running alongside.
        m_pGameLib->GetEngines()->GetDataBank()->m_sOptions.m_uPort = 0;
        Net().SetLocalPort(0);
        Net().SetStatus(E_NET_STATUS_SERVER);
        ASSERT_EQ(Net().GetStatus(), E_NET_STATUS_SERVER);
    }
    void TearDown() override
    {
        if (m_pGameLib != nullptr)
            Net().SetStatus(E_NET_STATUS_SOLO);
        cChallengeScreenTest::TearDown();
    }
    // The locked messages shown after a frame.
    std::string ShownMessages()
    {
        Render();
        std::string s;
        for (uint32_t b = 0; b < cMenuDefi::k_DEFI_MAX; ++b)
            if (Battles().GetLockedText(b) >= 0 &&
                Battles().GetText(static_cast<uint32_t>(Battles().GetLockedText(b))).m_bVisible)
                s += std::to_string(b);
        return s;
    }
};
} // namespace

TEST_F(cMenuDefiTest, LockedBattlesShowTheirMessageWhenHighlightedAndCannotStart)
{
    StartPass();
    Profile().m_aiDefis[1] = 1; // the English party is open, the others are locked
    Open(23, 0);
    EXPECT_EQ(Battles().GetLockedText(1), -1);
    EXPECT_EQ(Picture(Battles().GetButton(Battles().GetBattleButton(0)).m_uOff),
              "HUD/Off/Menu_Bouton_Defi_Locked_Off");
    EXPECT_EQ(Picture(Battles().GetButton(Battles().GetBattleButton(1)).m_uOff),
              "HUD/Off/Menu_Bouton_Defi_Off");
    EXPECT_EQ(ShownMessages(), "") << "nothing highlighted";
    for (uint32_t b = 0; b < cMenuDefi::k_DEFI_MAX; ++b)
    {
        SCOPED_TRACE("battle " + std::to_string(b));
        Battles().HighlightButtonByValue(static_cast<int32_t>(b) + 1);
        EXPECT_EQ(ShownMessages(), b == 1 ? "" : std::to_string(b));
        if (b == 1)
            continue;
        sMenuState tState = State();
        m_aRequests.clear();
        MoveOnly(k_MOVE_VALIDATE, tState);
        EXPECT_EQ(tState.m_iPage, 23) << "a locked battle stays";
        EXPECT_TRUE(TakeRequests(22).empty());
    }
    EXPECT_TRUE(Battles().GetText(0).m_bVisible) << "the title stays whatever is open";
    // Up from the first battle wraps to the fourth, down from the fourth to the first; the
    // locked ones take the highlight too.
    Battles().HighlightButtonByValue(1);
    Order(k_MOVE_UP);
    EXPECT_EQ(Battles().GetHighlightedValue(), 4);
    Order(k_MOVE_DOWN);
    EXPECT_EQ(Battles().GetHighlightedValue(), 1);
    Order(k_MOVE_DOWN);
    EXPECT_EQ(Battles().GetHighlightedValue(), 2);
    Order(k_MOVE_BACK);
    EXPECT_EQ(Page(), 1);
}

TEST_F(cMenuDefiTest, AnOpenBattleStartsItsFirstChallengeWithTheSeriesFromItsStart)
{
    const int32_t aeFirst[cMenuDefi::k_DEFI_MAX] = {2, 10, 29, 35};
    StartPass();
    Profile().m_uFlag2 = 1; // every battle open
    for (uint32_t b = 0; b < cMenuDefi::k_DEFI_MAX; ++b)
    {
        SCOPED_TRACE("battle " + std::to_string(b));
        Open(23, 0);
        Params().m_eChallenge = E_CHALLENGES(40);
        Params().m_uDefiChallengeIndex = 3;
        Battles().HighlightButtonByValue(static_cast<int32_t>(b) + 1);
        sMenuState tState = State();
        m_aRequests.clear();
        MoveOnly(k_MOVE_VALIDATE, tState);
        EXPECT_TRUE(IsGameStartPage(tState.m_iPage)) << tState.m_iPage;
        EXPECT_EQ(tState.m_iMode, 0) << "a battle is no championship";
        EXPECT_EQ(Params().m_iBattleSeries, static_cast<int32_t>(b));
        EXPECT_EQ(Params().m_uDefiChallengeIndex, 0u);
        EXPECT_EQ(Params().m_eChallenge.Get(), aeFirst[b]);
        EXPECT_STREQ(Params().m_sLevelName.GetText(), GetChallengeName(aeFirst[b]));
        EXPECT_EQ(tState.m_ePreviousChallenge.Get(), 40);
        const auto aPosted = TakeRequests(22);
        ASSERT_FALSE(aPosted.empty()) << "the parameters reach the server";
        const auto* pPosted = reinterpret_cast<const sRequestGameParams*>(aPosted.back().data());
        EXPECT_EQ(pPosted->m_sGameParams.m_iBattleSeries, static_cast<int32_t>(b));
        EXPECT_EQ(pPosted->m_sGameParams.m_eChallenge.Get(), aeFirst[b]);
    }
}

// A battle chosen while hosting keeps the hosting status for its waiting room: as solo, the
// remote players would be taken for local ones and Back would leave the session open.
TEST_F(cMenuDefiTest, ABattleStartedByAHostStaysHosted)
{
    struct sCase
    {
        const char* m_pName;
        int32_t m_eStatus;
        bool m_bHost;
        int32_t m_eStatusAfter;
        int32_t m_iPage;
    };
    const sCase aCases[] = {
        {"solo", 0, false, 0, 22},
        {"hosting", 2, true, 2, 22},
        {"the session ended behind a hosting screen", 2, false, 0, 22},
    };
    StartPass();
    Profile().m_aiDefis[0] = 1;
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        Net().SetStatus(E_NET_STATUS_SOLO);
        if (r.m_bHost)
            Host();
        Open(23, r.m_eStatus);
        Battles().HighlightButtonByValue(1);
        sMenuState tState = State();
        MoveOnly(k_MOVE_VALIDATE, tState);
        EXPECT_EQ(tState.m_eWaitingRoomStatus, r.m_eStatusAfter);
        EXPECT_EQ(tState.m_iPage, r.m_iPage);
        EXPECT_EQ(Net().GetStatus(), r.m_bHost ? E_NET_STATUS_SERVER : E_NET_STATUS_SOLO);
    }
    // Back from a hosted battle choice ends the session and returns to the online selection.
    Net().SetStatus(E_NET_STATUS_SOLO);
    Host();
    Open(23, 2);
    sMenuState tState = State();
    MoveOnly(k_MOVE_BACK, tState);
    EXPECT_EQ(tState.m_iPage, 3);
    EXPECT_EQ(Net().GetStatus(), E_NET_STATUS_SOLO);
}
