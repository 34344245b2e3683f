/*
 * Checks the fixed-size string, whose buffer lives inside the object and whose template argument
 * is that buffer's size in bytes. Text that does not fit is cut to leave room for a terminator and
 * reported on the trace channel. The object stays trivially copyable, so it can be moved around as
 * the plain bytes of a record.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>

#include "coreservices.h"
#include "lcglobals.h"
#include "lcstring.h"

TEST(lcStringFixed, OverLongTextIsCutAndReported)
{
    cTestCoreServices tServices;
    struct sCase
    {
        uint32_t m_uLength;
        uint32_t m_uHeld;
        bool m_bReported;
    };
    // The terminator takes one of the 36 bytes, so 35 characters fit and 36 already lose one.
    const sCase aCases[] = {{35, 35, false}, {36, 35, true}, {40, 35, true}, {0, 0, false}};
    for (const sCase& c : aCases)
    {
        SCOPED_TRACE(c.m_uLength);
        // Reports accumulate, so without this a cut in one case would make HasReport true in the
        // next, such as the empty text after the 40-character one.
        tServices.ClearReports();
        const std::string sText(c.m_uLength, 'x');
        lcStringFixed<36> s;
        s.AssignText(sText.c_str());
        EXPECT_EQ(s.GetLength(), c.m_uHeld);
        EXPECT_EQ(std::strlen(s.GetText()), c.m_uHeld);
        EXPECT_EQ(tServices.HasReport(E_ERRORCHANNEL_TRACE, "Size too long"), c.m_bReported);
    }
    tServices.ClearReports();
    lcStringFixed<36> s;
    s.AssignText(std::string(40, 'y').c_str());
    EXPECT_TRUE(tServices.HasReport(E_ERRORCHANNEL_TRACE, "Size too long 40 instead of 36"));
}

TEST(lcStringFixed, WideTextHoldsHalfTheBufferMinusOne)
{
    cTestCoreServices tServices;
    const std::u16string sLong(20, u'w');
    lcStringFixed<30> s;
    // Thirty bytes hold 15 two-byte units, one of them the terminator, leaving 14; the report
    // counts bytes, 20 * 2 = 40.
    s.AssignString(lcStringAlloc::FromWideLiteral(sLong.c_str()));
    EXPECT_TRUE(s.IsWide());
    EXPECT_EQ(s.GetLength(), 14u);
    EXPECT_EQ(std::u16string(s.GetWideText()), std::u16string(14, u'w'));
    EXPECT_TRUE(tServices.HasReport(E_ERRORCHANNEL_TRACE, "Size too long 40 instead of 30"));

    tServices.ClearReports();
    s.AssignString(lcStringAlloc::FromWideLiteral(u"short"));
    EXPECT_EQ(std::u16string(s.GetWideText()), u"short");
    EXPECT_EQ(tServices.CountReports(E_ERRORCHANNEL_TRACE), 0);
}

TEST(lcStringFixed, CopiesAreIndependentPlainBytes)
{
    cTestCoreServices tServices;
    lcStringFixed<126> a;
    a.AssignText("level");
    lcStringFixed<126> b(a);
    a.AssignText("other");
    EXPECT_STREQ(b.GetText(), "level");
    EXPECT_EQ(b.GetLength(), 5u);
    b = a;
    EXPECT_STREQ(b.GetText(), "other");
    static_assert(sizeof(lcStringFixed<126>) == 128, "length word and buffer, as records carry it");
    static_assert(sizeof(lcStringFixed<36>) == 38);
    static_assert(std::is_trivially_copyable_v<lcStringFixed<254>>, "records travel as bytes");

    lcStringFixed<30> sEmpty;
    sEmpty.AssignString(lcStringAlloc());
    EXPECT_EQ(sEmpty.GetLength(), 0u);
    EXPECT_STREQ(sEmpty.GetText(), "");
}
