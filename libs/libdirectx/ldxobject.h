#pragma once
#include <cstdint>

#include "lcarray.h"  // batches, held by value
#include "lgmatrix.h" // world matrix, held by value
#include "lgobject.h" // base class

class ldxBatch;
class lgFrustum;
class ldxReflectionManager;
struct lgReflector;

// Lighting choice of one instance.
struct sLightingDatas
{
    enum : uint8_t
    {
        k_FLAG0 = 0x1,
        k_LIGHTMAPPED = 0x2,
        k_LIT_BESIDES = 0x4,
        k_FLAG3 = 0x8,
        k_LIT = 0x10
    };
    float* m_pLightSet = nullptr; // owned: 50 floats (one ranged light) or 62 (two)
    uint32_t m_uLightingMode = 4; // 1 lit, 2 lightmap only, 3 lightmap and lights
    uint8_t m_uMaxRangedLights = 1;
    uint8_t m_uFlags = k_LIT;
};

// The Direct3D instance: a world matrix and one batch per atomic of its definition. Deleted by the
// device; the definition outlives it.
class ldxObject : public lgObject
{
public:
    enum : uint8_t
    {
        k_RENDER_LATE_ALPHA = 0x1,
        k_RENDER_WARP = 0x2, // drawn again over the time warp
        k_RENDER_SPECULAR = 0x4,
        k_RENDER_BUMP = 0x8
    };

    ldxObject() = default;
    ~ldxObject() override;

    bool Init(lgObjectMain* pDefinition) override;
    void SetFlags(uint32_t uMask, bool bOn) override;
    bool AnimateAtomics(float fStep) override;
    bool AnimateMaterials(float fStep) override;
    void SetMatrix(const lgMatrix& rMatrix) override;
    void GetMatrix(lgMatrix& rOut) const override;
    int32_t FindDummy(const lcStringAlloc& rName) const override;
    void GetDummyMatrix(uint32_t uNode, lgMatrix& rOut) const override;
    bool SetLighting(const sObjectLighting& rSettings) override;
    uint32_t BuildCollisionMesh(lcArray<sTriangleList*>& rList) override;
    void GetBoundingSphere(P3d& rCentre, float& rRadius) const override;
    void GetBoundingBox(P3d& rMin, P3d& rMax) const override;
    // The world corners of each mesh batch's vertex box, eight a batch, placed as the batch is
    // drawn; false (nothing added) when a batch is a particle system or has no vertices.
    bool AddMeshCorners(lcArray<P3d>& rCorners) const;
    // The world corners of the batch's vertex box; false when it has none.
    bool GetBatchCorners(uint32_t uBatch, P3d (&rCorners)[8]) const;
    void SetShown(bool bShown) override;
    void UpdateRenderFlags() override;
    void SetRenderFlag(uint32_t uFlag, bool bOn) override;
    bool HasRenderFlag(uint32_t uFlag) const override;

