// Draw calls per second of a 1000-batch scene through the Direct3D stand-in, against the same
// scene drawn with direct OpenGL calls. Run under Xvfb with Mesa's software renderer.
#include "d3d9testing.h"
#include "d3dx9.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// Frames are timed whole: presentation is not held to the display's refresh rate.
const int k_iUnpaced = setenv("QUORVEL_PRESENT_UNPACED", "1", 1);

// Draw calls in one frame, used by both benchmarks. The grid in DrawThroughStandIn has 32 * 32 =
// 1024 places, so a count above that puts cubes on top of earlier ones: batch 1024 lands where
// batch 0 is.
const int k_iBatches = 1000;

// g_World takes positions straight to clip space, with no view or projection matrix, so the
// matrices set per batch must already place the cubes within -1 to 1.
const char* const k_pEffect = "param float4x4 g_World : World\n"
                              "code VS\nvoid main() { gl_Position = g_World * "
                              "vec4(inPosition.xyz, 1.0); }\nendcode\n"
                              "code PS\nvoid main() { FragColor = vec4(1.0, 0.5, 0.25, 1.0); }\n"
                              "endcode\n"
                              "technique T\npass P\nvertex VS\nfragment PS\n";

// The window, device, buffers and effect that both benchmarks draw with. Open must succeed before
// drawing, and Close is needed even when Open fails.
struct sScene
{
    HWND m_hWnd = nullptr;
    IDirect3D9* m_pD3d = nullptr;
    IDirect3DDevice9* m_pDevice = nullptr;
    IDirect3DVertexBuffer9* m_pVertices = nullptr;
    IDirect3DIndexBuffer9* m_pIndices = nullptr;
    ID3DXEffect* m_pEffect = nullptr;

    // On failure it returns at once and keeps what it has created so far, which the caller hands
    // back through Close.
    bool Open()
    {
        m_hWnd = D3d9TestCreateWindow(320, 240);
        if (!D3d9TestCreateDevice(m_hWnd, &m_pD3d, &m_pDevice))
            return false;
        // The bits of a corner's index give its signs, x lowest: corner 5 is binary 101, so (1,
        // -1, 1).
        const float afCube[8 * 3] = {-1, -1, -1, 1, -1, -1, -1, 1, -1, 1, 1, -1,
                                     -1, -1, 1,  1, -1, 1,  -1, 1, 1,  1, 1, 1};
        // Two triangles for each of the six faces, 12 in all.
        const WORD auIndices[36] = {0, 1, 2, 2, 1, 3, 4, 6, 5, 5, 6, 7, 0, 2, 4, 4, 2, 6,
                                    1, 5, 3, 3, 5, 7, 0, 4, 1, 1, 4, 5, 2, 3, 6, 6, 3, 7};
        void* p = nullptr;
        m_pDevice->CreateVertexBuffer(sizeof(afCube), D3DUSAGE_WRITEONLY, D3DFVF_XYZ,
                                      D3DPOOL_MANAGED, &m_pVertices, nullptr);
        m_pVertices->Lock(0, 0, &p, 0);
        std::memcpy(p, afCube, sizeof(afCube));
        m_pVertices->Unlock();
        m_pDevice->CreateIndexBuffer(sizeof(auIndices), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                     D3DPOOL_MANAGED, &m_pIndices, nullptr);
        m_pIndices->Lock(0, 0, &p, 0);
        std::memcpy(p, auIndices, sizeof(auIndices));
        m_pIndices->Unlock();
        std::string sEffect = k_pEffect;
        if (FAILED(D3DXCreateEffect(m_pDevice, sEffect.data(), (UINT)sEffect.size(), nullptr,
                                    nullptr, D3DXFX_DONOTSAVESTATE, nullptr, &m_pEffect, nullptr)))
            return false;
        // Without depth test and culling, neither the overlap nor the winding of a cube's faces
        // keeps triangles from being drawn.
        m_pDevice->SetRenderState(D3DRS_ZENABLE, FALSE);
        m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        return true;
    }

    // Releases in reverse order of creation and skips null members, so it also works on a
    // half-opened scene. The pointers are not reset, so call it only once.
    void Close()
    {
        for (IUnknown* p : {(IUnknown*)m_pEffect, (IUnknown*)m_pIndices, (IUnknown*)m_pVertices,
                            (IUnknown*)m_pDevice, (IUnknown*)m_pD3d})
            if (p != nullptr)
                p->Release();
        if (m_hWnd != nullptr)
            D3d9TestDestroyWindow(m_hWnd);
    }

    void DrawThroughStandIn()
    {
        D3DXHANDLE hWorld = m_pEffect->GetParameterBySemantic(nullptr, "World");
        m_pDevice->SetFVF(D3DFVF_XYZ);
        m_pDevice->SetStreamSource(0, m_pVertices, 0, 12);
        m_pDevice->SetIndices(m_pIndices);
        UINT uPasses = 0;
        m_pEffect->Begin(&uPasses, 0);
        m_pEffect->BeginPass(0);
        for (int i = 0; i < k_iBatches; ++i)
        {
            float s = 0.01f;
            // Column i % 32 and row i / 32, 0.06 apart: batch 33 sits at (-0.89, -0.89). Cubes are
            // 0.02 wide, so neighbours don't touch.
            D3DXMATRIX mWorld(s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, -0.95f + 0.06f * (i % 32),
                              -0.95f + 0.06f * (i / 32 % 32), 0.5f, 1);
            m_pEffect->SetMatrix(hWorld, &mWorld);
            // Inside an open pass a changed parameter reaches the device only through this call;
            // without it the draw would use an earlier matrix.
            m_pEffect->CommitChanges();
            m_pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 8, 0, 12);
        }
        m_pEffect->EndPass();
        m_pEffect->End();
        D3d9TestFinish(m_pDevice);
    }
};

void BM_StandInDrawCalls(benchmark::State& rState)
{
    sScene sScene;
    if (!sScene.Open())
    {
        rState.SkipWithError("no device (run under xvfb-run)");
        sScene.Close();
        return;
    }
    for (auto _ : rState)
        sScene.DrawThroughStandIn();
    rState.SetItemsProcessed(rState.iterations() * k_iBatches);
    sScene.Close();
}
BENCHMARK(BM_StandInDrawCalls)->Unit(benchmark::kMillisecond);

void BM_DirectOpenGlDrawCalls(benchmark::State& rState)
{
    sScene sScene;
    if (!sScene.Open())
    {
        rState.SkipWithError("no device (run under xvfb-run)");
        sScene.Close();
        return;
    }
    sScene.DrawThroughStandIn(); // same GL state for both
    {
        // The inner block destroys sDirect before Close releases the device it was built on.
        cD3d9DirectGlScene sDirect(sScene.m_pDevice);
        for (auto _ : rState)
            sDirect.Draw(k_iBatches);
    }
    rState.SetItemsProcessed(rState.iterations() * k_iBatches);
    sScene.Close();
}
BENCHMARK(BM_DirectOpenGlDrawCalls)->Unit(benchmark::kMillisecond);
} // namespace
