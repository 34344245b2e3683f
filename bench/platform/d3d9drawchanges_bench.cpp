// The fixed cost of a draw through the Direct3D stand-in, by what changes between two draws: 400
// draws of a small textured quad a round, with one kind of change before each draw (nothing, an
// effect matrix, the same matrix, texture and stream sent again, the vertex stream, the texture, the effect and so the program, a render state,
// a sampler state, or all of them as the game's scene does). Run under Xvfb with Mesa's
// llvmpipe; with LP_NUM_THREADS=0 the drawing thread's processor time is all of llvmpipe's work.
#include "d3d9testing.h"
#include "d3dx9.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// The constant exists for its initializer, which sets the variable during static initialization,
// before any benchmark creates a device. The last argument replaces a value already in the
// environment.
const int k_iUnpaced = setenv("QUORVEL_PRESENT_UNPACED", "1", 1);

constexpr int k_iDraws = 400;

// Two effects: the same inputs and parameters, two programs.
std::string EffectText(const char* szTint)
{
    // szTint is pasted into the pixel program as a literal factor, so the two effects have
    // different program sources while g_World, g_Tint and g_Texture keep the same names in both.
    return std::string("param float4x4 g_World : World\n"
                       "param float4 g_Tint = 1 1 1 1\n"
                       "param texture g_Texture\n"
                       "sampler2D s_Texture = g_Texture filter=linear mip=none address=clamp\n"
                       "code VS\nout vec2 vUv;\nvoid main() { gl_Position = g_World * "
                       "vec4(inPosition.xyz, 1.0); vUv = inTexCoord0.xy; }\nendcode\n"
                       "code PS\nin vec2 vUv;\nvoid main() { FragColor = texture(s_Texture, vUv) * "
                       "g_Tint * ") +
           szTint +
           "; }\nendcode\n"
           "technique T\npass P\nvertex VS\nfragment PS\n";
}

// The values are the benchmark's arguments, registered as a dense range from the first to the
// last, so they must stay contiguous with E_CHANGE_ALL at the end.
enum E_CHANGE
{
    // The baseline: each draw still calls CommitChanges, so the other cases can be compared with
    // it directly.
    E_CHANGE_NONE,
    E_CHANGE_MATRIX,
    E_CHANGE_SAME_VALUES,
    E_CHANGE_STREAM,
    E_CHANGE_TEXTURE,
    E_CHANGE_EFFECT,
    E_CHANGE_RENDER_STATE,
    E_CHANGE_SAMPLER_STATE,
    E_CHANGE_ALL
};

// Members start null so that Close can follow an Open that stopped halfway.
struct sScene
{
    HWND m_hWnd = nullptr;
    IDirect3D9* m_pD3d = nullptr;
    IDirect3DDevice9* m_pDevice = nullptr;
    IDirect3DVertexBuffer9* m_apVertices[2] = {};
    IDirect3DIndexBuffer9* m_pIndices = nullptr;
    IDirect3DTexture9* m_apTextures[2] = {};
    ID3DXEffect* m_apEffects[2] = {};

