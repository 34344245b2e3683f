/*
 * Fills a camera record from its defaults and the level's "Camera" section, then derives the
 * near-plane width.
 */
#include "lgcamerasettings.h"

#include <cmath>

#include "lcini.h"
#include "p3d.h"

void lgCameraSettings::ReadIni(lcIni& rIni)
{
    *this = lgCameraSettings();
    if (rIni.FindSection("Camera"))
    {
        m_fFarPlane = rIni.GetFloatDefault("Camera", "FarClip", m_fFarPlane);
        m_fNearPlane = rIni.GetFloatDefault("Camera", "NearClip", m_fNearPlane);
        // FindKey takes no section name, so the section is selected again after the reads above.
        if (rIni.FindSection("Camera") && rIni.FindKey("Color"))
        {
            P3d vColor;
            rIni.ReadVector3(vColor);
            // Converted to an integer, then cut to its low byte: 300 gives 44.
            m_aClearColor[0] = (uint8_t)(int32_t)vColor.x;
            m_aClearColor[1] = (uint8_t)(int32_t)vColor.y;
            m_aClearColor[2] = (uint8_t)(int32_t)vColor.z;
        }
    }
    // Computed last to follow a changed NearClip: 0.5 at the default field of view gives 2 x 0.5 x
    // 1 = 1.
    m_fNearPlaneWidth = 2.0f * m_fNearPlane * std::tan(m_fFieldOfView / 2.0f);
}
