/*
 * Provides the common part of track pieces: building the mesh and its collider, finding the exit,
 * and working out where the next piece starts. Init reads the exit matrix from the mesh's
 * DUMMY_OUT node, and ApplyInversion uses it to lay an inverted piece the other way round. GetInfo
 * undoes that step to report the placement as it was given, and ComputeChainedMatrix combines the
 * exit with the piece's matrix for its successor. These three must change together, since they
 * rely on the same order of matrix products.
 */
#include "cresidentgenerictrackpart.h"

#include <cfloat>
#include <strings.h>

#include "catomicobject.h"
#include "cengines.h"
#include "cworldaccess.h"
#include "lcglobals.h"
#include "sdescriptordatas.h"
#include "sorder.h"
#include "screationorders.h"

namespace
{
const char* const k_RAIL_MESHES[] = {
    "geometry/RailBob_50.ldo",
    "geometry/RailBob50_Down.ldo",
    "geometry/RailBob50_Down_Medium.ldo",
    "geometry/Rampe_Railbob_QRZ.ldo",
    "geometry/VirageRailBob_45_Down.ldo",
    "geometry/VirageRailBob_45_DownR.ldo",
    "geometry/VirageRailBob_45_Down_Medium.ldo",
    "geometry/VirageRailBob_45_Down_R_Medium.ldo",
};

// Rotation by pi about Y.
lgMatrix HalfTurn()
{
    // Negating x and z is its own inverse, so two half turns cancel; GetInfo depends on this.
    lgMatrix m;
    m(0, 0) = -1.0f;
    m(2, 2) = -1.0f;
    return m;
}
} // namespace

cResidentGenericTrackPart::~cResidentGenericTrackPart()
{
    LC_ASSERT_AS(m_bInitGeneric == false, "m_bInit==false", "close before destroy");
}

bool cResidentGenericTrackPart::IsRailBob(const lcStringAlloc& rMeshFile)
{
    // The table holds narrow text, so a wide name is never compared and counts as no rail.
    if (rMeshFile.IsWide())
    {
        return false;
    }
    for (const char* pRail : k_RAIL_MESHES)
    {
        // Case is ignored but the whole path must match: "geometry/railbob_50.LDO" is found,
        // "RailBob_50.ldo" alone is not.
        if (strcasecmp(rMeshFile.GetText(), pRail) == 0)
        {
            return true;
        }
    }
    return false;
}

void cResidentGenericTrackPart::Init(cWorldControllers* pWorldControllers,
                                     const lcStringAlloc& rName, const char* pMeshFile,
                                     const char* pCollisionMeshFile, const lgMatrix& rPlacement,
                                     bool bTransparency, uint32_t uShadowStyle,
                                     bool bLightmapShadow, bool bCollisionMeshReceiveFX,
                                     float fRoughness, bool bInverted, bool bCollidable,
                                     bool bDynamicLighting)
{
    if (m_bInitGeneric)
    {
        Close();
    }
    cResidentObject::Init(pWorldControllers, true, rName);
    // Null and an empty string both mean that the visible mesh is its own collider.
    const bool bCollisionMesh = pCollisionMeshFile != nullptr && pCollisionMeshFile[0] != 0;
    sCollisionObjectSettings sVisual;
    sVisual.m_fFriction = fRoughness;
    sVisual.m_eCollisionType = bCollisionMesh ? E_COLLISION_TYPES::E_COLLISION_TYPE_IMMATERIAL
                                              : E_COLLISION_TYPES::E_COLLISION_TYPE_SOLID;
    // Bit 29 goes to one mesh at most. A collidable piece without a collision mesh or FX flag gets
    // 0x30000001; with an FX-receiving collision mesh the visible one has 0x10000000 and the
    // collider 0x20000001.
    sVisual.m_uCategoryBits = (1u << 28) |
                              (bCollidable && !bCollisionMeshReceiveFX ? 1u << 29 : 0u) |
                              (bCollisionMesh ? 0u : 1u);
    cAtomicObject* pVisual = NewAtomic(bTransparency, false);
    pVisual->CreateMesh(sVisual, pMeshFile, "", IsRailBob(lcStringAlloc(pMeshFile)),
                        bLightmapShadow, nullptr, 0, bCollidable, bDynamicLighting, FLT_MAX);
    m_uMainObjectID = pVisual->GetObjectID();
    // The exit must be read before ApplyInversion below, which inverts it. A mesh without the node
    // is traced and building goes on.
    const int32_t iExit = m_pEngines->GetGraphObjectAtomicIndex(m_uMainObjectID, "DUMMY_OUT");
    if (iExit >= 0)
    {
        m_pEngines->GetGraphObjectAtomicMatrix(m_uMainObjectID, iExit, m_mExit);
    }
    else
    {
        LC_TRACE("%s : DUMMY_OUT not found", pMeshFile);
    }
    if (bCollisionMesh)
    {
        sCollisionObjectSettings sCollision;
        sCollision.m_fFriction = fRoughness;
        sCollision.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_SOLID;
        sCollision.m_uCategoryBits = 1u | (bCollisionMeshReceiveFX ? 1u << 29 : 0u);
        NewAtomic(false, false)
            ->CreateMesh(sCollision, pCollisionMeshFile, "", false, false, nullptr, 0, false, false,
                         FLT_MAX);
    }
    AddShadowCasterStyled(pVisual, uShadowStyle);
    m_bInverted = bInverted;
    m_mMatrix = rPlacement;
    ApplyInversion();
    Place(m_mMatrix);
    m_bInitGeneric = true;
}

