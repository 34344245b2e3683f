/*
 * Builds wireframe debug shapes as line lists and draws the visible ones through the immediate 3D
 * effect. Each Add method computes vertices and passes them to Add, which lists the shape and
 * attaches one of the shared index buffers or draws the vertices as pairs; lattices build their
 * own indices instead. CreateSharedBuffers must run before shapes are added, because a shape added
 * without a device is listed but gets no geometry. Render walks the list once per pass and asks
 * the transform callback for each shape's placement.
 */
#include "ldxshapemanager.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "d3d9.h"
#include "d3dx9.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "ldxdevice.h"
#include "ldxshader.h"
#include "ldxshadermanager.h"
#include "ldxshapeprimitive.h"
#include "lgmatrix.h"

namespace
{
typedef std::vector<uint16_t> tIndices;

// Twelve edges as index pairs: the ring 0..3, the ring 4..7, then the four edges joining them. The
// numbering is that of BoxVertices.
tIndices BoxLines()
{
    return {0, 1, 1, 2, 2, 3, 3, 0, 4, 5, 5, 6, 6, 7, 7, 4, 0, 4, 3, 7, 1, 5, 2, 6};
}

// Vertex 0 is the top pole, 1..50 are five rings of ten, and 51 is the bottom pole. Ten lines
// leave the top pole and each ring point adds two, which makes 110.
tIndices SphereLines()
{
    tIndices a;
    for (uint16_t k = 1; k <= 10; ++k)
        a.insert(a.end(), {0, k});
    for (uint16_t r = 0; r < 5; ++r)
        for (uint16_t k = 0; k < 10; ++k)
        {
            const uint16_t d = static_cast<uint16_t>(10 * r + k + 1);
            // The last point of a ring closes it: in ring 1, point 20 links back to 11.
            const uint16_t uNext = static_cast<uint16_t>(k == 9 ? 10 * r + 1 : d + 1);
            // Below the last ring there is only the pole, so 41..50 all link to 51, while 40 still
            // links to 50.
            const uint16_t uBelow = static_cast<uint16_t>(d + 10 < 51 ? d + 10 : 51);
            a.insert(a.end(), {d, uNext, d, uBelow});
        }
    return a;
}

// Eight spokes from the apex 0 alternate with eight rim edges; the final pair 8, 1 closes the rim.
tIndices ConeLines()
{
    return {0, 1, 1, 2, 0, 2, 2, 3, 0, 3, 3, 4, 0, 4, 4, 5,
            0, 5, 5, 6, 0, 6, 6, 7, 0, 7, 7, 8, 0, 8, 8, 1};
}

// Points 0..5 form the lower hexagon and 6..11 the upper one; with the six uprights that is 18
// lines.
tIndices PrismLines()
{
    tIndices a;
    for (uint16_t k = 0; k < 6; ++k)
        a.insert(a.end(), {k, static_cast<uint16_t>((k + 1) % 6)});
    for (uint16_t k = 0; k < 6; ++k)
        a.insert(a.end(), {static_cast<uint16_t>(6 + k), static_cast<uint16_t>(6 + (k + 1) % 6)});
    for (uint16_t k = 0; k < 6; ++k)
        a.insert(a.end(), {k, static_cast<uint16_t>(6 + k)});
    return a;
}

// The prism plus two tips: 12 joins the lower hexagon and 13 the upper one, six lines each, 30 in
// all.
tIndices CapsuleLines()
{
    tIndices a = PrismLines();
    for (uint16_t k = 0; k < 6; ++k)
        a.insert(a.end(), {12, k});
    for (uint16_t k = 6; k < 12; ++k)
        a.insert(a.end(), {13, k});
    return a;
}

sShapeVertex V(const P3d& p, uint32_t uColor)
{
    return sShapeVertex{p.x, p.y, p.z, uColor};
}

// A and B are opposite corners in any order. The corner order has to match BoxLines, or the edges
// turn into diagonals.
void BoxVertices(const P3d& A, const P3d& B, uint32_t c, sShapeVertex* p)
{
    const P3d a[8] = {{A.x, A.y, A.z}, {B.x, A.y, A.z}, {B.x, B.y, A.z}, {A.x, B.y, A.z},
                      {A.x, A.y, B.z}, {B.x, A.y, B.z}, {B.x, B.y, B.z}, {A.x, B.y, B.z}};
    for (int i = 0; i < 8; ++i)
        p[i] = V(a[i], c);
}

// Six points 60 degrees apart around the z axis, the lower ring at -h/2 and the upper at +h/2 from
// the centre.
void PrismVertices(const P3d& C, float r, float h, uint32_t c, sShapeVertex* p)
{
    for (int k = 0; k < 6; ++k)
    {
        const float a = static_cast<float>(k) * 1.0471976f;
        p[k] = V(C + P3d(r * std::cos(a), r * std::sin(a), -h / 2.0f), c);
        p[6 + k] = V(C + P3d(r * std::cos(a), r * std::sin(a), h / 2.0f), c);
    }
}

// Turns an exponent into a number of cuts, 3 giving 8. The range is tested before the shift, and
// on failure rCuts is left untouched.
bool Pow2(int32_t iExponent, int32_t iMax, int32_t& rCuts)
{
    if (iExponent < 0 || iExponent > iMax)
    {
        LC_ERROR("shape lattice cut 2^%d times is outside 2^0..2^%d", iExponent, iMax);
        return false;
    }
    rCuts = 1 << iExponent;
    return true;
}
} // namespace