    // The object faces each view's camera; then the render flags.
    bool SetBillboard() override;
    // A lens flare: faces the camera, never merged, lit by nothing.
    bool SetLensFlareMode();
    // The flare's intensity for the view about to be drawn, handed to every batch; false for an
    // object that is not a lens flare.
    bool SetLensFlareIntensity(float fIntensity) override;
    // Every batch takes the step with the world matrix: particle batches simulate.
    bool UpdateParticles(float fTime) override;
    void ResetParticles() override; // every particle system starts again
    // Two RGBA byte colours (R in the low byte) kept as floats 0..1.
    void SetLensFlareColors(uint32_t uFirst, uint32_t uSecond) override;
    const float* GetLensFlareColors() const { return m_pLensFlareColors; }
    // Lightmaps on or off for the whole scene (only mergeable objects follow).
    void SetLightingMode(bool bLightmaps);
    // Sphere test against a view's frustum: state bit 7 and the result. In view, the cells are
    // filed with the frustum distance as sort key (built first when the scene manager exists);
    // out of view they leave the queue. With several batches each is tested with its atomic's
    // sphere and filed with its own distance.
    bool Cull(const lgFrustum& rFrustum);
    // After a Cull into a narrow view (a mirror's): the filed cells of a material whose
    // triangles' boxes all lie outside the frustum leave the queue; the next cull that files
    // their batch files them again.
    void UnfileCellsOutOf(const lgFrustum& rFrustum);
    // Turns the world matrix to face the camera (row 0 minus its x axis, row 1 its y axis, row 2
    // minus its z axis) about the definition's origin.
    void FaceCamera(const lgMatrix& rCamera);
    // Cells of every batch again, after a change of flags or lighting.
    void RefreshCells();
    void UnfileCells();
    void MarkInView() { SetState(k_STATE_IN_VIEW, true); }
    // Registers a planar mirror with the reflection manager (a previous one is released first);
    // false when the reflection manager gives no id. The normal must not be zero.
    bool SetReflector(const lgReflector& rSettings) override;
    // For the view's camera: inside the reflector's box (moved with the object) the object's
    // cells form the layer of its reflector id, its moves reach the reflection manager, and its
    // reflector is requested for this frame.
    void UpdateReflector(const P3d& rEye);
    bool HasCameraInsideReflector() const { return m_bReflector && m_bCameraInside; }
    uint32_t GetLayer() const { return m_bReflector ? m_uReflectorId : 0; }
    uint32_t GetRenderOptions() const { return m_uRenderOptions; }
    bool HasLightSet() const { return m_sLighting.m_pLightSet != nullptr; }
    void GetAtomicMatrix(uint32_t uBatch, lgMatrix& rOut) const;
    uint32_t CountMeshBatches() const;

    uint32_t GetBatchCount() const { return m_aBatches.GetSize(); }
    ldxBatch* GetBatch(uint32_t uIndex) const { return m_aBatches[uIndex]; }
    const sLightingDatas& GetLightingDatas() const { return m_sLighting; }
    float GetMaterialClock() const { return m_fMaterialClock; }
    float GetAtomicClock() const { return m_fAtomicClock; }
    float GetVisibleDistance() const { return m_fVisibleDistance; }
    uint8_t GetRenderFlags() const { return m_uRenderFlags; }
    // A bit of the lighting flags; k_LIT clear leaves the light set as it was last chosen.
    void SetLightingFlag(uint8_t uFlag, bool bOn);

private:
    void ReadMaterials(bool& rTangents, bool& rCarEffect);
    static ldxReflectionManager* Reflections();
    void RebuildLightSet();
    // The batch's cells into the queue (built first when the scene manager exists).
    void FileBatch(uint32_t uBatch, float fSortKey);
    // Whether the batch draws its vertices where they are (its boxes hold what it draws).
    bool BoxHoldsBatch(uint32_t uBatch) const;
    // The batch's vertex box against the frustum, for the batches whose box holds what they draw.
    bool IsBatchBoxInView(uint32_t uBatch, const lgFrustum& rFrustum) const;

    lgMatrix m_mWorld;
    lcArray<ldxBatch*> m_aBatches; // owned; batch i belongs to atomic i
    sLightingDatas m_sLighting;
    float* m_pLensFlareColors = nullptr; // owned: two colours of four floats, null until set
    float m_fMaterialClock = 0.0f;       // seconds
    float m_fAtomicClock = 0.0f;         // seconds
    float m_fVisibleDistance = 3.4028235e38f;
    uint32_t m_uRenderOptions = 0;
    uint8_t m_uRenderFlags = 0;
    uint32_t m_uReflectorId = 0; // in the reflection manager
    P3d m_vReflectorBoxDown;     // relative to the object's position
    P3d m_vReflectorBoxUp;
    bool m_bCarEffect = false; // a material wears the car paint or glass effect
    bool m_bReflector = false;
    bool m_bReflectorMoved = false;
    bool m_bCameraInside = false;
};
