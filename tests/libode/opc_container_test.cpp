/*
 * Checks how the word container grows, resets and frees its storage, how face records are laid
 * over its words, and what happens when no services object exists to provide memory.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "coreservices.h"
#include "opc_collisionfaces.h"
#include "opc_container.h"

using namespace Opcode;

TEST(Container, GrowsByDoublingAndKeepsStorageOnReset)
{
    cTestCoreServices services;
    Container c;
    EXPECT_EQ(c.GetCapacity(), 0u);
    // Storage grows only when an add finds it full: the third add turns 2 into 4 and the ninth
    // turns 8 into 16.
    const udword expected[] = {2, 2, 4, 4, 8, 8, 8, 8, 16};
    for (udword i = 0; i < 9; ++i)
    {
        c.Add(i * 10);
        EXPECT_EQ(c.GetCapacity(), expected[i]) << "after add " << i + 1;
    }
    for (udword i = 0; i < 9; ++i)
        EXPECT_EQ(c.GetEntry(i), i * 10);

    const udword* pBefore = c.GetEntries();
    c.Reset();
    c.Add(udword(7)).Add(udword(8));
    EXPECT_EQ(c.GetEntries(), pBefore);
    EXPECT_EQ(c.GetCapacity(), 16u);
    EXPECT_EQ(c.GetNbEntries(), 2u);

    c.Empty();
    EXPECT_EQ(c.GetCapacity(), 0u);
    EXPECT_EQ(c.GetNbEntries(), 0u);
    EXPECT_EQ(c.GetEntries(), nullptr);
    c.Empty(); // a second empty frees nothing more
}

TEST(Container, FloatsKeepTheirBitsAndFacesCountWholeRecords)
{
    cTestCoreServices services;
    CollisionFaces faces;
    faces.AddFace({3, 1.5f, 0.25f, -0.0f});
    faces.Add(udword(1)).Add(udword(2)).Add(udword(3));
    EXPECT_EQ(faces.GetNbEntries(), 7u);
    // A face takes four words, so 7 words hold one whole face and the remainder isn't counted.
    EXPECT_EQ(faces.GetNbFaces(), 1u);
    EXPECT_EQ(faces.GetFaces()[0].mFaceID, 3u);
    EXPECT_EQ(faces.GetFaces()[0].mDistance, 1.5f);
    EXPECT_EQ(faces.GetFaces()[0].mU, 0.25f);
    // Negative zero compares equal to zero, so only the sign bit shows that the bits survived.
    EXPECT_TRUE(std::signbit(faces.GetFaces()[0].mV));
    faces.Reset();
    faces.Add(udword(1)).Add(udword(2)).Add(udword(3));
    EXPECT_EQ(faces.GetNbFaces(), 0u);
}

TEST(Container, WithoutAMemoryManagerAddsNothingAndDoesNotCrash)
{
    Container c;
    c.Add(udword(1));
    EXPECT_EQ(c.GetNbEntries(), 0u);
    EXPECT_FALSE(c.Resize());
}