ldxShapeManager::~ldxShapeManager()
{
    ReleaseSharedBuffers();
}

// Packs to 0xAARRGGBB with full alpha. Channels are expected in 0..1, since fractions are cut off
// and only the low eight bits are kept: (1, 0.5, 0) gives 0xFFFF7F00.
uint32_t ldxShapeManager::PackColor(const P3d& rColor)
{
    auto Channel = [](float f)
    { return static_cast<uint32_t>(static_cast<int32_t>(f * 255.0f)) & 0xFFu; };
    return 0xFF000000u | Channel(rColor.x) << 16 | Channel(rColor.y) << 8 | Channel(rColor.z);
}

// Releases the previous buffers first, so it can be called again with another device. The device
// pointer is kept without adding a reference.
void ldxShapeManager::CreateSharedBuffers(IDirect3DDevice9* pDevice)
{
    ReleaseSharedBuffers();
    m_pDevice = pDevice;
    // Add picks a buffer by its E_SHARED_ value, so this order must follow the enumeration.
    const tIndices aLists[E_SHARED_MAX] = {BoxLines(), SphereLines(), ConeLines(), PrismLines(),
                                           CapsuleLines()};
    for (int i = 0; i < E_SHARED_MAX; ++i)
    {
        const UINT uSize = static_cast<UINT>(aLists[i].size() * sizeof(uint16_t));
        void* pData = nullptr;
        // The managed pool lets the buffers survive a device reset without being refilled. Lock is
        // reached only when the creation succeeded.
        bool bResult =
            SUCCEEDED(pDevice->CreateIndexBuffer(uSize, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                                 D3DPOOL_MANAGED, &m_apShared[i], nullptr)) &&
            SUCCEEDED(m_apShared[i]->Lock(0, 0, &pData, 0));
        if (bResult)
        {
            std::memcpy(pData, aLists[i].data(), uSize);
            m_apShared[i]->Unlock();
        }
        LC_ASSERT(bResult, "bResult");
    }
}

// Also forgets the device, so shapes added afterwards are listed without geometry until the
// buffers are created again.
void ldxShapeManager::ReleaseSharedBuffers()
{
    m_pDevice = nullptr;
    for (IDirect3DIndexBuffer9*& r : m_apShared)
    {
        if (r != nullptr)
            r->Release();
        r = nullptr;
    }
}

// Lists the shape before any buffer is made, so the caller gets it back even when nothing can be
// drawn. An eShared of -1 means no shared indices, and null vertices leave the geometry to the
// caller, as AddLattice does.
ldxShapePrimitive* ldxShapeManager::Add(int32_t iID, int32_t eKind, const sShapeVertex* pVertices,
                                        uint32_t uVertices, int32_t eShared)
{
    ldxShapePrimitive* pShape = LC_NEW(ldxShapePrimitive)(iID, static_cast<E_SHAPE_KIND>(eKind));
    AddShape(pShape);
    // Without the shared buffers (or a device) the shape stays listed and draws nothing.
    IDirect3DIndexBuffer9* pShared = eShared >= 0 ? m_apShared[eShared] : nullptr;
    if (m_pDevice == nullptr || (eShared >= 0 && pShared == nullptr))
        return pShape;
    if (pVertices != nullptr && pShape->CreateVertices(m_pDevice, pVertices, uVertices))
    {
        if (pShared != nullptr)
        {
            // Lines per shared list, half its index count and in the same order; a change to one
            // of the list builders must be repeated here.
            static const uint32_t k_auLINES[E_SHARED_MAX] = {12, 110, 16, 18, 30};
            pShape->ShareIndices(pShared, k_auLINES[eShared]);
        }
        else
            pShape->SetLineCount(uVertices / 2);
    }
    return pShape;
}

