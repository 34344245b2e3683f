#pragma once
#include <cstdint>

#include "cresidentobject.h" // cResidentObject, the base

class cWorldAccess;
struct sComDatas;

// The common base of the track parts: a visual mesh with an exit point "DUMMY_OUT" where the
// next part attaches, an optional collision mesh, an inverted placement, and the orders every
// track part takes. Main thread only.
class cResidentGenericTrackPart : public cResidentObject
{
public:
    ~cResidentGenericTrackPart() override; // "close before destroy"
    // Arguments of the creation order; collision mesh file may be empty.
    void Init(cWorldControllers* pWorldControllers, const lcStringAlloc& rName,
              const char* pMeshFile, const char* pCollisionMeshFile, const lgMatrix& rPlacement,
              bool bTransparency, uint32_t uShadowStyle, bool bLightmapShadow,
              bool bCollisionMeshReceiveFX, float fRoughness, bool bInverted, bool bCollidable,
              bool bDynamicLighting);
    void Close() override;
    void GetInfo(sComDatas& rInfo) const override; // the placement as given at Init
    uint32_t GetMainObjectID() const override { return m_uMainObjectID; }

    // The placement of a part that follows the part uPreviousTrackPart: its exit (or, for an
    // inverted part, its start turned by pi) times its matrix. A previous id that is not a
    // track part is reported and false is returned with rOut unchanged.
    static bool ComputeChainedMatrix(cWorldAccess* pWorldAccess, lgMatrix& rOut,
                                     uint32_t uPreviousTrackPart);
    // The rail meshes of the bobsleigh track (their name in full, ignoring case).
    static bool IsRailBob(const lcStringAlloc& rMeshFile);

    const lgMatrix& GetExitMatrix() const { return m_mExit; }
    bool IsInverted() const { return m_bInverted; }
    bool IsGenericInit() const { return m_bInitGeneric; }

protected:
    // Orders every track part takes (44, 113, 127); false for any other.
    bool ProcessGenericOrder(const sOrder* pOrder);
    void ApplyInversion(); // the resident matrix from the placement when inverted

    uint32_t m_uMainObjectID = 0; // the visual mesh
    bool m_bInitGeneric = false;
    lgMatrix m_mExit; // "DUMMY_OUT" relative to the part; identity when the mesh has none
    bool m_bInverted = false;
};
