/*
 * Fills a mirror description from the current ini section: the whole struct is reset first, so an
 * absent key leaves its default and nothing survives from an earlier read.
 */
#include "lgreflector.h"

#include <cmath>

#include "lcglobals.h"
#include "lcini.h"

void lgReflector::ReadIni(lcIni& rIni)
{
    *this = lgReflector();
    if (rIni.FindKey("ReflectorNormal"))
    {
        rIni.ReadVector3(m_vNormal);
        m_vNormal.Normalize();
    }
    if (rIni.FindKey("ReflectorBlendColor"))
    {
        int32_t ai[4] = {};
        rIni.ReadInt4(ai);
        // Red, green, blue, alpha in that order; each keeps its low 8 bits, so 256 becomes 0.
        m_BlendColor = {static_cast<uint8_t>(ai[0]), static_cast<uint8_t>(ai[1]),
                        static_cast<uint8_t>(ai[2]), static_cast<uint8_t>(ai[3])};
        LC_ASSERT(m_BlendColor.alpha + m_BlendColor.blue + m_BlendColor.green + m_BlendColor.red >
                      0.f,
                  "m_BlendColor.alpha + m_BlendColor.blue + m_BlendColor.green + "
                  "m_BlendColor.red > 0.f");
    }
    if (rIni.FindKey("ReflectorBoxDown"))
        rIni.ReadVector3(m_vBoxDown);
    if (rIni.FindKey("ReflectorBoxUp"))
        rIni.ReadVector3(m_vBoxUp);
}
