/*
 * Keeps a material's colours, texture names and style bits, and moves them to and from the record
 * of an object file. The style word goes near the front and decides which fields follow, so
 * reading and writing must test the same bits in the same order. Colours, maps and factors that
 * are read pass through the virtual setters, which also set style bits and fetch textures, so a
 * derived material can act on them. A setter gives its old texture back to the cache before it
 * takes the next.
 */
#include "lgmaterial.h"

#include "lcglobals.h"
#include "lgcheck.h"
#include "lganimmanager.h"
#include "lgrecordio.h"
#include "lgresourcecache.h"
#include "lgtexture.h"

namespace
{
// The low byte goes to pOut[0]; 0x80 there becomes 128 / 255, about 0.502.
void FromBytes(uint32_t uRgba, float* pOut)
{
    for (uint32_t i = 0; i < 4; ++i)
        pOut[i] = static_cast<float>((uRgba >> (8 * i)) & 0xFF) / 255.0f;
}

// Truncates instead of rounding: 0.5 gives 127.5, stored as 127. Channels belong in 0 to 1; the
// mask keeps a larger one out of its neighbours but wraps it.
uint32_t ToBytes(const float* pIn)
{
    uint32_t uRgba = 0;
    for (uint32_t i = 0; i < 4; ++i)
        uRgba |= (static_cast<uint32_t>(pIn[i] * 255.0f) & 0xFF) << (8 * i);
    return uRgba;
}
} // namespace

lgTexture* lgMaterial::FetchTexture(const lcStringAlloc& rName, uint32_t uDimension)
{
    // With no cache the result is null and meets the same check as a failed load.
    lgTexture* pTexture =
        g_pCache != nullptr ? g_pCache->GetTexture(rName, uDimension, true) : nullptr;
    LG_CHECK(pTexture != nullptr, "m_pTexture", "%s not loaded", rName.GetText());
    return pTexture;
}

void lgMaterial::GiveBack(lgTexture*& rpTexture)
{
    if (rpTexture != nullptr && g_pCache != nullptr)
        g_pCache->ReleaseTexture(rpTexture);
    rpTexture = nullptr;
}

lgMaterial::lgMaterial()
{
    LG_CHECK(g_pCache != nullptr, "g_pCache != NULL");
}

lgMaterial::~lgMaterial()
{
    GiveBack(m_pTexture);
    GiveBack(m_pEnvMap);
    GiveBack(m_pSpecMap);
    // A negative index means that no animation was added.
    if (m_iAnimation >= 0 && g_pAnimManager != nullptr)
        g_pAnimManager->ReleaseAnimation(static_cast<uint32_t>(m_iAnimation));
}

void lgMaterial::SetAmbientColor(uint32_t uRgba)
{
    FromBytes(uRgba, m_afAmbient);
    m_Style |= k_STYLE_AMBIENT;
}

void lgMaterial::SetDiffuseColor(uint32_t uRgba)
{
    FromBytes(uRgba, m_afDiffuse);
    m_Style |= k_STYLE_DIFFUSE;
}

void lgMaterial::SetSpecular(float fGlossiness)
{
    m_fSpecularGlossiness = fGlossiness;
    // The record carries the glossiness alone, so the level is fixed here.
    m_fSpecularLevel = 1.0f;
    m_Style |= k_STYLE_SPECULAR;
}

void lgMaterial::SetEnvMap(float fCoefficient, const lcStringAlloc& rName)
{
    GiveBack(m_pEnvMap);
    m_sEnvMapName.Assign(rName);
    m_pEnvMap = FetchTexture(rName, 3);
    m_fEnvCoefficient = fCoefficient;
    m_Style |= k_STYLE_ENV_MAP;
}

void lgMaterial::SetSelfIllum(float fSelfIllum)
{
    m_fSelfIllum = fSelfIllum;
    m_Style |= k_STYLE_SELF_ILLUM;
}

void lgMaterial::SetWater(bool bOn)
{
    SetStyle(k_STYLE_WATER, bOn);
}

void lgMaterial::SetBubble(bool bOn)
{
    // Both bits move together, so switching off clears the alpha bit however it was set.
    SetStyle(k_STYLE_BUBBLE | k_STYLE_ALPHA, bOn);
}

void lgMaterial::SetCarPaint(bool bOn)
{
    SetStyle(k_STYLE_CAR_PAINT, bOn);
}

void lgMaterial::SetCarGlass(bool bOn)
{
    SetStyle(k_STYLE_CAR_GLASS, bOn);
}

void lgMaterial::SetShinyIllum(bool bOn)
{
    SetStyle(k_STYLE_SHINY_ILLUM, bOn);
}

void lgMaterial::SetBump(bool bOn)
{
    SetStyle(k_STYLE_BUMP, bOn);
}

void lgMaterial::SetLensFlare(bool bOn)
{
    SetStyle(k_STYLE_LENS_FLARE, bOn);
}

