/*
 * Loads short ini texts from memory and checks the clip planes, clear colour and near plane width
 * that lgCameraSettings::ReadIni makes of them. Every table row gets its own ini and fresh
 * settings.
 */
#include "lgcamerasettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "coreservices.h"
#include "lcini.h"
#include "lcinimanager.h"
#include "lcstreammem.h"

namespace
{
// Copies the text into a memory stream of the same size and loads that; the caller gives the
// result back through g_pIniManager->Release.
lcIni* Parse(const std::string& sBytes)
{
    lcStreamMem tStream;
    tStream.Open(static_cast<uint32_t>(sBytes.size()), 0, false);
    if (!sBytes.empty())
        std::memcpy(tStream.GetBuffer(), sBytes.data(), sBytes.size());
    // The bytes went straight into the buffer, so the stream is set to reading before Load takes
    // it.
    tStream.m_eMode = lcStream::E_IO_MODE_READ;
    return g_pIniManager->Load(tStream);
}
} // namespace

TEST(lgCameraSettings, ReadsTheCameraSectionOverTheDefaults)
{
    cTestCoreServices sCore;
    struct sCase
    {
        const char* m_pName;
        std::string m_sText;
        float m_fFar, m_fNear;
        uint8_t m_aColour[3];
    } aCases[] = {
        {"no section", "[Other]\r\nFarClip = 5\r\n", 20000.0f, 0.1f, {0, 0, 0}},
        {"planes only", "[Camera]\r\nFarClip = 500\r\nNearClip = 0.5\r\n", 500.0f, 0.5f, {0, 0, 0}},
        {"colour", "[Camera]\r\nColor = 10, 20, 30\r\n", 20000.0f, 0.1f, {10, 20, 30}},
        {"colour cut to a byte",
         "[Camera]\r\nColor = 300, 255.9, 0\r\n",
         20000.0f,
         0.1f,
         {44, 255, 0}},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        lcIni* pIni = Parse(r.m_sText);
        ASSERT_NE(pIni, nullptr);
        lgCameraSettings sSettings;
        sSettings.m_aClearColor[0] = 99; // replaced by the defaults first
        sSettings.ReadIni(*pIni);
        EXPECT_EQ(sSettings.m_fFarPlane, r.m_fFar);
        EXPECT_EQ(sSettings.m_fNearPlane, r.m_fNear);
        // Fractions are dropped and only the low byte stays: 300 gives 300 - 256 = 44, 255.9 gives
        // 255.
        EXPECT_EQ(sSettings.m_aClearColor[0], r.m_aColour[0]);
        EXPECT_EQ(sSettings.m_aClearColor[1], r.m_aColour[1]);
        EXPECT_EQ(sSettings.m_aClearColor[2], r.m_aColour[2]);
        // Color lists three numbers; the fourth byte is 255 with or without the key.
        EXPECT_EQ(sSettings.m_aClearColor[3], 255);
        EXPECT_NEAR(sSettings.m_fNearPlaneWidth, 2.0f * r.m_fNear, 1e-6f); // tan(45 deg) = 1
        g_pIniManager->Release(pIni);
    }
}
