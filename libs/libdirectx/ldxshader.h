#pragma once
#include <cstdint>

#include "lcarray.h" // techniques, held by value

class ldxDevice;
class lgMaterial;
class lgMatrix;
class lgTexture;
struct ID3DXEffect;
struct IDirect3DDevice9;
struct IDirect3DBaseTexture9;

// One effect file of the renderer: the compiled effect, its standard parameters (by semantic)
// and the techniques its class registers under technique keys. The fifteen classes derived from
// it know their file's techniques and parameters and turn materials, light sets and parameter
// records into parameter values. Main thread only.
class ldxShader
{
public:
    // One row of a class's key table: the technique, and the one taken when the device refuses it.
    struct sTechniqueEntry
    {
        uint32_t m_uKey;
        const char* m_pName;
        const char* m_pFallback; // null: none
    };
    struct sTechnique
    {
        uint32_t m_uKey;
        const char* m_hTechnique; // null when the file lacks it
        const char* m_pName;      // the name the handle was asked for
    };

    ldxShader() = default;
    virtual ~ldxShader(); // releases the effect
    ldxShader(const ldxShader&) = delete;
    ldxShader& operator=(const ldxShader&) = delete;

    // A zero-filled parameter record of the class (LC_ALLOC, owned by the caller; LC_FREE it),
    // or null for classes without one.
    virtual void* CreateParams() const { return nullptr; }
    virtual void SetParams(const void* pParams) { (void)pParams; }
    virtual void SetMaterial(const lgMaterial& rMaterial) { (void)rMaterial; }
    // The light set of an object: 50 floats with one ranged light, 62 with two.
    virtual void SetLights(const float* pLightSet, uint32_t uRangedLights)
    {
        (void)pLightSet, (void)uRangedLights;
    }
    // No light carries a shadow map: nothing is fed and the current light stays 0.
    virtual void SetShadowLight(int32_t iLight, const lgMatrix& rWorld);
    // The car's two paint colours, four floats each.
    virtual void SetPaintColours(const float* pFirst, const float* pThird)
    {
        (void)pFirst, (void)pThird;
    }
    virtual void Begin(uint32_t& rPasses);
    virtual void End();
    virtual void InitHandles() = 0;

    // Reads "Bin/shaders/" + (anisotropic or linear) + file + "o" through the device's file
    // buffer and creates the effect (flags 0x801, or 0x800 with the effect flag). A failure
    // reports "Failed loading shader %s" and leaves no effect.
    bool Load(ldxDevice* pDevice, const char* pFile, uint32_t uEffectFlag);
    // Traces by name every registered technique the file lacks or the device refuses, and every
    // parameter of the class the file lacks; false when there is one (or no effect at all).
    bool Validate(const char* pFile) const;

    ID3DXEffect* GetEffect() const { return m_pEffect; }
    const sTechnique* FindTechnique(uint32_t uKey) const;
    const lcArray<sTechnique>& GetTechniques() const { return m_aTechniques; }
    int32_t GetShadowLight() const { return m_iShadowLight; }

    // Standard parameters, each set only when the file has it.
    void SetMatrices(const lgMatrix& rWorld, const lgMatrix& rView, const lgMatrix& rAll);
    void SetCamera(const float* pEye, const float* pDirection);
    void SetLightMap(IDirect3DBaseTexture9* pTexture);
    void SetTextureAnime(const lgMatrix& rMatrix);
    void SetTime(float fSeconds);
    void SetSelfIllum(float fSelfIllum);

protected:
    // Floats of a light set as the effects take it: one ranged light (200 bytes) or two (248).
    static constexpr uint32_t k_LIGHT_SET_ONE = 50;
    static constexpr uint32_t k_LIGHT_SET_TWO = 62;

    // Appends the table's techniques in order (a fallback when the first is refused).
    void RegisterTechniques(const sTechniqueEntry* pTable, uint32_t uCount);
    // The parameter's handle; the name is kept for Validate when the file lacks it.
    const char* FetchParam(const char* pName);
    void SetColour(const char* hParam, const float* pRgba);
    void SetTexture(const char* hParam, const lgTexture* pTexture);
    void SetFloat(const char* hParam, float fValue);
    void SetFloats(const char* hParam, const float* pValues, uint32_t uCount);
    // Ambient colour and self-illumination, the start of most materials.
    void SetAmbient(const char* hAmbient, const lgMaterial& rMaterial);
    // Each only for a material with the matching style bit: its texture (textured), glossiness
    // and level (specular), environment texture and coefficient (environment mapped).
    void SetMaterialTexture(const char* hTexture, const lgMaterial& rMaterial);
    void SetSpecular(const char* hGloss, const char* hLevel, const lgMaterial& rMaterial);
    void SetEnvironment(const char* hEnvMap, const char* hCoeff, const lgMaterial& rMaterial);

    ID3DXEffect* m_pEffect = nullptr;         // owned reference
    IDirect3DDevice9* m_pD3dDevice = nullptr; // borrowed from the device that loaded it
    uint32_t m_uEffectFlag = 0;
    const char* m_hSelfIllum = nullptr;
    lcArray<sTechnique> m_aTechniques;
    const char* m_hWorldViewProjection = nullptr;
    const char* m_hWorld = nullptr;
    const char* m_hWorldView = nullptr;
    const char* m_hCameraPosition = nullptr;
    const char* m_hCameraDirection = nullptr;
    const char* m_hLightMap = nullptr;
    const char* m_hTextureAnime = nullptr;
    const char* m_hTime = nullptr;
    const char* m_hLightShadowMap = nullptr;
    const char* m_hLightShadowProj = nullptr;
    int32_t m_iShadowLight = 0;
    lcArray<const char*> m_aMissingParams; // names the file lacks
};
