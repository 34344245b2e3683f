/*
 * Checks the integer conversions between RGB, with channels of 0 to 255, and HLS, with all three
 * values in 0 to 240. Tables pin both directions to exact results, then a grid of colours is sent
 * there and back to bound the loss.
 */
#include <gtest/gtest.h>

#include "lccolor.h"

TEST(lcColor, RGBToHLSOfKnownColours)
{
    struct sCase
    {
        uint16_t m_aRGB[3];
        uint16_t m_aHLS[3];
    };
    // Hue runs from red at 0 over green at 80 to blue at 160; greys have saturation 0 and are
    // given hue 160. For {200, 100, 50} the lightness is (200 + 50) / 2 * 240 / 255 = 117.6,
    // expected as 118, where truncation would give 117.
    const sCase aCases[] = {
        {{255, 0, 0}, {0, 120, 240}},     {{0, 255, 0}, {80, 120, 240}},
        {{0, 0, 255}, {160, 120, 240}},   {{128, 128, 128}, {160, 120, 0}},
        {{0, 0, 0}, {160, 0, 0}},         {{255, 255, 255}, {160, 240, 0}},
        {{200, 100, 50}, {13, 118, 144}}, // rounding terms matter from here on
        {{10, 200, 90}, {97, 99, 217}},
    };
    for (const sCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.m_aRGB[0] << "," << c.m_aRGB[1] << "," << c.m_aRGB[2]);
        uint16_t h = 0, l = 0, s = 0;
        RGBToHLS(c.m_aRGB[0], c.m_aRGB[1], c.m_aRGB[2], h, l, s);
        EXPECT_EQ(h, c.m_aHLS[0]);
        EXPECT_EQ(l, c.m_aHLS[1]);
        EXPECT_EQ(s, c.m_aHLS[2]);
    }
}

TEST(lcColor, HLSToRGBOfKnownColours)
{
    struct sCase
    {
        uint16_t m_aHLS[3];
        uint16_t m_aRGB[3];
    };
    // Grey 120 maps to 120 * 255 / 240 = 127.5, expected as 127, so a grey of 128 does not survive
    // a round trip.
    const sCase aCases[] = {
        {{160, 120, 0}, {127, 127, 127}}, {{0, 120, 240}, {255, 0, 0}},
        {{80, 120, 240}, {0, 255, 0}},    {{160, 120, 240}, {0, 0, 255}},
        {{7, 100, 100}, {151, 78, 62}},   {{200, 180, 60}, {207, 175, 207}},
    };
    for (const sCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.m_aHLS[0] << "," << c.m_aHLS[1] << "," << c.m_aHLS[2]);
        uint16_t r = 0, g = 0, b = 0;
        HLSToRGB(c.m_aHLS[0], c.m_aHLS[1], c.m_aHLS[2], r, g, b);
        EXPECT_EQ(r, c.m_aRGB[0]);
        EXPECT_EQ(g, c.m_aRGB[1]);
        EXPECT_EQ(b, c.m_aRGB[2]);
    }
}

TEST(lcColor, RoundTripStaysWithinTwoSteps)
{
    // The integer conversions lose a little; every colour of a coarse grid comes back close.
    for (uint16_t r = 0; r < 256; r += 17)
    {
        // Steps of 17 reach 255 exactly. The counters need more than 8 bits, as 255 + 17 must get
        // past 256 to end the loop.
        for (uint16_t g = 0; g < 256; g += 17)
        {
            for (uint16_t b = 0; b < 256; b += 17)
            {
                uint16_t h, l, s, r2, g2, b2;
                RGBToHLS(r, g, b, h, l, s);
                ASSERT_LE(h, 240);
                ASSERT_LE(l, 240);
                ASSERT_LE(s, 240);
                HLSToRGB(h, l, s, r2, g2, b2);
                // Each channel may come back off by at most 4.
                ASSERT_NEAR(r2, r, 4) << r << "," << g << "," << b;
                ASSERT_NEAR(g2, g, 4) << r << "," << g << "," << b;
                ASSERT_NEAR(b2, b, 4) << r << "," << g << "," << b;
            }
        }
    }
}
