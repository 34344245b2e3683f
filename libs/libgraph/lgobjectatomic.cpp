/*
 * Reads, writes and builds an atomic: its vertices, its triangles grouped by material, and
 * optionally a particle system. Transfer serves both directions and passes through header, vertex
 * components, vertex block and subsets, where later stages rely on counts that earlier ones have
 * checked. An atomic built in code needs SetComponents, then AllocateVertices, then AddVertex,
 * because the stride decides both the allocation and the place of a vertex. The atomic owns its
 * subsets, vertex block and particle system.
 */
#include "lgobjectatomic.h"

#include <cmath>
#include <cstring>

#include "lcglobals.h"
#include "lgcheck.h"
#include "lcmemorymanager.h"
#include "lgdevice.h"
#include "lgmaterial.h"
#include "lgmaterialsubset.h"
#include "lgparticleatomic.h"
#include "lgrecordio.h"

namespace
{
bool Refuse(lcStream& rStream, const char* pWhat, uint32_t uValue)
{
    return lgRefuse(rStream, "atomic: %s (%u)", pWhat, uValue);
}

P3d Cross(const P3d& a, const P3d& b)
{
    return P3d(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
} // namespace

lgObjectAtomic::~lgObjectAtomic()
{
    FreeContents();
    // FreeContents leaves the particle system alone, so reading the atomic again keeps it; only
    // here and in SetupParticle is it deleted.
    LC_DELETE(m_pParticle);
}

// Leaves the header's counts as they are; Transfer reads new ones right after. The capacity goes
// to zero with the pointer, so a later AllocateVertices treats its whole block as new and clears
// it.
void lgObjectAtomic::FreeContents()
{
    for (uint32_t i = 0; i < m_aSubsets.GetSize(); ++i)
        LC_DELETE(m_aSubsets[i]);
    m_aSubsets.FreeAll();
    LC_FREE(m_pVertices);
    m_pVertices = nullptr;
    m_uVertexCapacity = 0;
}

bool lgObjectAtomic::Transfer(lcStream& rStream, uint32_t uMaterialCount)
{
    if (lgIsReading(rStream))
        FreeContents();
    if (!TransferFixed(rStream))
        return false;
    // Without vertices the stored record ends after the fixed part, in both directions.
    if (m_Header.m_NbVertices == 0)
        return true;
    return TransferComponents(rStream) && TransferVertices(rStream) &&
           TransferSubsets(rStream, uMaterialCount);
}

bool lgObjectAtomic::TransferFixed(lcStream& rStream)
{
    // The order of these calls is the order of the values in the stream, so reading and writing
    // agree only while it stays the same.
    if (!lgTransfer(rStream, m_Header.m_NbVertices) ||
        !lgTransfer(rStream, m_Header.m_NbTriangles) ||
        !lgTransfer(rStream, m_Header.m_VerticeSize) || !lgTransfer(rStream, m_Header.m_uFlags) ||
        !lgTransfer(rStream, m_vSphereCentre.x) || !lgTransfer(rStream, m_vSphereCentre.y) ||
        !lgTransfer(rStream, m_vSphereCentre.z) || !lgTransfer(rStream, m_fSphereRadius) ||
        !lgTransfer(rStream, m_uNode))
        return false;
    if (!lgIsReading(rStream))
        return true;
    // Set only at run time: an atomic without vertices that claims it would be made a particle
    // batch without a particle system.
    if (m_Header.m_uFlags & k_FLAG_ANIMATE_PARTICLES)
        return Refuse(rStream, "!m_Header.m_bAnimateParticles", m_Header.m_uFlags);
    if (m_Header.m_NbVertices == 0)
        return true;
    if (m_Header.m_NbTriangles == 0)
        return Refuse(rStream, "m_Header.m_NbTriangles != 0", 0);
    // Indices are 16-bit, and arrays are bounded (authoring limit of the data set).
    if (m_Header.m_NbVertices >= k_LG_MAX_FILE_COUNT)
        return Refuse(rStream, "vertex count", m_Header.m_NbVertices);
    if (m_Header.m_NbTriangles >= k_LG_MAX_FILE_COUNT)
        return Refuse(rStream, "triangle count", m_Header.m_NbTriangles);
    return true;
}

bool lgObjectAtomic::TransferComponents(lcStream& rStream)
{
    const bool bReading = lgIsReading(rStream);
    // The count is stored in one byte, so a list to be written can have at most 255 components.
    uint8_t uCount = static_cast<uint8_t>(m_VerticeComponents.m_Formats.GetSize());
    if (!lgTransfer(rStream, uCount))
        return false;
    if (bReading)
    {
        m_VerticeComponents.m_Formats.RemoveAll();
        for (uint32_t i = 0; i < uCount; ++i)
        {
            uint8_t uCode = 0;
            if (!lgTransfer(rStream, uCode))
                return false;
            if (uCode >= E_VERTEXFORMAT_MAX)
                return Refuse(rStream, "component code", uCode);
            m_VerticeComponents.m_Formats.Add(uCode);
        }
        // Positions are read as the first 12 bytes of every vertex (collision meshes, bounds).
        if (uCount == 0 || m_VerticeComponents.m_Formats[0] != E_VERTEX)
            return Refuse(rStream, "first component is not E_VERTEX",
                          uCount == 0 ? static_cast<uint32_t>(E_VERTEXFORMAT_MAX)
                                      : m_VerticeComponents.m_Formats[0]);
        // The stored stride must match the listed components, since later code steps through the
        // block by it. A position, a normal and a texture coordinate pair take 12 + 12 + 8 = 32
        // bytes.
        const uint32_t uSize = m_VerticeComponents.ComputeSize();
        if (uSize != m_Header.m_VerticeSize || uSize == 0)
            return Refuse(rStream, "VerticeSize == m_Header.m_VerticeSize", m_Header.m_VerticeSize);
        // The count bits in the flags are rebuilt from the list just read, so the two agree
        // whatever the stored flags said.
        m_Header.m_uFlags = (m_Header.m_uFlags & ~k_FLAG_COMPONENT_COUNT) | uCount;
        return true;
    }
    return uCount == 0 || SerializeRaw(rStream, m_VerticeComponents.m_Formats.GetData(), uCount);
}

bool lgObjectAtomic::TransferVertices(lcStream& rStream)
{
    // Components are 4-byte values or bytes; either way the block moves as its bytes.
    const uint32_t uBytes = m_Header.m_NbVertices * m_Header.m_VerticeSize;
    if (lgIsReading(rStream))
    {
        // Checked before allocating, so a wrong count cannot ask for more memory than the rest of
        // the stream could fill.
        if (uBytes > lgBytesLeft(rStream))
            return Refuse(rStream, "vertex block beyond the file", uBytes);
        // Transfer has already freed the old block, so nothing is lost by overwriting the pointer.
        m_pVertices = static_cast<uint8_t*>(LC_ALLOC(uBytes));
        m_uVertexCapacity = m_Header.m_NbVertices;
    }
    return SerializeRaw(rStream, m_pVertices, uBytes);
}

bool lgObjectAtomic::TransferSubsets(lcStream& rStream, uint32_t uMaterialCount)
{
    const bool bReading = lgIsReading(rStream);
    uint32_t uCount = m_aSubsets.GetSize();
    if (!lgTransfer(rStream, uCount))
        return false;
    // A subset takes at least 8 bytes, its material id and its triangle count, so 3 subsets need
    // 24 bytes left. The ull makes the product 64 bits wide, where it cannot wrap.
    if (bReading && (uCount >= k_LG_MAX_FILE_COUNT || uCount * 8ull > lgBytesLeft(rStream)))
        return Refuse(rStream, "subset count", uCount);
    uint32_t uTriangles = 0;
    for (uint32_t i = 0; i < uCount; ++i)
    {
        if (bReading)
        {
            if (g_pDevice == nullptr)
                return Refuse(rStream, "no device to create subsets", 0);
            // The subset joins the list before it is read, so FreeContents also releases one whose
            // reading fails halfway.
            m_aSubsets.Add(g_pDevice->CreateMaterialSubset());
        }
        if (!TransferSubset(rStream, *m_aSubsets[i], uMaterialCount))
            return false;
        uTriangles += m_aSubsets[i]->m_aTriangles.GetSize();
    }
    if (bReading && uTriangles != m_Header.m_NbTriangles)
        return Refuse(rStream, "subset triangles differ from the atomic's count", uTriangles);
    return true;
}

bool lgObjectAtomic::TransferSubset(lcStream& rStream, lgMaterialSubset& rSubset,
                                    uint32_t uMaterialCount)
{
    const bool bReading = lgIsReading(rStream);
    // A resolved subset writes its material's current m_ID, so the materials need their final ids
    // before the atomic is written.
    uint32_t uMaterial = bReading ? 0 : rSubset.GetMaterialId();
    uint32_t uCount = rSubset.m_aTriangles.GetSize();
    if (!lgTransfer(rStream, uMaterial) || !lgTransfer(rStream, uCount))
        return false;
    if (!bReading)
        return uCount == 0 || SerializeRaw(rStream, rSubset.m_aTriangles.GetData(), uCount * 6);
    if (uMaterial >= uMaterialCount)
        return Refuse(rStream, "material id", uMaterial);
    if (uCount > m_Header.m_NbTriangles || uCount * 6ull > lgBytesLeft(rStream))
        return Refuse(rStream, "subset triangle count", uCount);
    rSubset.SetMaterialId(uMaterial);
    rSubset.m_aTriangles.RemoveAll();
    // With a count of zero, uCount - 1 would wrap to the largest uint32_t.
    if (uCount > 0)
    {
        rSubset.m_aTriangles.EnsureIndex(uCount - 1);
        if (!SerializeRaw(rStream, rSubset.m_aTriangles.GetData(), uCount * 6))
            return false;
    }
    // BuildCollisionMesh uses these indices on its positions without a check, so one out of range
    // has to be refused here: 4 vertices allow 0 to 3.
    for (uint32_t i = 0; i < uCount; ++i)
        for (uint16_t uIndex : rSubset.m_aTriangles[i].m_aIndex)
            if (uIndex >= m_Header.m_NbVertices)
                return Refuse(rStream, "vertex index", uIndex);
    return true;
}

// Replaces the particle system with one loaded by name and makes a material for it. The material
// is not kept here: it goes out through rpMaterial, which stays null when the method returns
// false. After a failed Load the new particle system remains in m_pParticle until the next call or
// the destructor deletes it.
bool lgObjectAtomic::SetupParticle(const lcStringAlloc& rName, lgMaterial*& rpMaterial)
{
    rpMaterial = nullptr;
    LC_DELETE(m_pParticle);
    m_pParticle = g_pDevice != nullptr ? g_pDevice->CreateParticleAtomic() : nullptr;
    if (m_pParticle == nullptr)
        return false;
    m_Header.m_uFlags |= k_FLAG_ANIMATE_PARTICLES;
    m_pParticle->m_bReportFailures = false; // the object file's refusal names the fault
    if (!m_pParticle->Load(rName, m_vSphereCentre, m_fSphereRadius))
        return false;
    const int32_t IDMaterial = m_pParticle->m_iMaterialID;
    // A particle file's value: reported on the error channel; the particles use material 0.
    LG_CHECK_ERROR(IDMaterial == 0, "IDMaterial == 0",
                   "0 (%d) is the only supported ID on particle", IDMaterial);
    m_pParticle->m_iMaterialID = 0;
    // g_pDevice needs no test here: m_pParticle could not have been made without it.
    lgMaterial* pMaterial = g_pDevice->CreateMaterial();
    pMaterial->m_Style |= lgMaterial::k_STYLE_ALPHA;
    // The particles carry their colours in their vertices: the effect's colour must not darken
    // them, as a new material's black would.
    pMaterial->SetAmbientColor(0xFFFFFFFFu);
    pMaterial->SetTexture(m_pParticle->m_sTextureName);
    pMaterial->m_Style |= lgMaterial::k_STYLE_LIGHT_RAY;
    rpMaterial = pMaterial;
    return true;
}

// Vertices already stored are not rearranged for the new stride, so call this before
// AllocateVertices.
void lgObjectAtomic::SetComponents(const lgVerticeComponents& rComponents)
{
    m_VerticeComponents.CopyFrom(rComponents);
    m_Header.m_VerticeSize = m_VerticeComponents.ComputeSize();
    // The mask keeps a large count from spilling into the other flags.
    m_Header.m_uFlags = (m_Header.m_uFlags & ~k_FLAG_COMPONENT_COUNT) |
                        (m_VerticeComponents.m_Formats.GetSize() & k_FLAG_COMPONENT_COUNT);
}

// Sets the room for vertices, not their number, which AddVertex counts. Going from 4 to 6 vertices
// with a stride of 32 grows the block from 128 to 192 bytes and clears bytes 128 to 191. Both
// sizes use the current stride, so it must not have changed since the last allocation.
void lgObjectAtomic::AllocateVertices(uint32_t uCount)
{
    const uint64_t uOld = static_cast<uint64_t>(m_uVertexCapacity) * m_Header.m_VerticeSize;
    const uint64_t uNew = static_cast<uint64_t>(uCount) * m_Header.m_VerticeSize;
    m_pVertices = static_cast<uint8_t*>(LC_REALLOC(m_pVertices, uNew));
    // Components AddVertex does not write stay zero, so written files hold no stray bytes.
    if (m_pVertices != nullptr && uNew > uOld)
        std::memset(m_pVertices + uOld, 0, uNew - uOld);
    m_uVertexCapacity = uCount;
}

void lgObjectAtomic::AddVertex(const P3d& rPosition, const P3d* pNormal, const float* pUv)
{
    const lcArray<uint8_t>& rFormats = m_VerticeComponents.m_Formats;
    LC_ASSERT(m_Header.m_NbVertices < m_uVertexCapacity, "m_NbVertices < capacity");
    LG_CHECK(rFormats.GetSize() > 0 && rFormats[0] == E_VERTEX,
             "m_VerticeComponents.m_Formats[index] == E_VERTEX");
    if (m_Header.m_NbVertices >= m_uVertexCapacity || rFormats.GetSize() == 0 ||
        rFormats[0] != E_VERTEX)
        return;
    uint8_t* pVertex = m_pVertices + m_Header.m_NbVertices * m_Header.m_VerticeSize;
    std::memcpy(pVertex, &rPosition, sizeof(P3d));
    // uIndex and uOffset move on together past what has been written: with a normal the texture
    // coordinate is component 2 at byte 24, without one it is component 1 at byte 12.
    uint32_t uIndex = 1, uOffset = sizeof(P3d);
    if (pNormal != nullptr)
    {
        LG_CHECK(rFormats.GetSize() > 1 && rFormats[1] == E_NORMAL,
                 "m_VerticeComponents.m_Formats[index] == E_NORMAL");
        std::memcpy(pVertex + uOffset, pNormal, sizeof(P3d));
        uOffset += sizeof(P3d);
        ++uIndex;
    }
    if (pUv != nullptr)
    {
        const bool bFits = rFormats.GetSize() > uIndex && (rFormats[uIndex] == E_TEXTCOORD0uv ||
                                                           rFormats[uIndex] == E_TEXTCOORD0uvw);
        LG_CHECK(bFits, "m_VerticeComponents.m_Formats[index] == E_TEXTCOORD0uv");
        // Only u and v are copied; the third float of an E_TEXTCOORD0uvw component keeps the zero
        // from AllocateVertices.
        if (bFits)
            std::memcpy(pVertex + uOffset, pUv, 2 * sizeof(float));
    }
    ++m_Header.m_NbVertices;
}

// The atomic takes ownership, and FreeContents deletes the subset. Its triangles must be complete
// by now, because their number is added to the header here and not followed later.
void lgObjectAtomic::AddSubset(lgMaterialSubset* pSubset)
{
    m_aSubsets.Add(pSubset);
    m_Header.m_NbTriangles += pSubset->m_aTriangles.GetSize();
}

// Appends one new triangle list to rList, for the caller to release, and returns its number of
// triangles. The subsets are merged, so materials are lost; positions keep their vertex order, so
// the indices carry over unchanged.
uint32_t lgObjectAtomic::BuildCollisionMesh(lcArray<sTriangleList*>& rList) const
{
    const uint32_t uStride = m_Header.m_VerticeSize;
    LG_CHECK(m_VerticeComponents.ComputeSize() == uStride,
             "m_VerticeComponents.ComputeSize() == Stride");
    sTriangleList* pList = LC_NEW(sTriangleList)();
    rList.Add(pList);
    for (uint32_t i = 0; i < m_Header.m_NbVertices; ++i)
    {
        P3d v;
        std::memcpy(&v, m_pVertices + i * uStride, sizeof(P3d));
        pList->m_aPositions.Add(v);
    }
    for (uint32_t s = 0; s < m_aSubsets.GetSize(); ++s)
        for (uint32_t t = 0; t < m_aSubsets[s]->m_aTriangles.GetSize(); ++t)
            for (uint16_t uIndex : m_aSubsets[s]->m_aTriangles[t].m_aIndex)
                pList->m_aTriangles.Add(uIndex);
    const int32_t iNormals = m_VerticeComponents.GetOffset(E_NORMAL);
    const uint32_t uCount = pList->m_aTriangles.GetSize() / 3;
    for (uint32_t t = 0; t < uCount; ++t)
    {
        // Triangle t owns entries 3t to 3t + 2, so triangle 2 uses 6, 7 and 8. The references stay
        // valid because the loop adds to m_aNormals only.
        const uint32_t* p = &pList->m_aTriangles[3 * t];
        const P3d &a = pList->m_aPositions[p[0]], &b = pList->m_aPositions[p[1]],
                  &c = pList->m_aPositions[p[2]];
        // The vertex order decides the side the normal points to: (0,0,0), (1,0,0), (0,1,0) gives
        // (0,0,1).
        P3d n = Cross(b - a, c - a);
        if (n.Normalize() == 0.0f)
        {
            // A degenerate face takes the sum of its vertices' normals.
            LG_CHECK(iNormals > 0, "StartNormalsOffset > 0");
            n = P3d();
            // Offset 0 belongs to the position, so a real normal offset is above 0. Without
            // normals the loop is skipped and the sum stays P3d().
            for (uint32_t k = 0; k < 3 && iNormals > 0; ++k)
            {
                P3d vNormal;
                std::memcpy(&vNormal, m_pVertices + p[k] * uStride + iNormals, sizeof(P3d));
                n = n + vNormal;
            }
            n.Normalize();
        }
        pList->m_aNormals.Add(n);
    }
    return uCount;
}

// Only widens the box, so the caller sets the starting corners and can pass the same box through
// several atomics. A box reaching from 0 to 1 in x becomes 0 to 3 for a vertex at x = 3, and
// without vertices it is unchanged. The positions are taken as stored, with no matrix applied.
void lgObjectAtomic::GrowVertexBox(P3d& rMin, P3d& rMax) const
{
    for (uint32_t v = 0; v < m_Header.m_NbVertices; ++v)
    {
        P3d p;
        std::memcpy(&p, m_pVertices + v * m_Header.m_VerticeSize, sizeof(P3d));
        rMin = P3d(std::fmin(rMin.x, p.x), std::fmin(rMin.y, p.y), std::fmin(rMin.z, p.z));
        rMax = P3d(std::fmax(rMax.x, p.x), std::fmax(rMax.y, p.y), std::fmax(rMax.z, p.z));
    }
}
