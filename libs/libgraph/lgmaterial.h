#pragma once
#include <cstdint>

#include "lcstring.h" // name and texture names, held by value

class lcStream;
class lgTexture;

// How one subset of an atomic is shaded: colours, textures and the style bits that choose its
// effect and technique. Made by the device, filled from the material record of an object file.
// Textures come from the resource cache (g_pCache) and go back to it when the material dies.
class lgMaterial
{
public:
    enum : uint32_t
    {
        k_STYLE_AMBIENT = 0x1,
        k_STYLE_DIFFUSE = 0x2,
        k_STYLE_SPECULAR = 0x4,
        k_STYLE_TEXTURED = 0x8,
        k_STYLE_ANIM_CLAMP = 0x10,
        k_STYLE_ALPHA = 0x20,
        k_STYLE_SELF_ILLUM = 0x40,
        k_STYLE_ENV_MAP = 0x80,
        k_STYLE_ANIMATED = 0x100,
        k_STYLE_SKYBOX = 0x200,
        k_STYLE_LIGHT_RAY = 0x400,
        k_STYLE_WATER = 0x800,
        k_STYLE_BUBBLE = 0x1000,
        k_STYLE_CAR_PAINT = 0x2000,
        k_STYLE_SPECULAR_MAP = 0x4000,
        k_STYLE_BUMP = 0x8000,
        k_STYLE_LENS_FLARE = 0x10000,
        k_STYLE_CAR_GLASS = 0x20000,
        k_STYLE_SHINY_ILLUM = 0x40000
    };

    lgMaterial();
    virtual ~lgMaterial(); // gives its textures back to the cache
    lgMaterial(const lgMaterial&) = delete;
    lgMaterial& operator=(const lgMaterial&) = delete;

    // Colours as four bytes R, G, B, A in a little-endian word (R in the low byte).
    virtual void SetAmbientColor(uint32_t uRgba);
    virtual void SetDiffuseColor(uint32_t uRgba);
    virtual void SetSpecular(float fGlossiness);
    virtual void SetEnvMap(float fCoefficient, const lcStringAlloc& rName);
    virtual void SetSelfIllum(float fSelfIllum);
    // Effect switches; the Direct3D material adds their parameter blocks and material files.
    virtual void SetWater(bool bOn);
    virtual void SetBubble(bool bOn); // base: bubble and alpha-blended together
    virtual void SetCarPaint(bool bOn);
    virtual void SetCarGlass(bool bOn);
    virtual void SetShinyIllum(bool bOn);
    virtual void SetBump(bool bOn);
    virtual void SetLensFlare(bool bOn);
    virtual bool Equals(const lgMaterial& rOther) const;
    virtual uint32_t GetAmbientColor() const;
    virtual uint32_t GetDiffuseColor() const;
    // Texture of dimension 2 with mip-maps from the cache; "%s not loaded" when it cannot be had.
    // Sets the textured bit in every case; the name is kept for writing the record.
    virtual void SetTexture(const lcStringAlloc& rName);
    // Names the texture and sets the textured bit without loading anything (tools).
    void SetTextureName(const lcStringAlloc& rName);
    // The material record of object files, both ways; false at the first short transfer. After
    // reading: the material animation "Materials/" + name (g_pAnimManager), then the effect
    // switches of the record's style bits.
    virtual bool ReadWrite(lcStream& rStream);

    const lcStringAlloc& GetTextureName() const { return m_sTextureName; }
    lgTexture* GetTexture() const { return m_pTexture; }
    lgTexture* GetEnvMap() const { return m_pEnvMap; }
    lgTexture* GetSpecMap() const { return m_pSpecMap; }

    uint32_t m_Style = k_STYLE_DIFFUSE;
    lcStringAlloc m_sName;
    uint32_t m_ID = UINT32_MAX; // position in the definition's material list
    float m_fSpecularGlossiness = 0.0f;
    float m_fSpecularLevel = 0.0f;
    float m_fEnvCoefficient = 0.0f;
    float m_fSelfIllum = 0.0f;
    int32_t m_iAnimation = -1;
    float m_afDiffuse[4] = {127.0f / 255.0f, 127.0f / 255.0f, 127.0f / 255.0f, 1.0f};
    float m_afAmbient[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_afSpecular[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_afEmissive[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_fPower = 1.0f;

protected:
    bool TransferColors(lcStream& rStream);
    bool TransferMaps(lcStream& rStream);
    void ApplyStyleSwitches();
    void SetStyle(uint32_t uBits, bool bOn) { m_Style = bOn ? (m_Style | uBits) : (m_Style & ~uBits); }
    // A texture of the cache (mip-mapped); "%s not loaded" and null when it cannot be had.
    static lgTexture* FetchTexture(const lcStringAlloc& rName, uint32_t uDimension);
    // Gives the texture back to the cache (when there is one) and clears the pointer.
    static void GiveBack(lgTexture*& rpTexture);

    lgTexture* m_pTexture = nullptr;     // from the cache, released by the destructor
    lgTexture* m_pEnvMap = nullptr;      // from the cache, released by the destructor
    lgTexture* m_pSpecMap = nullptr;     // from the cache, released by the destructor
    lcStringAlloc m_sTextureName;        // as the record names it, loaded or not
    lcStringAlloc m_sEnvMapName;
};