// Same geometry as AddBox; the kind alone makes Render drop the rotation.
void ldxShapeManager::AddAlignedBox(int32_t iID, const P3d& rA, const P3d& rB, const P3d& rColor)
{
    sShapeVertex a[8];
    BoxVertices(rA, rB, PackColor(rColor), a);
    Add(iID, E_SHAPE_KIND_ALIGNED_BOX, a, 8, E_SHARED_BOX);
}

void ldxShapeManager::AddBox(int32_t iID, const P3d& rA, const P3d& rB, const P3d& rColor)
{
    sShapeVertex a[8];
    BoxVertices(rA, rB, PackColor(rColor), a);
    Add(iID, E_SHAPE_KIND_BOX, a, 8, E_SHARED_BOX);
}

void ldxShapeManager::AddSphere(int32_t iID, const P3d& rCentre, float fRadius, const P3d& rColor)
{
    const uint32_t c = PackColor(rColor);
    sShapeVertex a[52];
    a[0] = V(rCentre + P3d(0.0f, fRadius, 0.0f), c);
    for (int i = 0; i < 5; ++i)
    {
        // Five heights split the diameter into six equal steps: radius 3 gives y = 2, 1, 0, -1,
        // -2. As y stays within two thirds of the radius, the root below never sees a negative
        // value.
        const float y = fRadius - (2.0f * fRadius / 6.0f) * static_cast<float>(i + 1);
        const float fRing = std::sqrt(fRadius * fRadius - y * y);
        for (int k = 0; k < 10; ++k)
        {
            const float fAngle = 0.62831855f * static_cast<float>(k);
            a[1 + 10 * i + k] =
                V(rCentre + P3d(fRing * std::cos(fAngle), y, fRing * std::sin(fAngle)), c);
        }
    }
    a[51] = V(rCentre + P3d(0.0f, -fRadius, 0.0f), c);
    Add(iID, E_SHAPE_KIND_SPHERE, a, 52, E_SHARED_SPHERE);
}

// The apex sits at the origin and the cone opens along +z. The angle is in radians, and the rim
// lies at z = fLength with radius fLength * sin(fAngle): length 10 and 0.5236 give 5.
void ldxShapeManager::AddCone(int32_t iID, float fAngle, float fLength, const P3d& rColor)
{
    const uint32_t c = PackColor(rColor);
    const float R = fLength * std::sin(fAngle);
    // 0.741 on the diagonals, so those points stand slightly outside the circle.
    const float k_aPQ[8][2] = {{1, 0},  {0.741f, 0.741f},   {0, 1},  {-0.741f, 0.741f},
                               {-1, 0}, {-0.741f, -0.741f}, {0, -1}, {0.741f, -0.741f}};
    sShapeVertex a[9];
    a[0] = V(P3d(), c);
    for (int i = 0; i < 8; ++i)
        a[1 + i] = V(P3d(R * k_aPQ[i][0], R * k_aPQ[i][1], fLength), c);
    Add(iID, E_SHAPE_KIND_CONE, a, 9, E_SHARED_CONE);
}

void ldxShapeManager::AddArrow(int32_t iID, float fLength, const P3d& rColor)
{
    const uint32_t c = PackColor(rColor);
    // The shaft ends at 85% of the length and the rest is a white tip. The joint is stored twice
    // because colour belongs to the vertex; a shared one would blend the two colours.
    const P3d vHead(0.0f, 0.0f, 0.85f * fLength);
    const sShapeVertex a[4] = {V(P3d(), c), V(vHead, c), V(vHead, 0xFFFFFFFFu),
                               V(P3d(0.0f, 0.0f, fLength), 0xFFFFFFFFu)};
    Add(iID, E_SHAPE_KIND_ARROW, a, 4, -1);
}

// X is green, y red and z blue. The origin is repeated so that each axis keeps its own colour from
// end to end.
void ldxShapeManager::AddAxes(int32_t iID, const P3d& rLengths)
{
    const sShapeVertex a[6] = {V(P3d(), 0xFF00FF00u), V(P3d(rLengths.x, 0, 0), 0xFF00FF00u),
                               V(P3d(), 0xFFFF0000u), V(P3d(0, rLengths.y, 0), 0xFFFF0000u),
                               V(P3d(), 0xFF0000FFu), V(P3d(0, 0, rLengths.z), 0xFF0000FFu)};
    Add(iID, E_SHAPE_KIND_AXES, a, 6, -1);
}