    // Returns false at the first failed step it checks and leaves what was already made in the
    // members; the caller must still call Close.
    bool Open()
    {
        m_hWnd = D3d9TestCreateWindow(320, 240);
        if (!D3d9TestCreateDevice(m_hWnd, &m_pD3d, &m_pDevice))
            return false;
        // A quad of 0.01 x 0.01 in clip space (about two pixels) with its texture coordinates.
        const float afQuad[4 * 5] = {0, 0, 0, 0, 0, 0.01f, 0, 0, 1, 0,
                                     0, 0.01f, 0, 0, 1, 0.01f, 0.01f, 0, 1, 1};
        // Two triangles share the edge between vertices 1 and 2 and wind the same way.
        const WORD auIndices[6] = {0, 1, 2, 2, 1, 3};
        void* p = nullptr;
        // Both buffers get the same quad, so switching streams changes the binding and not the
        // geometry drawn.
        for (IDirect3DVertexBuffer9*& rpBuffer : m_apVertices)
        {
            m_pDevice->CreateVertexBuffer(sizeof(afQuad), D3DUSAGE_WRITEONLY,
                                          D3DFVF_XYZ | D3DFVF_TEX1, D3DPOOL_MANAGED, &rpBuffer,
                                          nullptr);
            // A size of 0 locks the whole buffer.
            rpBuffer->Lock(0, 0, &p, 0);
            std::memcpy(p, afQuad, sizeof(afQuad));
            rpBuffer->Unlock();
        }
        m_pDevice->CreateIndexBuffer(sizeof(auIndices), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                     D3DPOOL_MANAGED, &m_pIndices, nullptr);
        m_pIndices->Lock(0, 0, &p, 0);
        std::memcpy(p, auIndices, sizeof(auIndices));
        m_pIndices->Unlock();
        for (int i = 0; i < 2; ++i)
        {
            if (FAILED(m_pDevice->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                                &m_apTextures[i], nullptr)))
                return false;
            D3DLOCKED_RECT sLocked;
            m_apTextures[i]->LockRect(0, &sLocked, nullptr, 0);
            // Rows are filled one at a time because Pitch may be larger than the 16 bytes of four
            // 32-bit texels. Texture 0 is mid grey with half alpha, texture 1 opaque white.
            for (int y = 0; y < 4; ++y)
                std::memset(static_cast<uint8_t*>(sLocked.pBits) + y * sLocked.Pitch,
                            i == 0 ? 0x80 : 0xff, 16);
            m_apTextures[i]->UnlockRect(0);
            std::string sEffect = EffectText(i == 0 ? "1.0" : "0.5");
            if (FAILED(D3DXCreateEffect(m_pDevice, sEffect.data(), (UINT)sEffect.size(), nullptr,
                                        nullptr, D3DXFX_DONOTSAVESTATE, nullptr, &m_apEffects[i],
                                        nullptr)))
                return false;
            // Both effects start on texture 0, so a switch of effect alone does not bring a change
            // of texture with it.
            m_apEffects[i]->SetTexture("g_Texture", m_apTextures[0]);
        }
        m_pDevice->SetRenderState(D3DRS_ZENABLE, FALSE);
        m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        return true;
    }

    // Releases the objects made from the device before the device, then the Direct3D object, and
    // destroys the window last, since the device was created on it.
    void Close()
    {
        for (IUnknown* p : {(IUnknown*)m_apEffects[0], (IUnknown*)m_apEffects[1],
                            (IUnknown*)m_apTextures[0], (IUnknown*)m_apTextures[1],
                            (IUnknown*)m_pIndices, (IUnknown*)m_apVertices[0],
                            (IUnknown*)m_apVertices[1], (IUnknown*)m_pDevice, (IUnknown*)m_pD3d})
            if (p != nullptr)
                p->Release();
        if (m_hWnd != nullptr)
            D3d9TestDestroyWindow(m_hWnd);
    }

    // Every Begin needs its End before another effect is begun; Draw keeps to this when it
    // switches.
    static void Begin(ID3DXEffect* pEffect)
    {
        // The count is not used: the technique has one pass, number 0.
        UINT uPasses = 0;
        pEffect->Begin(&uPasses, 0);
        pEffect->BeginPass(0);
    }

    static void End(ID3DXEffect* pEffect)
    {
        pEffect->EndPass();
        pEffect->End();
    }

    // One round: bind the common state, make 400 draws with the chosen change before each, then
    // put blending back and finish. The warm-up and the timed loop both call it.
    void Draw(E_CHANGE eChange)
    {
        m_pDevice->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
        // The stride of 20 bytes is five floats: three of position and two of texture coordinates.
        m_pDevice->SetStreamSource(0, m_apVertices[0], 0, 20);
        m_pDevice->SetIndices(m_pIndices);
        ID3DXEffect* pEffect = m_apEffects[0];
        Begin(pEffect);
        // The last row holds the translation, as D3DX matrices are laid out for row vectors.
        D3DXMATRIX mWorld(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -0.5f, -0.5f, 0.5f, 1);
        pEffect->SetMatrix("g_World", &mWorld);
        pEffect->CommitChanges();
        const bool bAll = eChange == E_CHANGE_ALL;
        for (int i = 0; i < k_iDraws; ++i)
        {
            // Alternates 0, 1, 0, 1, so a two-way change differs from the draw before it.
            const int iOdd = i & 1;
            // The switch comes first because the parameter calls and CommitChanges below must
            // reach the effect now active. At i = 0 effect 0 is closed and opened again, so 399 of
            // the 400 draws really change the program.
            if (bAll || eChange == E_CHANGE_EFFECT)
            {
                End(pEffect);
                pEffect = m_apEffects[iOdd];
                Begin(pEffect);
            }
            if (bAll || eChange == E_CHANGE_MATRIX)
            {
                // Places the quads on a grid of 32 columns, so no two draws in a row share a
                // matrix. Draw 33 is column 1, row 1, at (-0.89, -0.89); draw 399 is column 15,
                // row 12, at (-0.05, -0.23).
                mWorld._41 = -0.95f + 0.06f * (float)(i % 32);
                mWorld._42 = -0.95f + 0.06f * (float)(i / 32 % 32);
            }
            if (bAll || eChange == E_CHANGE_MATRIX || eChange == E_CHANGE_SAME_VALUES)
                pEffect->SetMatrix("g_World", &mWorld);
            // Left out of E_CHANGE_ALL, which sends its own texture and stream, alternating,
            // further down.
            if (eChange == E_CHANGE_SAME_VALUES)
            {
                // What a scene sends again for each of its draws.
                pEffect->SetTexture("g_Texture", m_apTextures[0]);
                m_pDevice->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
                m_pDevice->SetStreamSource(0, m_apVertices[0], 0, 20);
                m_pDevice->SetIndices(m_pIndices);
            }
            if (bAll || eChange == E_CHANGE_TEXTURE)
                pEffect->SetTexture("g_Texture", m_apTextures[iOdd]);
            if (bAll || eChange == E_CHANGE_STREAM)
                m_pDevice->SetStreamSource(0, m_apVertices[iOdd], 0, 20);
            if (bAll || eChange == E_CHANGE_RENDER_STATE)
                m_pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, iOdd);
            if (bAll || eChange == E_CHANGE_SAMPLER_STATE)
                m_pDevice->SetSamplerState(0, D3DSAMP_MAGFILTER,
                                           iOdd ? D3DTEXF_POINT : D3DTEXF_LINEAR);
            // Parameters set inside an open pass reach the device only through this call, so it
            // must stand between the changes and the draw.
            pEffect->CommitChanges();
            m_pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2);
        }
        End(pEffect);
        // The last draw (i = 399) may leave blending on; turning it off gives the next round the
        // same start.
        m_pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        // Runs inside every timed round, so its cost is spread over the 400 draws in the result.
        D3d9TestFinish(m_pDevice);
    }
};

void BM_DrawAfterChange(benchmark::State& rState)
{
    sScene sScene;
    // The window or some objects may exist even on failure, hence the Close on this path too.
    if (!sScene.Open())
    {
        rState.SkipWithError("no device (run under xvfb-run)");
        sScene.Close();
        return;
    }
    const E_CHANGE eChange = (E_CHANGE)rState.range(0);
    sScene.Draw(eChange); // programs and variants built before the timing
    for (auto _ : rState)
        sScene.Draw(eChange);
    // The rate is 400e-6 per iteration over the time, and kInvert turns it into microseconds per
    // draw. A round of 2 ms gives 0.0004 / 0.002 = 0.2, inverted to 5 us.
    rState.counters["us_per_draw"] =
        benchmark::Counter(k_iDraws * 1e-6, benchmark::Counter::kIsIterationInvariantRate |
                                                benchmark::Counter::kInvert);
    sScene.Close();
}
BENCHMARK(BM_DrawAfterChange)
    ->ArgName("change")
    ->DenseRange(E_CHANGE_NONE, E_CHANGE_ALL)
    ->Unit(benchmark::kMillisecond);
} // namespace
