#pragma once
#include <cstdint>

#include "lgmatrix.h" // lgMatrix, held by value
#include "lgobject.h" // sObjectLighting, returned by value

class cEngines;
struct P3d;
struct sBillboardDatas;
struct sCollisionObjectSettings;
struct sLightSettings;

// What an atomic hands to its graph object: bit 0 transparency, bit 1 the second creation
// flag, bit 2 no shadow on the lightmaps, bit 3 a further draw option, bit 4 dynamic lighting.
struct sAtomicDrawSettings
{
    uint8_t m_uFlags = 0;
    uint8_t m_uEnabled = 1;
    float m_fFadeDistance = 0.0f;
};

// One element of a resident object: a placement relative to the resident and at most one engine
// object id, under which the engines keep what is drawn and what collides. Owned and placed by
// its resident; creates and destroys its engine objects. Main thread only.
class cAtomicObject
{
public:
    static constexpr float k_MATERIAL_FADE_DISTANCE = 600.0f;

    virtual ~cAtomicObject(); // "close before destroy"
    // uOwner: the resident id registered as owner of every engine object the atomic creates.
    virtual void Init(cEngines* pEngines, uint32_t uOwner, bool bFirstFlag, bool bSecondFlag);
    virtual void Close();
    virtual void PreUpdate() {}
    virtual void PostUpdate() {}
    virtual void UpdateSubObject(uint32_t uView) { (void)uView; }

    // Creators: each takes a fresh engine object id and registers the owner first.
    void CreateCollisionRay(const sCollisionObjectSettings& rSettings, const P3d& rPosition,
                            float fLength, bool bRayFlag);
    void CreateCollisionPlane(const sCollisionObjectSettings& rSettings);
    void CreateCollisionBox(const sCollisionObjectSettings& rSettings, const P3d& rPosition,
                            const P3d& rLengths);
    void CreateCollisionSphere(const sCollisionObjectSettings& rSettings, const P3d& rPosition,
                               float fRadius);
    void CreateCollisionCylinder(const sCollisionObjectSettings& rSettings, const P3d& rPosition,
                                 float fRadius, float fLength);
    void CreateCollisionCapsule(const sCollisionObjectSettings& rSettings, const P3d& rPosition,
                                float fRadius, float fLength);
    void CreateFXRay(const P3d& rOffset);
    void CreateBillboard(const sBillboardDatas& rBillboard, const P3d& rOffset);
    // A part name that the graph object of uPartObjectID (0: this one) has becomes the local
    // matrix; a part not found leaves it unchanged.
    void CreateMesh(const sCollisionObjectSettings& rSettings, const char* pFile,
                    const char* pSecondFile, bool bDrawBit3, bool bDrawBit2, const char* pPartName,
                    uint32_t uPartObjectID, bool bCollisionMesh, bool bDrawBit4,
                    float fFadeDistance);
    void CreateMeshEx(const sCollisionObjectSettings& rSettings, const char* pFile,
                      const char* pSecondFile, bool bDrawBit2, bool bCollisionMesh, bool bDrawBit4,
                      float fFadeDistance);
    // Aims the atomic's projected shadow from a light; the position must be finite.
    // Aims this atomic's caster shadow from the light and draws it for the frame.
    void UpdateShadowCaster(const P3d& rLightPosition, const P3d& rLightDirection,
                            const sLightSettings& rLight);
    // Closes and deletes the caster shadows made for this atomic's object.
    void RemoveShadows();

    uint32_t GetObjectID() const { return m_uObjectID; }
    uint32_t GetOwner() const { return m_uOwner; }
    bool IsInit() const { return m_bInit; }
    bool HasGraphObject() const { return m_bHasGraphObject; }
    bool HasKeyedAnimation() const { return m_bKeyedAnimation; }
    bool HasSubObjects() const { return m_bHasSubObjects; }
    bool HasObjectAnimation() const { return m_bObjectAnimation; }
    bool HasMaterialFlag() const { return m_bMaterialFlag; }
    const sAtomicDrawSettings& GetDrawSettings() const { return m_sDrawSettings; }
    static sObjectLighting ToLighting(const sAtomicDrawSettings& rSettings);

    lgMatrix m_mRelativePosition; // local placement; changed until the resident pushed it
    lgMatrix m_mWorld;            // local x the resident's display matrix

protected:
    void CloseAtomic();
    uint32_t NewObjectID();
    void TakeGraphFlags();
    // The record goes to the graph object as its lighting settings (ToLighting); a refusal is
    // reported with pProblem followed by pFile, ignored when pProblem is null.
    void SetDrawSettings(uint8_t uFlags, float fFadeDistance, const char* pProblem,
                         const char* pFile = "");
    void PlaceAt(const P3d& rPosition);

    bool m_bInit = false;
    cEngines* m_pEngines = nullptr; // borrowed
    uint32_t m_uOwner = 0;
    uint32_t m_uObjectID = 0; // 0: no engine object
    bool m_bHasGraphObject = false;
    bool m_bKeyedAnimation = false;
    bool m_bFirstFlag = false;
    bool m_bSecondFlag = false;
    bool m_bMaterialFlag = false;
    bool m_bObjectAnimation = false;
    bool m_bHasSubObjects = false;
    sAtomicDrawSettings m_sDrawSettings;
};
