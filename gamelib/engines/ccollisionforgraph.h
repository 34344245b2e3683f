#pragma once
#include <cstdint>

#include "lgcollision.h" // lgCollision, the base

class cEngines;
class cEngineGraph;

// The collision services of the graphics side over the collision engine: box colliders (the
// receiver boxes of projected shadows), bounding spheres, and the triangles a box touched in
// the last collision pass. Made and started by the graph engine; main thread only.
class cCollisionForGraph : public lgCollision
{
public:
    // Category of a box collider, and the category that receiving meshes carry.
    static constexpr uint32_t k_COLLIDER_CATEGORY = 1u << 30;
    static constexpr uint32_t k_RECEIVER_CATEGORY = 1u << 29;

    ~cCollisionForGraph() override; // "close before destroy"
    // Borrowed pointers that outlive the services.
    void Init(cEngines* pEngines, cEngineGraph* pGraphEngine);
    void Close();
    bool IsInit() const { return m_bInit; }

    void CreateBoxCollider(uint32_t& rID, bool bShowDebug) override;
    void UpdateBoxCollider(const P3d& rPosition, const P3d& rDirection, const P3d& rLengths,
                           uint32_t uID, bool bShowDebug) override;
    void DestroyCollider(uint32_t& rID, bool bShowDebug) override;
    void EnableCollider(uint32_t uID, bool bOn) override;
    void GetBoundingSphere(uint32_t uID, P3d& rCenter, float& rRadius) override;
    void CollectReceiverTriangles(uint32_t uID, lgShadowReceiver& rShadow) override;

private:
    // The caster's own collision object, or another object of the resident that owns it.
    bool IsCasterPart(uint32_t uObjectID, uint32_t uCasterID) const;

    bool m_bInit = false;
    cEngines* m_pEngines = nullptr;         // borrowed
    cEngineGraph* m_pGraphEngine = nullptr; // borrowed
};