// Expects m_mMatrix to hold the plain placement and overwrites it, so callers assign the matrix
// anew first; a second call on the result would invert twice.
void cResidentGenericTrackPart::ApplyInversion()
{
    if (m_bInverted)
    {
        lgMatrix mInverse;
        m_mExit.Invert(mInverse);
        // Puts the mesh's exit on the placement, facing back. With the exit 50 along z and an
        // identity placement, the exit lands at z = 0 and the mesh's own origin at z = 50.
        m_mMatrix = mInverse * HalfTurn() * m_mMatrix;
    }
    m_mMatrix.SetChanged(true);
}

void cResidentGenericTrackPart::Close()
{
    LC_ASSERT(m_bInitGeneric, "init before close");
    m_bInitGeneric = false;
    cResidentObject::Close();
}

void cResidentGenericTrackPart::GetInfo(sComDatas& rInfo) const
{
    cResidentObject::GetInfo(rInfo);
    if (m_bInverted)
    {
        // Multiplying the exit by the stored matrix cancels the inverse, and the two half turns
        // cancel too, which leaves the original placement.
        rInfo.mPosition = HalfTurn() * m_mExit * m_mMatrix;
    }
}

// Gives the start matrix for the piece after uPreviousTrackPart. On false, when that id is no
// track part, rOut is left untouched.
bool cResidentGenericTrackPart::ComputeChainedMatrix(cWorldAccess* pWorldAccess, lgMatrix& rOut,
                                                     uint32_t uPreviousTrackPart)
{
    const cResident* pResident =
        pWorldAccess != nullptr ? pWorldAccess->GetResident(uPreviousTrackPart) : nullptr;
    const cResidentGenericTrackPart* pTrackPart =
        pResident != nullptr && IsTrackPart(pResident->GetResidentType())
            ? dynamic_cast<const cResidentGenericTrackPart*>(pResident)
            : nullptr;
    LC_ASSERT_AS(pTrackPart != nullptr, "IsTrackPart(pTrackPart->GetResidentType())",
                 "PreviousTPID is not a trackpart");
    if (pTrackPart == nullptr)
    {
        return false; // the part stays where its section put it
    }
    // An inverted piece ends at its own mesh origin, so a half turn replaces the exit. In the
    // example of 50 along z, the next piece starts at z = 50 without a turn, just as after an
    // uninverted one.
    lgMatrix mResult = pTrackPart->m_bInverted ? HalfTurn() : pTrackPart->m_mExit;
    mResult.SetChanged(true);
    rOut = mResult * pTrackPart->m_mMatrix;
    return true;
}

// The result tells whether the order type is handled here, not whether it took effect: a matrix
// order that OrderAs refuses still returns true.
bool cResidentGenericTrackPart::ProcessGenericOrder(const sOrder* pOrder)
{
    lgMatrix mMatrix;
    switch (pOrder->GetType())
    {
    case sOrderReflectorAttach::k_TYPE:
        ProcessReflector(pOrder, m_uMainObjectID);
        return true;
    case sOrderDebugShape::k_TYPE:
        ProcessReflectorBox(pOrder);
        return true;
    case sOrderSetMatrix::k_TYPE:
        if (const sOrderSetMatrix* pSet = OrderAs<sOrderSetMatrix>(pOrder))
        {
            mMatrix = MatrixOf(pSet->m_aMatrix);
            m_mMatrix = mMatrix;
            // The order carries a plain placement, so the inversion has to be applied again before
            // collision and sound positions are updated.
            ApplyInversion();
            UpdateCollisionMatrix(0);
            UpdateSoundPositions(P3d(0.0f, 0.0f, 0.0f));
        }
        return true;
    default:
        return false;
    }
}
