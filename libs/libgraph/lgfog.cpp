/*
 * Fills a level's fog record from the current ini section, one key at a time. The record is reset
 * first, so the members handed to the two helpers as fallbacks still hold their defaults.
 */
#include "lgfog.h"

#include <cstdlib>

#include "lcglobals.h"
#include "lcini.h"
#include "lcstring.h"
#include "p3d.h"

namespace
{
float Float(lcIni& rIni, const char* pKey, float fDefault)
{
    // The default stands in for a missing key only; a key whose text is no number gives 0, as atof
    // does.
    return rIni.FindKey(pKey) ? static_cast<float>(std::atof(rIni.GetCurrentValue().GetText()))
                              : fDefault;
}

int32_t Int(lcIni& rIni, const char* pKey, int32_t iDefault)
{
    return rIni.FindKey(pKey) ? rIni.GetCurrentValue().ToInt() : iDefault;
}
} // namespace

void lgFog::ReadIni(lcIni& rIni)
{
    *this = lgFog();
    m_iType = Int(rIni, "Type", m_iType);
    m_fDensity = Float(rIni, "Density", m_fDensity);
    m_fZDensity = Float(rIni, "ZDensity", m_fZDensity);
    m_fZStart = Float(rIni, "ZStart", m_fZStart);
    LC_ASSERT(m_fZStart >= 0.f && m_fZStart <= 1.f, "ZStart ranges from 0 to 1");
    // A negative number wraps to a large unsigned one, so -1 becomes 4294967295 and is reported by
    // the upper bound below.
    m_uMinLocalViews = static_cast<uint32_t>(Int(rIni, "MinLocalViews", 1));
    LC_ASSERT(m_uMinLocalViews >= 1 && m_uMinLocalViews <= k_MAX_LOCAL_VIEWS,
              "MinLocalViews ranges from 1 to %d", static_cast<int32_t>(k_MAX_LOCAL_VIEWS));
    m_fMinFarClip = Float(rIni, "MinFarClip", m_fMinFarClip);
    // The key is read whether present or not: a missing one gives what the reader gives.
    rIni.FindKey("Color");
    P3d vColor;
    rIni.ReadVector3(vColor);
    m_aColor[0] = static_cast<uint8_t>(vColor.x);
    m_aColor[1] = static_cast<uint8_t>(vColor.y);
    m_aColor[2] = static_cast<uint8_t>(vColor.z);
    // Alpha is fixed; the ini colour has only three components.
    m_aColor[3] = 255;
}
