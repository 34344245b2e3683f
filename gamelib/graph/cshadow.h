#pragma once
#include <cstdint>

#include "lgcollision.h"     // lgShadowReceiver, the base
#include "lglightmanager.h"  // sLightSettings, held by value
#include "p3d.h"             // P3d, held by value
#include "sdatabankrecords.h" // sShadowSettings, held by value

class lgDevice;
class lgImmediate3D;
class lgObject;
class lgRenderTexture;
class lgTexture;

// A shadow laid as a decal over the triangles that receive it: a caster shadow (an object seen
// from a light) or, in cShadowProjLight, the picture or pool of a projective light. Its box
// collider collects the receiver triangles in the collision pass; the triangles become
// vertices of an Immediate 3D set, drawn in each view. Owned by the resident that made it
// through the shadow manager. Main thread only.
class cShadow : public lgShadowReceiver
{
public:
    static constexpr int32_t k_SHAPE_DIRECTIONAL = 0;
    static constexpr int32_t k_SHAPE_NONE = 5;
    static constexpr uint32_t k_CASTER_VERTICES = 999;
    static constexpr float k_DECAL_LIFT = 0.01f; // units along the receiver's normal
    // Render-texture flags and the post effect of the device.
    static constexpr uint32_t k_RT_POSTEFFECT = 0x1;
    static constexpr uint32_t k_RT_MULTISAMPLE = 0x2;
    static constexpr uint32_t k_POSTEFFECT_BLUR = 1;
    // Any blend but the plain one draws with the shadow technique.
    static constexpr uint32_t k_BLEND_SHADOW = 0;
    // Silhouette targets of the full resolution, half and a quarter of it: a caster far away
    // takes the smallest whose drawn texture still has a texel for each pixel its decal covers.
    static constexpr uint32_t k_SILHOUETTE_LEVELS = 3;
    static constexpr int32_t k_SMALLEST_SILHOUETTE = 32;
    // A kept silhouette is drawn again once any point of the caster would land further than this
    // from where it was drawn, in texels of the drawn texture.
    static constexpr float k_DRIFT_TEXELS = 1.0f;
    // The same for a softened silhouette, whose edges its blur (a deviation of about 2.4 of its
    // texels, across) and its reduction from the drawn silhouette soften: a drift of two of its
    // texels leaves the shadow as one drawn afresh but for a few pixels by a few levels. Each
    // silhouette drawn again costs the frame a wait for the rasteriser.
    static constexpr float k_BLURRED_DRIFT_TEXELS = 2.0f;

    ~cShadow() override; // "close before destroy"
    // The collision services and the device are borrowed and outlive the shadow.
    void Init(uint32_t uCasterID, const sShadowSettings& rSettings, lgCollision* pCollision,
              lgDevice* pDevice);
    virtual void Close();
    // The caster's world position: where the shadow is cast from and how far it reaches.
    virtual void Update(const P3d& rPosition);
    void SetLight(const P3d& rLightPosition, const P3d& rLightDirection,
                  const sLightSettings& rLight);
    // The caster's graph object (borrowed, the graph engine's), drawn into the silhouette.
    void SetCasterObject(const lgObject* pObject) { m_pCasterObject = pObject; }
    // Places the shadow for this frame and rebuilds the receivers when they were asked for. A
    // caster shadow whose decal lies in a view draws its caster's silhouette again when the
    // kept one would no longer match it (the caster turned against the light, its parts moved,
    // the light turned, the target was lost or a smaller or larger one suits its distance). A
    // shadow whose decal lies outside every view draws nothing, its silhouette included.
    void SetCasterPosition(const P3d& rPosition);
    // The next placement draws the silhouette again whatever it shows.
    void ForgetSilhouette() { m_bForgetSilhouette = true; }
    // Before the collision pass: in view in one of the views, and whether new receivers are
    // needed (only then is the box collider enabled and placed).
    void UpdateCasting(uint32_t uViews);
    void BuildReceivers();
    void Draw();
    void ClearDrawn() { m_bDrawn = false; }

    // lgShadowReceiver.
    uint32_t GetCasterID() const override { return m_uCasterID; }
    bool ReserveVertices(uint32_t uCount) override;
    void AddReceiverTriangle(const P3d* pVertices, const P3d& rNormal) override;

