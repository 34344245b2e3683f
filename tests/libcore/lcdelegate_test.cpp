/*
 * Checks that copies and assignments of a delegate share one counted implementation, that calls
 * through different handles reach the same object, and that a reset handle calls nothing and
 * returns 0.
 */
#include <gtest/gtest.h>

#include "coreservices.h"
#include "lcdelegate.h"

namespace
{
class cAdder
{
public:
    uint32_t Add(const int32_t* pValue)
    {
        m_iSum += *pValue;
        return static_cast<uint32_t>(m_iSum);
    }
    int32_t m_iSum = 0;
};
} // namespace

TEST(lcDelegate, HandlesShareOneCountedImplementation)
{
    cTestCoreServices tServices; // its leak check fails the test when a count goes wrong
    cAdder tAdder;
    const int32_t iTwo = 2;
    lcDelegate<const int32_t*, uint32_t> tFirst(&tAdder, &cAdder::Add);
    EXPECT_EQ(tFirst.GetRefCount(), 1);
    {
        lcDelegate<const int32_t*, uint32_t> tCopy(tFirst);
        lcDelegate<const int32_t*, uint32_t> tAssigned;
        tAssigned = tCopy;
        // Self-assignment must leave the count alone: tFirst, tCopy and tAssigned make 3.
        tAssigned = tAssigned;
        EXPECT_EQ(tFirst.GetRefCount(), 3);
        EXPECT_EQ(tAssigned.Call(&iTwo), 2u);
    }
    // Both inner handles are gone, so the count is back at 1.
    EXPECT_EQ(tFirst.GetRefCount(), 1);
    EXPECT_EQ(tFirst.Call(&iTwo), 4u);
    EXPECT_EQ(tAdder.m_iSum, 4);
    tFirst.Reset();
    EXPECT_FALSE(tFirst.IsBound());
    EXPECT_EQ(tFirst.Call(&iTwo), 0u);
    EXPECT_EQ(tAdder.m_iSum, 4);
}