bool lgMaterial::Equals(const lgMaterial& rOther) const
{
    // Self-illumination is compared whatever the style, but a map's name only when its bit is set.
    // Colours and glossiness take no part, so materials that differ only in these count as equal.
    if (m_Style != rOther.m_Style || m_fSelfIllum != rOther.m_fSelfIllum)
        return false;
    if ((m_Style & k_STYLE_TEXTURED) && !m_sTextureName.EqualsNoCase(rOther.m_sTextureName))
        return false;
    return !(m_Style & k_STYLE_ENV_MAP) || (m_sEnvMapName.EqualsNoCase(rOther.m_sEnvMapName) &&
                                           m_fEnvCoefficient == rOther.m_fEnvCoefficient);
}

uint32_t lgMaterial::GetAmbientColor() const
{
    return ToBytes(m_afAmbient);
}

uint32_t lgMaterial::GetDiffuseColor() const
{
    return ToBytes(m_afDiffuse);
}

void lgMaterial::SetTexture(const lcStringAlloc& rName)
{
    GiveBack(m_pTexture);
    m_sTextureName.Assign(rName);
    m_pTexture = FetchTexture(rName, 2);
    m_Style |= k_STYLE_TEXTURED;
}

void lgMaterial::SetTextureName(const lcStringAlloc& rName)
{
    // The old texture goes back first, so the pointer does not outlast the name it was loaded by.
    GiveBack(m_pTexture);
    m_sTextureName.Assign(rName);
    m_Style |= k_STYLE_TEXTURED;
}

bool lgMaterial::ReadWrite(lcStream& rStream)
{
    // The style must be known before the calls below, which use it to tell which fields the record
    // holds.
    if (!lgTransferString(rStream, m_sName) || !lgTransfer(rStream, m_Style))
        return false;
    if (!TransferColors(rStream) || !TransferMaps(rStream))
        return false;
    // Comes last because it needs the name and the complete style word.
    if (lgIsReading(rStream))
        ApplyStyleSwitches();
    return true;
}

void lgMaterial::ApplyStyleSwitches()
{
    // The index test keeps a second read from adding another animation, as the destructor releases
    // just one. A material named "Fire" asks for "Materials/Fire".
    if ((m_Style & k_STYLE_ANIMATED) && g_pAnimManager != nullptr && m_iAnimation < 0)
    {
        lcStringAlloc sName;
        sName.Format("Materials/%s", m_sName.GetText());
        m_iAnimation = static_cast<int32_t>(g_pAnimManager->AddAnimation(sName));
    }
    // The tests use a copy because the switches write m_Style; SetBubble, for one, adds the alpha
    // bit.
    const uint32_t s = m_Style;
    if (s & k_STYLE_WATER)
        SetWater(true);
    if (s & k_STYLE_BUBBLE)
        SetBubble(true);
    if (s & k_STYLE_CAR_PAINT)
        SetCarPaint(true);
    if (s & k_STYLE_CAR_GLASS)
        SetCarGlass(true);
    if (s & k_STYLE_SHINY_ILLUM)
        SetShinyIllum(true);
    if (s & k_STYLE_BUMP)
        SetBump(true);
}

bool lgMaterial::TransferColors(lcStream& rStream)
{
    const bool bReading = lgIsReading(rStream);
    uint32_t uWord = 0;
    if (m_Style & k_STYLE_AMBIENT)
    {
        // Loaded before the transfer: writing sends this value, reading replaces it.
        uWord = GetAmbientColor();
        if (!lgTransfer(rStream, uWord))
            return false;
        if (bReading)
            SetAmbientColor(uWord);
    }
    // The stored diffuse word becomes the ambient colour, the base colour of every effect.
    if (m_Style & k_STYLE_DIFFUSE)
    {
        uWord = GetDiffuseColor();
        if (!lgTransfer(rStream, uWord))
            return false;
        // In a record with both colours this word comes second and replaces the ambient one. The
        // setter also sets the ambient bit, but its test has already been passed, so the layout
        // being read does not shift.
        if (bReading)
            SetAmbientColor(uWord);
    }
    if (m_Style & k_STYLE_SPECULAR)
    {
        float fGlossiness = m_fSpecularGlossiness;
        if (!lgTransfer(rStream, fGlossiness))
            return false;
        if (bReading)
            SetSpecular(fGlossiness);
    }
    return true;
}

bool lgMaterial::TransferMaps(lcStream& rStream)
{
    const bool bReading = lgIsReading(rStream);
    if (m_Style & k_STYLE_TEXTURED)
    {
        lcStringAlloc sName(m_sTextureName);
        if (!lgTransferString(rStream, sName))
            return false;
        // A texture that cannot be loaded does not fail the record; its name and style bit stay.
        if (bReading)
            SetTexture(sName);
    }
    if (m_Style & k_STYLE_SELF_ILLUM)
    {
        float fSelfIllum = m_fSelfIllum;
        if (!lgTransfer(rStream, fSelfIllum))
            return false;
        if (bReading)
            SetSelfIllum(fSelfIllum);
    }
    if (m_Style & k_STYLE_ENV_MAP)
    {
        float fCoefficient = m_fEnvCoefficient;
        lcStringAlloc sName(m_sEnvMapName);
        // The coefficient precedes the name in the record.
        if (!lgTransfer(rStream, fCoefficient) || !lgTransferString(rStream, sName))
            return false;
        if (bReading)
            SetEnvMap(fCoefficient, sName);
    }
    return true;
}
