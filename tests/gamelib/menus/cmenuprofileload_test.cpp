#include "cmenuprofileload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "frontendtest.h"
#include "menutestscreen.h"

// The profile choice on the whole PC front end over the sample data, with HUD texts that keep
// what they show.
namespace
{
class cMenuProfileLoadTest : public cFrontEndTest<cMenuTestDevice>
{
protected:
    std::string Line(uint32_t uText) const
    {
        const cMenuTestText* p =
            dynamic_cast<const cMenuTestText*>(Engines().GetHUD(Current()->GetText(uText).m_auLines[0]));
        return p != nullptr ? p->m_sText : "<none>";
    }
};
} // namespace

// A file name with two dots lists without its last extension only; the profile under the
// highlight shows how many gold, silver and bronze medals its challenges hold, the others none.
TEST_F(cMenuProfileLoadTest, TheListKeepsDottedNamesAndShowsTheMedalsOfTheHighlightedProfile)
{
    ASSERT_TRUE(m_pGameLib->CreateProfile(lcStringAlloc("Medals"), 0, 2));
    sPlayerProfile sProfile;
    ASSERT_TRUE(m_pGameLib->LoadProfileFile(sProfile, lcStringAlloc("Medals")));
    for (int i = 0; i < 3; ++i)
        sProfile.m_aiChallenges[i] = 4; // gold
    for (int i = 3; i < 8; ++i)
        sProfile.m_aiChallenges[i] = 2; // bronze
    ASSERT_TRUE(m_pGameLib->WriteProfileFile(sProfile, lcStringAlloc("Medals")));
    ASSERT_TRUE(m_pGameLib->CreateProfile(lcStringAlloc("Plain"), 0, 1));
    std::filesystem::copy_file(m_tHome.RemoteFolder() / "Plain", m_tHome.RemoteFolder() / "a.b");
    const std::filesystem::path sProfiles = m_tHome.UserFolder() / "Save/User/Profile";
    std::filesystem::copy_file(sProfiles / "Plain.ini", sProfiles / "a.b.ini");

    Choose(4); // main menu: Options
    Choose(1); // Choose profile
    ASSERT_EQ(Page(), 17);
    const cMenuProfileLoad& rLoad = *static_cast<const cMenuProfileLoad*>(Current());
    std::vector<std::string> aNames;
    uint32_t uMedals = rLoad.GetEntries().GetSize();
    for (uint32_t u = 0; u < rLoad.GetEntries().GetSize(); ++u)
    {
        aNames.push_back(rLoad.GetEntries()[u].m_sName.GetText());
        if (aNames.back() == "Medals")
            uMedals = u;
    }
    EXPECT_NE(std::find(aNames.begin(), aNames.end(), "a.b"), aNames.end()) << "listed as a.b";
    ASSERT_LT(uMedals, rLoad.GetEntries().GetSize());

    Current()->HighlightButtonByValue(3 + static_cast<int32_t>(uMedals));
    Current()->Render(&State());
    for (uint32_t u = 0; u < rLoad.GetEntries().GetSize(); ++u)
    {
        const sProfileListEntry& r = rLoad.GetEntries()[u];
        for (uint32_t j = 0; j < 3; ++j)
            EXPECT_EQ(Current()->GetText(r.m_auMedalLabels[j]).m_bVisible != 0, u == uMedals) << aNames[u];
    }
    const sProfileListEntry& rShown = rLoad.GetEntries()[uMedals];
    EXPECT_EQ(Line(rShown.m_auMedalLabels[0]), "3 x");
    EXPECT_EQ(Line(rShown.m_auMedalLabels[1]), "0 x");
    EXPECT_EQ(Line(rShown.m_auMedalLabels[2]), "5 x");
    EXPECT_EQ(rShown.m_iDifficulty, 1) << "Medium";
}

// With no profile under the highlight (the page opens on the slot picker, or the pointer rests
// elsewhere), the page shows the picked slot's own profile: its car, A.I. level and medals,
// not the pickers' first values; another slot with no profile changes nothing shown.
TEST_F(cMenuProfileLoadTest, WithNoProfileHighlightedTheSlotsOwnProfileIsShown)
{
    ASSERT_TRUE(m_pGameLib->CreateProfile(lcStringAlloc("Alpha"), 0, 1));
    ASSERT_TRUE(m_pGameLib->CreateProfile(lcStringAlloc("Zed"), 3, 3));
    m_pGameLib->SelectProfile(0, lcStringAlloc("Zed"), false);
    Choose(4); // main menu: Options
    Choose(1); // Choose profile
    ASSERT_EQ(Page(), 17);
    const cMenuProfileLoad& rLoad = *static_cast<const cMenuProfileLoad*>(Current());
    ASSERT_LT(Current()->GetHighlightedValue(), 3) << "no profile under the highlight";
    Current()->Render(&State());
    EXPECT_EQ(Current()->ScrollerGetValue(rLoad.GetPreview()), 3) << "Zed's car";
    EXPECT_EQ(Current()->ScrollerGetValue(rLoad.GetDifficultyDisplay()), 2) << "Zed's level";
    uint32_t uShown = 0;
    for (uint32_t u = 0; u < rLoad.GetEntries().GetSize(); ++u)
    {
        const sProfileListEntry& r = rLoad.GetEntries()[u];
        const bool bZed = std::string(r.m_sName.GetText()) == "Zed";
        EXPECT_EQ(Current()->GetText(r.m_auMedalLabels[0]).m_bVisible != 0, bZed) << r.m_sName.GetText();
        uShown += bZed ? 1 : 0;
    }
    EXPECT_EQ(uShown, 1u);
}