void ldxShapeManager::AddCylinder(int32_t iID, const P3d& rCentre, float fRadius, float fHeight,
                                  const P3d& rColor)
{
    sShapeVertex a[12];
    PrismVertices(rCentre, fRadius, fHeight, PackColor(rColor), a);
    Add(iID, E_SHAPE_KIND_CYLINDER, a, 12, E_SHARED_PRISM);
}

// The height covers the straight part only, the tips standing one radius beyond it: height 4 and
// radius 1 put them at -3 and +3 from the centre.
void ldxShapeManager::AddCapsule(int32_t iID, const P3d& rCentre, float fRadius, float fHeight,
                                 const P3d& rColor)
{
    const uint32_t c = PackColor(rColor);
    sShapeVertex a[14];
    PrismVertices(rCentre, fRadius, fHeight, c, a);
    a[12] = V(rCentre + P3d(0.0f, 0.0f, -fHeight / 2.0f - fRadius), c);
    a[13] = V(rCentre + P3d(0.0f, 0.0f, fHeight / 2.0f + fRadius), c);
    Add(iID, E_SHAPE_KIND_CAPSULE, a, 14, E_SHARED_CAPSULE);
}

void ldxShapeManager::AddGridBox(int32_t iID, const P3d& rSize, int32_t iExponent,
                                 const P3d& rColor)
{
    AddLattice(iID, E_SHAPE_KIND_GRID_BOX, rSize, iExponent, rColor);
}

void ldxShapeManager::AddGrid(int32_t iID, const P3d& rSize, int32_t iExponent, const P3d& rColor)
{
    AddLattice(iID, E_SHAPE_KIND_GRID, rSize, iExponent, rColor);
}

// Builds a lattice of the given size centred on the origin, with its own indices. The box form has
// points on the two y faces only, the grid form throughout the volume.
void ldxShapeManager::AddLattice(int32_t iID, int32_t eKind, const P3d& S, int32_t iExponent,
                                 const P3d& rColor)
{
    const bool bBox = eKind == E_SHAPE_KIND_GRID_BOX;
    int32_t c = 0;
    if (!Pow2(iExponent, bBox ? k_MAX_GRID_BOX_EXPONENT : k_MAX_GRID_EXPONENT, c))
    {
        // A rejected exponent still lists the shape, so its ID exists although it draws nothing.
        Add(iID, eKind, nullptr, 0, -1);
        return;
    }
    const uint32_t uColor = PackColor(rColor);
    const float fc = static_cast<float>(c);
    // Cuts make one more point than intervals: 2 cuts of a size of 4 give points at -2, 0 and 2.
    const int32_t n = c + 1;
    std::vector<sShapeVertex> aVertices;
    tIndices aLines;
    // Indices are narrowed to 16 bits, so the exponent limits must keep the vertex count within
    // 65536. A grid at exponent 5 has 33 * 33 * 33 = 35937 points, while exponent 6 would need
    // 274625.
    auto Line = [&aLines](int32_t a, int32_t b) {
        aLines.insert(aLines.end(), {static_cast<uint16_t>(a), static_cast<uint16_t>(b)});
    };
    if (bBox)
    {
        // Point (i, L, j): i * 2(c+1) + L * (c+1) + j.
        for (int32_t i = 0; i < n; ++i)
            for (int32_t L = 0; L < 2; ++L)
                for (int32_t j = 0; j < n; ++j)
                    aVertices.push_back(
                        V(P3d(j * S.x / fc - S.x / 2, L * S.y - S.y / 2, i * S.z / fc - S.z / 2),
                          uColor));
        auto At = [n](int32_t i, int32_t L, int32_t j) { return i * 2 * n + L * n + j; };
        // Each line spans the lattice in one piece. The three loops give 2n lines along x, n * n
        // along y and 2n along z, so 2 cuts (n = 3) make 21 lines.
        for (int32_t L = 0; L < 2; ++L)
            for (int32_t i = 0; i < n; ++i)
                Line(At(i, L, 0), At(i, L, c));
        for (int32_t i = 0; i < n; ++i)
            for (int32_t j = 0; j < n; ++j)
                Line(At(i, 0, j), At(i, 1, j));
        for (int32_t L = 0; L < 2; ++L)
            for (int32_t j = 0; j < n; ++j)
                Line(At(0, L, j), At(c, L, j));
    }
    else
    {
        for (int32_t i = 0; i < n; ++i)
            for (int32_t j = 0; j < n; ++j)
                for (int32_t k = 0; k < n; ++k)
                    aVertices.push_back(V(
                        P3d(k * S.x / fc - S.x / 2, j * S.y / fc - S.y / 2, i * S.z / fc - S.z / 2),
                        uColor));
        // Must mirror the nesting of the loops above, with k running fastest: for n = 3, point (1,
        // 2, 0) is number 15.
        auto At = [n](int32_t i, int32_t j, int32_t k) { return (i * n + j) * n + k; };
        for (int32_t a = 0; a < n; ++a)
            for (int32_t b = 0; b < n; ++b)
            {
                Line(At(a, b, 0), At(a, b, c));
                Line(At(a, 0, b), At(a, c, b));
                Line(At(0, a, b), At(c, a, b));
            }
    }
    // Added without vertices because Add would otherwise draw them in pairs; the buffers follow
    // here, indices only once the vertices exist.
    ldxShapePrimitive* pShape = Add(iID, eKind, nullptr, 0, -1);
    if (m_pDevice != nullptr && pShape->CreateVertices(m_pDevice, aVertices.data(),
                                                       static_cast<uint32_t>(aVertices.size())))
        pShape->CreateIndices(m_pDevice, aLines.data(), static_cast<uint32_t>(aLines.size() / 2));
}