    bool IsCaster() const { return m_bShadow; }
    bool IsInit() const { return m_bInit; }
    bool IsDrawn() const { return m_bDrawn; }
    bool NeedsReceivers() const { return m_bRebuild; }
    uint32_t GetVertexCount() const { return m_uVertexCount; }
    uint32_t GetColliderID() const { return m_uColliderID; }
    float GetRealShadowRadius() const { return m_fRealShadowRadius; }
    const P3d& GetLastCasterPosition() const { return m_vLastCasterPosition; }
    const P3d& GetCastedPosition() const { return m_fCastedPosition; }
    const P3d& GetCasterDirection() const { return m_fCasterDirection; }
    const sShadowSettings& GetSettings() const { return m_sShadowSettings; }
    const sLightSettings& GetLightSettings() const { return m_sLightSettings; }
    // The silhouette and its softened copy that the decal draws with.
    const lgRenderTexture* GetRenderTexture() const { return m_pRenderTexture; }
    const lgRenderTexture* GetBlurredTexture() const { return m_pBlurredTexture; }
    uint32_t GetSilhouetteLevel() const { return m_uLevel; }
    uint32_t GetSilhouetteCount() const { return m_uSilhouettes; } // drawn since Init

protected:
    void Reset(const sShadowSettings& rSettings, lgCollision* pCollision, lgDevice* pDevice);
    void ReleaseCommon();
    // (u, v, w) of a world point in the decal square: u, v from 0 to 1 across it, w the depth
    // along the light in units of its side.
    P3d Project(const P3d& rPoint) const;
    void ClearDecalBounds(); // empty: min above max
    bool IsDecalInView() const;
    // A corner of a receiver triangle as drawn: its place, decal coordinates and shade.
    struct sDecalCorner
    {
        P3d m_vAt;
        float m_aUV[2];
        float m_fShade;
    };
    // Cuts the polygon (at most 9 corners after the cut) to the decal's square, u and v from 0
    // to 1: the number of corners left.
    static uint32_t ClipToDecalSquare(sDecalCorner* pCorners, uint32_t uCount);
    uint32_t ChooseLevel() const;
    bool MakeLevel(uint32_t uLevel);
    void MakeSilhouette();

    bool m_bInit = false;
    bool m_bShadow = false; // a caster shadow
    bool m_bDrawn = false;   // drawn this frame
    bool m_bRebuild = false; // receivers to rebuild
    bool m_bComputed = false;
    bool m_bInView = false;
    uint32_t m_uCasterID = 0;
    int32_t m_iLightID = 0;
    uint32_t m_uColliderID = 0;
    sLightSettings m_sLightSettings;
    sShadowSettings m_sShadowSettings;
    P3d m_vLastCasterPosition;
    P3d m_fCastedPosition;  // where the shadow is cast from
    P3d m_fCasterPosition;  // the light's position
    P3d m_fCasterDirection; // the light's direction, unit length
    float m_fRealShadowRadius = 0.0f;
    float m_fLightDistance = 1.0f;
    float m_fMaxVisibleDistance = 250.0f;
    bool m_bMoved = false;
    float m_fObjectRadius = 0.0f; // half the decal's side
    lgTexture* m_pProjectedTexture = nullptr; // from the resource cache
    lgRenderTexture* m_pRenderTexture = nullptr;  // the caster's silhouette, of m_uLevel
    lgRenderTexture* m_pBlurredTexture = nullptr; // the silhouette softened, of m_uLevel
    lgRenderTexture* m_apSilhouettes[k_SILHOUETTE_LEVELS] = {}; // owned, made when first used
    lgRenderTexture* m_apBlurred[k_SILHOUETTE_LEVELS] = {};     // owned, made when first used
    uint32_t m_auBlurredGeneration[k_SILHOUETTE_LEVELS] = {};   // of each blurred target, blurred
    uint32_t m_uLevel = 0;
    uint32_t m_uSilhouettes = 0;
    bool m_bForgetSilhouette = false;
    uint32_t m_uViews = 0;                        // of the last UpdateCasting
    P3d m_vDecalMin, m_vDecalMax;                 // where the decal can darken its receivers
    const lgObject* m_pCasterObject = nullptr;    // borrowed
    lgImmediate3D* m_pVertices = nullptr;     // owned
    uint32_t m_uVertexCount = 0;
    P3d m_vSide, m_vUp, m_vForward, m_vOrigin; // the decal's frame
    lgCollision* m_pCollision = nullptr;      // borrowed
    lgDevice* m_pDevice = nullptr;            // borrowed
};
