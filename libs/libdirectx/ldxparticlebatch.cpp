/*
 * Turns a batch's particles into coloured, textured triangles in world space and draws them.
 * Render calls BuildVertices, which picks the ribbon or the quads by the emitter's trail setting,
 * then uploads and draws as many vertices as were reported. Both builders write into the batch's
 * Immediate 3D object, and size it before they take its vertex pointer. The camera matrix places
 * the camera in the world, so its first two rows serve as the right and up directions and its
 * inverse leads to view space.
 */
#include "ldxparticlebatch.h"

#include <cmath>

#include "d3d9.h"
#include "lcglobals.h"
#include "ldxdevice.h"
#include "ldximmediate3d.h"
#include "lgparticleatomic.h"
#include "lgparticleemitter.h"

namespace
{
// The low byte of the value truncated to an integer; values no integer holds give 0.
uint32_t LowByte(float f)
{
    // Converting a float outside the int32_t range is undefined, so such values stop here; NaN
    // fails both comparisons and gives 0 as well.
    if (!(f > -2147483648.0f && f < 2147483648.0f))
        return 0;
    // The value wraps and is not clamped: 300 gives 44 and -1 gives 255.
    return static_cast<uint32_t>(static_cast<int32_t>(f)) & 0xFFu;
}

// Takes red, green, blue, alpha on a 0 to 255 scale and packs them as A R G B: {255, 128, 0, 64}
// gives 0x40FF8000.
uint32_t PackColor(const float* pRgba)
{
    return LowByte(pRgba[3]) << 24 | LowByte(pRgba[0]) << 16 | LowByte(pRgba[1]) << 8 |
           LowByte(pRgba[2]);
}

sImmediateVertex Vertex(const P3d& rPosition, uint32_t uColor, float u, float v)
{
    return sImmediateVertex{rPosition.x, rPosition.y, rPosition.z, uColor, u, v};
}

// d limited to at least half the half size and at most the half size, keeping its sign.
float Limit(float d, float fHalfSize)
{
    // With a half size of 2, 0.3 becomes 1 and 5 becomes 2; 0 stays 0, as it has no sign to keep.
    float n = d;
    if (std::fabs(d) < 0.5f * fHalfSize)
        n = d > 0.0f ? 0.5f * fHalfSize : (d < 0.0f ? -0.5f * fHalfSize : 0.0f);
    if (std::fabs(n) > fHalfSize)
        n = n > 0.0f ? fHalfSize : -fHalfSize;
    return n;
}
} // namespace

uint32_t ldxParticleBatch::BuildVertices(const lgMatrix& rCamera)
{
    const bool bTrail = m_pAtomic->m_pEmitter != nullptr && m_pAtomic->m_pEmitter->m_iTrail != 0;
    const uint32_t uCount = bTrail ? BuildRibbon(rCamera) : BuildQuads(rCamera);
    static_cast<ldxImmediate3D*>(m_pImmediate)->SetDirty();
    return uCount;
}

uint32_t ldxParticleBatch::BuildQuads(const lgMatrix& rCamera)
{
    if (m_NbActiveParticles <= 0)
        return 0;
    ldxImmediate3D* pObject = static_cast<ldxImmediate3D*>(m_pImmediate);
    pObject->SetVertexCount(6u * static_cast<uint32_t>(m_NbActiveParticles));
    sImmediateVertex* pOut = pObject->GetVertices();
    // Should the object hold fewer vertices than asked for, the loop ends at the last whole quad
    // that fits.
    const uint32_t uRoom = pObject->GetVertexCount();
    const P3d vRight = rCamera.GetRow(0);
    const P3d vUp = rCamera.GetRow(1);
    uint32_t v = 0;
    for (uint32_t i = 0; i < m_aParticles.GetSize() && v + 6 <= uRoom; ++i)
    {
        const sParticle& r = m_aParticles[i];
        // Slots with a negative age are skipped without leaving a gap, since v advances only when
        // a quad is written.
        if (r.m_fAge < 0.0f)
            continue;
        const P3d a = vRight * r.m_afHalfSize[0];
        const P3d b = vUp * r.m_afHalfSize[1];
        const uint32_t uColor = PackColor(r.m_afColor);
        const P3d vTL = r.m_vPosition - a + b, vTR = r.m_vPosition + a + b;
        const P3d vBR = r.m_vPosition + a - b, vBL = r.m_vPosition - a - b;
        // Two triangles of the same winding, TL TR BR and BR BL TL; m_afFirst holds the texture
        // corner at the top left, m_afSecond the one at the bottom right.
        pOut[v++] = Vertex(vTL, uColor, r.m_afFirst[0], r.m_afFirst[1]);
        pOut[v++] = Vertex(vTR, uColor, r.m_afSecond[0], r.m_afFirst[1]);
        pOut[v++] = Vertex(vBR, uColor, r.m_afSecond[0], r.m_afSecond[1]);
        pOut[v++] = Vertex(vBR, uColor, r.m_afSecond[0], r.m_afSecond[1]);
        pOut[v++] = Vertex(vBL, uColor, r.m_afFirst[0], r.m_afSecond[1]);
        pOut[v++] = Vertex(vTL, uColor, r.m_afFirst[0], r.m_afFirst[1]);
    }
    return v;
}

