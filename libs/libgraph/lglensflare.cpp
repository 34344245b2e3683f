/*
 * Fills a lens flare from an ini section or from a caller's values, and builds the text key by
 * which flares share a definition. Once past its filename check, either way of filling overwrites
 * every field, so nothing of an earlier flare survives. The key leaves out the cone angle and the
 * placement.
 */
#include "lglensflare.h"

#include <cstdlib>

#include "lcini.h"

void lgLensFlare::ReadIni(lcIni& rIni)
{
    if (!rIni.FindKey("LensFlareFilename"))
        return;
    m_sTextureName = rIni.GetCurrentValue();
    m_fConeAngle = rIni.FindKey("LensFlareConeAngle")
                       ? static_cast<float>(std::atof(rIni.GetCurrentValue().GetText()))
                       : 60.0f;
    m_afLengths[0] = m_afLengths[1] = 1.0f;
    if (rIni.FindKey("LensFlareLengths"))
        rIni.ReadVector2(m_afLengths);
    m_uColor = 0xFFFFFFFFu;
    if (rIni.FindKey("LensFlareColor"))
    {
        int32_t ai[4] = {};
        rIni.ReadInt4(ai);
        // Each channel keeps its low 8 bits, so 256 becomes 0. The values 255, 128, 0, 255 give
        // 0xFF0080FF.
        m_uColor = (uint32_t)(ai[0] & 0xFF) | (uint32_t)(ai[1] & 0xFF) << 8 |
                   (uint32_t)(ai[2] & 0xFF) << 16 | (uint32_t)(ai[3] & 0xFF) << 24;
    }
    P3d vPosition, vDirection(0.0f, 0.0f, 1.0f);
    if (rIni.FindKey("LensFlarePosition"))
        rIni.ReadVector3(vPosition);
    if (rIni.FindKey("LensFlareDirection"))
        rIni.ReadVector3(vDirection);
    m_mPlacement.SetFromDirection(vDirection, vPosition);
}

void lgLensFlare::Set(const lcStringAlloc& rName, float fConeAngle, const float* pLengths,
                      const lgMatrix& rPlacement)
{
    m_sTextureName = rName;
    m_fConeAngle = fConeAngle;
    m_afLengths[0] = pLengths[0];
    m_afLengths[1] = pLengths[1];
    m_mPlacement = rPlacement;
    m_uColor = 0xFFFFFFFFu;
}

void lgLensFlare::MakeKey(lcStringAlloc& rOut) const
{
    lcStringAlloc sSuffix;
    // A white flare of lengths 1 and 2 gets the suffix "1.0000 2.0000 FFFFFFFF".
    sSuffix.Format("%.4f %.4f %02X%02X%02X%02X", static_cast<double>(m_afLengths[0]),
                   static_cast<double>(m_afLengths[1]), m_uColor & 0xFF, (m_uColor >> 8) & 0xFF,
                   (m_uColor >> 16) & 0xFF, m_uColor >> 24);
    rOut = m_sTextureName.RemoveExtension();
    rOut.Append(sSuffix);
}
