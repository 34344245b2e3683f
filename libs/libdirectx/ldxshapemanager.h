#pragma once
#include <cstdint>

#include "lgshapemanager.h" // base class

struct IDirect3DDevice9;
struct IDirect3DIndexBuffer9;
class ldxShapePrimitive;
struct sShapeVertex;

// The debug shapes of the Direct3D device: vertex and index buffers per shape, drawn as coloured
// line lists with the Immediate 3D effect's shape technique. The index buffers of boxes, spheres,
// cones, prisms and capsules are shared and made when the device starts.
class ldxShapeManager : public lgShapeManager
{
public:
    static constexpr uint32_t k_TECHNIQUE_SHAPE = 0x10000000;
    // Lattices beyond these cuts would need more than 16-bit indices.
    static constexpr int32_t k_MAX_GRID_BOX_EXPONENT = 7;
    static constexpr int32_t k_MAX_GRID_EXPONENT = 5;

    ~ldxShapeManager() override; // releases the shared index buffers
    // The shared index buffers (asserted "bResult" when one cannot be made); the device is kept.
    void CreateSharedBuffers(IDirect3DDevice9* pDevice);
    void ReleaseSharedBuffers();

    // Into the device's current view: each visible shape, last first, with its object's
    // transform (an aligned box keeps only the translation). Reported and not drawn without a
    // shader manager; changes no state when no shape is visible.
    void Render() override;
    void AddAlignedBox(int32_t iID, const P3d& rA, const P3d& rB, const P3d& rColor) override;
    void AddBox(int32_t iID, const P3d& rA, const P3d& rB, const P3d& rColor) override;
    void AddSphere(int32_t iID, const P3d& rCentre, float fRadius, const P3d& rColor) override;
    void AddCone(int32_t iID, float fAngle, float fLength, const P3d& rColor) override;
    // Exponents outside 0..7 (grid box) and 0..5 (grid) are reported; the shape draws nothing.
    void AddGridBox(int32_t iID, const P3d& rSize, int32_t iExponent, const P3d& rColor) override;
    void AddGrid(int32_t iID, const P3d& rSize, int32_t iExponent, const P3d& rColor) override;
    void AddArrow(int32_t iID, float fLength, const P3d& rColor) override;
    void AddAxes(int32_t iID, const P3d& rLengths) override;
    void AddCylinder(int32_t iID, const P3d& rCentre, float fRadius, float fHeight,
                     const P3d& rColor) override;
    void AddCapsule(int32_t iID, const P3d& rCentre, float fRadius, float fHeight,
                    const P3d& rColor) override;

    // The D3D colour of a shape colour: each channel trunc(value x 255), alpha 255.
    static uint32_t PackColor(const P3d& rColor);

private:
    enum E_SHARED
    {
        E_SHARED_BOX,
        E_SHARED_SPHERE,
        E_SHARED_CONE,
        E_SHARED_PRISM,
        E_SHARED_CAPSULE,
        E_SHARED_MAX
    };
    // A new listed shape of the kind with its vertices and a shared index buffer (none: the
    // vertices are the lines).
    ldxShapePrimitive* Add(int32_t iID, int32_t eKind, const sShapeVertex* pVertices,
                           uint32_t uVertices, int32_t eShared);
    void AddLattice(int32_t iID, int32_t eKind, const P3d& rSize, int32_t iExponent,
                    const P3d& rColor);

    IDirect3DDevice9* m_pDevice = nullptr;                // borrowed, from CreateSharedBuffers
    IDirect3DIndexBuffer9* m_apShared[E_SHARED_MAX] = {}; // owned references
};