// Needs the loaded immediate 3D effect; without it the call reports and returns before any render
// state is changed.
void ldxShapeManager::Render()
{
    if (m_uVisibleCount == 0)
        return;
    ldxDevice* pDevice = static_cast<ldxDevice*>(g_pDevice);
    ldxShaderManager* pShaders = pDevice != nullptr ? pDevice->GetShaderManager() : nullptr;
    ldxShader* pShader = pShaders != nullptr ? pShaders->GetShader(E_SHADER_IMMEDIATE3D) : nullptr;
    if (pShader == nullptr || pShader->GetEffect() == nullptr)
    {
        LC_REPORT(E_ERRORCHANNEL_DISPLAY, 0, "Shape render fixed pipeline not done");
        return;
    }
    ID3DXEffect* pEffect = pShader->GetEffect();
    IDirect3DDevice9* pD3d = pDevice->GetD3dDevice();
    const ldxRenderView& rView = pDevice->GetView(pDevice->GetCurrentView());
    pD3d->SetRenderState(D3DRS_ANTIALIASEDLINEENABLE, TRUE);
    pD3d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // The technique has to be current before Begin, which starts that technique and returns its
    // pass count.
    pShaders->SetTechnique(E_SHADER_IMMEDIATE3D, k_TECHNIQUE_SHAPE);
    const uint32_t uPasses = pShaders->Begin(E_SHADER_IMMEDIATE3D);
    for (uint32_t uPass = 0; uPass < uPasses; ++uPass)
    {
        pEffect->BeginPass(uPass);
        // Runs from the last shape to the first; testing before the decrement takes effect keeps
        // the unsigned index valid for an empty list.
        for (uint32_t i = m_aShape.GetSize(); i-- > 0;)
        {
            ldxShapePrimitive* pShape = static_cast<ldxShapePrimitive*>(m_aShape[i]);
            if (!pShape->m_bVisible)
                continue;
            lgMatrix mWorld;
            if (m_pTransformCallback != nullptr)
                m_pTransformCallback(pShape->m_iID, mWorld);
            // An aligned box follows its object's position only, so its edges stay parallel to the
            // world axes however the object turns.
            if (pShape->GetKind() == E_SHAPE_KIND_ALIGNED_BOX)
            {
                const P3d vPosition = mWorld.GetPosition();
                mWorld.SetIdentity();
                mWorld.SetPosition(vPosition);
            }
            pShaders->SetMatrices(E_SHADER_IMMEDIATE3D, mWorld, rView.GetView(),
                                  mWorld * rView.GetViewProjection());
            // Parameters changed between BeginPass and EndPass reach the device only through
            // CommitChanges; without it the shape would be drawn with earlier matrices.
            pEffect->CommitChanges();
            pShape->Render();
        }
        pEffect->EndPass();
    }
    pShaders->End(E_SHADER_IMMEDIATE3D);
    // Both states are switched off, not put back to what they were before the call.
    pD3d->SetRenderState(D3DRS_ANTIALIASEDLINEENABLE, FALSE);
    pD3d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}
