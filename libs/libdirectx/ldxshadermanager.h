#pragma once
#include <cstdint>

#include "lcarray.h" // shaders, held by value

class ldxDevice;
class ldxShader;
class lgMaterial;
class lgMatrix;

// The effects of the renderer, one file each.
enum E_SHADER : uint32_t
{
    E_SHADER_BASIC,
    E_SHADER_BASICENVMAP,
    E_SHADER_BASICBUMPMAP,
    E_SHADER_BASICBUMPENVMAP,
    E_SHADER_IMMEDIATE3D,
    E_SHADER_WATER,
    E_SHADER_BUBBLE,
    E_SHADER_CAR,
    E_SHADER_CARGLASS,
    E_SHADER_SHINYILLUM,
    E_SHADER_SHADOWMAP,
    E_SHADER_TIMEWARP,
    E_SHADER_POSTEFFECT,
    E_SHADER_REFLECTION,
    E_SHADER_ZFOG,
    E_SHADER_MAX
};

// Owns one effect object per file: loads them, lets the render passes pick a technique by key,
// set matrices, camera, material, lights and per-effect parameters, and brackets the passes
// with Begin and End. Exists while the device's shader level is above 0. Every operation on an
// effect not loaded reports "Load shader first" and does nothing. Main thread only.
class ldxShaderManager
{
public:
    static constexpr uint32_t k_NUM_SHADERS = E_SHADER_MAX;

    ldxShaderManager() = default;
    ~ldxShaderManager(); // "close before destroy" when still initialised
    ldxShaderManager(const ldxShaderManager&) = delete;
    ldxShaderManager& operator=(const ldxShaderManager&) = delete;

    // Borrowed device; closes first when initialised.
    void Init(ldxDevice* pDevice);
    // Deletes every loaded shader, last first.
    void Close();
    bool IsInit() const { return m_bInit; }

    // Creates the class of the value and loads its file, once; a file that cannot be created
    // leaves the shader in its slot without an effect.
    void Load(E_SHADER eShader);
    // Every effect in order, then the start-up check: each file must have been created, and
    // carry every technique its class registers (validated by the device) and every parameter
    // it fetches; each failure is reported by file and name. False when one failed.
    bool LoadAll();
    // The first technique registered under the key becomes current; "Technique not found" and
    // false for a key the class does not know (the previous one stays).
    bool SetTechnique(E_SHADER eShader, uint32_t uKey);
    // Eye position and viewing direction, three floats each.
    void SetCamera(E_SHADER eShader, const float* pEye, const float* pDirection);
    void SetParams(E_SHADER eShader, const void* pParams);
    void SetMaterial(E_SHADER eShader, const lgMaterial& rMaterial);
    void SetLights(E_SHADER eShader, const float* pLightSet, uint32_t uRangedLights);
    void SetShadowLight(E_SHADER eShader, int32_t iLight, const lgMatrix& rWorld);
    void SetPaintColours(E_SHADER eShader, const float* pFirst, const float* pThird);
    void SetMatrices(E_SHADER eShader, const lgMatrix& rWorld, const lgMatrix& rView,
                     const lgMatrix& rAll);
    // Makes the effect current and begins it: its pass count (0 without an effect).
    uint32_t Begin(E_SHADER eShader);
    // Ends the current effect; no effect is current afterwards.
    void End(E_SHADER eShader);
    void OnLostDevice();
    void OnResetDevice();

    // The loaded shader of the value, or null.
    ldxShader* GetShader(E_SHADER eShader) const;
    int32_t GetCurrent() const { return m_iCurrent; }

    // The class of the value (LC_NEW); "Unmanaged shader" and null outside 0..14.
    static ldxShader* CreateShader(uint32_t uShader);
    // The file of the value ("BasicShaders.fx" ...), null outside the table.
    static const char* GetFileName(uint32_t uShader);
    // The effect that draws the material at the device's shader level (0..4); the water effect
    // needs level 3 and the "WaterEffect" option.
    static E_SHADER ChooseShader(const lgMaterial& rMaterial, uint32_t uShaderLevel,
                                 bool bWaterEffect);
    // The application's "WaterEffect" display option; on without an application object.
    static bool IsWaterEffectOption();

private:
    ldxShader* Loaded(E_SHADER eShader) const;

    bool m_bInit = false;
    ldxDevice* m_pDevice = nullptr;  // borrowed
    int32_t m_iCurrent = -1;         // between Begin and End, else -1
    lcArray<ldxShader*> m_apShaders; // owned, k_NUM_SHADERS entries, null until loaded
    // A bit per shader whose missing effect was asserted: every draw asks for its shader, and
    // one damaged effect file would otherwise raise a box per draw.
    mutable uint32_t m_uAssertedUnloaded = 0;
};
