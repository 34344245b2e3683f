#pragma once
#include <cstdint>

#include "lcarray.h" // the shape list

class lgMatrix;
class lgShapePrimitive;
struct P3d;

// The debug shapes of the 3D views (collision volumes and other invisible parts of the world):
// each is built once in local coordinates, kept under its world object's identifier and drawn
// every frame with that object's transform, which the transform callback supplies. Colours are
// red, green, blue in 0..1. Owned by the render device. Main thread only.
class lgShapeManager
{
public:
    typedef void (*tTransformCallback)(int32_t iID, lgMatrix& rWorld);

    lgShapeManager() = default;
    lgShapeManager(const lgShapeManager&) = delete;
    lgShapeManager& operator=(const lgShapeManager&) = delete;
    // Reports "you forget to close some shape" while shapes are listed; frees them.
    virtual ~lgShapeManager();
    // Draws every visible shape into the current view.
    virtual void Render() = 0;
    // Each Add builds a visible shape of the identifier and appends it.
    virtual void AddAlignedBox(int32_t iID, const P3d& rA, const P3d& rB, const P3d& rColor) = 0;
    virtual void AddBox(int32_t iID, const P3d& rA, const P3d& rB, const P3d& rColor) = 0;
    virtual void AddSphere(int32_t iID, const P3d& rCentre, float fRadius, const P3d& rColor) = 0;
    // Apex at the origin, opening along z by the angle (radians) to the length.
    virtual void AddCone(int32_t iID, float fAngle, float fLength, const P3d& rColor) = 0;
    // Boxes of size S centred on the origin cut 2^n times per axis.
    virtual void AddGridBox(int32_t iID, const P3d& rSize, int32_t iExponent,
                            const P3d& rColor) = 0;
    virtual void AddGrid(int32_t iID, const P3d& rSize, int32_t iExponent, const P3d& rColor) = 0;
    virtual void AddArrow(int32_t iID, float fLength, const P3d& rColor) = 0;
    virtual void AddAxes(int32_t iID, const P3d& rLengths) = 0;
    virtual void AddCylinder(int32_t iID, const P3d& rCentre, float fRadius, float fHeight,
                             const P3d& rColor) = 0;
    virtual void AddCapsule(int32_t iID, const P3d& rCentre, float fRadius, float fHeight,
                            const P3d& rColor) = 0;

    // The index of the last added shape of the identifier; -1 (reported) when none has it.
    int32_t FindShape(int32_t iID) const;
    void SetShapeVisible(int32_t iID, bool bVisible);
    // Hides, destroys and unlists the shape; the others keep their order.
    void RemoveShape(int32_t iID);
    void SetTransformCallback(tTransformCallback pCallback) { m_pTransformCallback = pCallback; }

    uint32_t GetShapeCount() const { return m_aShape.GetSize(); }
    uint32_t GetVisibleCount() const { return m_uVisibleCount; }
    const lgShapePrimitive* GetShape(uint32_t uIndex) const { return m_aShape[uIndex]; }

protected:
    // Lists a new shape, visible.
    void AddShape(lgShapePrimitive* pShape);

    lcArray<lgShapePrimitive*> m_aShape; // owned, in the order of adding
    tTransformCallback m_pTransformCallback = nullptr;
    uint32_t m_uVisibleCount = 0;
};