uint32_t ldxParticleBatch::BuildRibbon(const lgMatrix& rCamera)
{
    const uint32_t p = m_aTrail.GetSize();
    if (p < 2)
        return 0;
    ldxImmediate3D* pObject = static_cast<ldxImmediate3D*>(m_pImmediate);
    pObject->SetVertexCount(6u * (p - 1));
    // A quad's far edge is written one step after its near edge, so a buffer that is too short
    // gives no ribbon at all.
    if (pObject->GetVertexCount() < 6u * (p - 1))
        return 0;
    sImmediateVertex* pOut = pObject->GetVertices();
    lgMatrix mView;
    rCamera.Invert(mView);
    for (uint32_t j = 0; j + 1 < p; ++j)
    {
        const sParticle& A = m_aParticles[m_aTrail[j]];
        const sParticle& B = m_aParticles[m_aTrail[j + 1]];
        // In view space x and y span the screen, so a sideways offset in them keeps the ribbon
        // turned to the camera.
        const P3d a = mView.TransformCoord(A.m_vPosition);
        const P3d b = mView.TransformCoord(B.m_vPosition);
        P3d d = b - a;
        d.Normalize();
        float ny = Limit(d.y, A.m_afHalfSize[1]);
        float nx = Limit(d.x, A.m_afHalfSize[0]);
        // The first point gets no width, so the ribbon starts as a tip.
        if (j == 0)
            nx = ny = 0.0f;
        // (-ny, nx) is the direction turned by a quarter: with half sizes of 1, a segment along +x
        // gives ox = 0 and oy = 1, so vL lies above the point and vR below.
        const float ox = ny * B.m_afHalfSize[1];
        const float oy = nx * B.m_afHalfSize[1];
        // Colours run one point behind the positions along the ribbon.
        const uint32_t uColor = PackColor(m_aParticles[m_aTrail[j == 0 ? 0 : j - 1]].m_afColor);
        const P3d vL = rCamera.TransformCoord(P3d(a.x - ox, a.y + oy, a.z));
        const P3d vR = rCamera.TransformCoord(P3d(a.x + ox, a.y - oy, a.z));
        pOut[6 * j] = Vertex(vL, uColor, A.m_afFirst[0], A.m_afFirst[1]);
        pOut[6 * j + 1] = Vertex(vR, uColor, A.m_afFirst[0], A.m_afSecond[1]);
        pOut[6 * j + 5] = pOut[6 * j];
        if (j >= 1)
        {
            // This point's edge also closes the previous quad, so neighbours meet without a gap.
            // With three points, j = 0 writes vertices 0, 1, 5 and j = 1 writes 6, 7, 11, then 2,
            // 3, 4.
            const uint32_t e = 6 * (j - 1);
            pOut[e + 2] = Vertex(vR, uColor, A.m_afSecond[0], A.m_afSecond[1]);
            pOut[e + 3] = pOut[e + 2];
            pOut[e + 4] = Vertex(vL, uColor, A.m_afSecond[0], A.m_afFirst[1]);
        }
        if (j + 2 == p)
        {
            // No later step closes the last quad, so its far edge is set here at b with the same
            // offset as its near edge.
            const P3d vFarR = rCamera.TransformCoord(P3d(b.x + ox, b.y - oy, b.z));
            const P3d vFarL = rCamera.TransformCoord(P3d(b.x - ox, b.y + oy, b.z));
            pOut[6 * j + 2] = Vertex(vFarR, uColor, A.m_afSecond[0], A.m_afSecond[1]);
            pOut[6 * j + 3] = pOut[6 * j + 2];
            pOut[6 * j + 4] = Vertex(vFarL, uColor, A.m_afSecond[0], A.m_afFirst[1]);
        }
    }
    return 6 * (p - 1);
}

void ldxParticleBatch::Render(const lgMatrix& rCamera)
{
    LC_ASSERT(m_dCurrentTime != k_UNSET_TIME, "m_CurrentTime != f32_MAX");
    const uint32_t v = BuildVertices(rCamera);
    ldxImmediate3D* pObject = static_cast<ldxImmediate3D*>(m_pImmediate);
    if (v == 0 || g_pDevice == nullptr || !pObject->Upload(v))
        return;
    IDirect3DDevice9* pDevice = static_cast<ldxDevice*>(g_pDevice)->GetD3dDevice();
    pDevice->SetFVF(ldxImmediate3D::k_FVF);
    pDevice->SetStreamSource(0, pObject->GetBuffer(), 0, sizeof(sImmediateVertex));
    pDevice->DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(pObject->GetPrimitiveType()), 0,
                           v / pObject->GetVerticesPerPrimitive());
}
