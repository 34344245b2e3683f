#pragma once
#include <cstdint>

#include "cresidentobject.h" // cResidentObject, the base

class cResidentController;
struct sComDatas;
struct sDefaultObjectDatas;

// A decor object or a pure collider from a default-object descriptor: an optional visible mesh,
// an optional collision mesh or primitive, shadow and sound; later orders attach an animation
// box, meshes, billboards, lens flares and a reflector.
class cResidentFromIni : public cResidentObject
{
public:
    static constexpr float k_PLACEHOLDER_RADIUS = 10.0f;

    ~cResidentFromIni() override; // "close before destroy"
    // bStatic: 1 for level decor (order 12), the order's byte for order 13.
    void Init(cWorldControllers* pWorldControllers, cResidentController* pResidentController,
              const sComDatas& rComDatas, const sDefaultObjectDatas& rDatas, bool bStatic);
    void Close() override;
    void ProcessOrder(const sOrder* pOrder) override;
    uint32_t GetMainObjectID() const override { return m_uMainObjectID; }
    uint32_t GetMeshObjectID() const { return m_uMeshObjectID; }

private:
    cAtomicObject* AddCollision(const sDefaultObjectDatas& rDatas, bool bStatic);
    void ProcessAttachLensFlare(const sOrder* pOrder);

    bool m_bInit = false;
    cResidentController* m_pResidentController = nullptr; // borrowed: the world's
    uint32_t m_uSound = 0;
    uint32_t m_uMainObjectID = 0;
    uint32_t m_uMeshObjectID = 0; // visible mesh, 0 when none
};
