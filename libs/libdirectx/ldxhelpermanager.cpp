/*
 * Tracks the live debug graphs and draws them together in one effect pass. CreateGraph puts a new
 * graph in the list and the graph's destructor calls Forget, so the list holds no pointer to a
 * destroyed graph. Render sets the line states, runs the pass and switches the states off again.
 */
#include "ldxhelpermanager.h"

#include "d3d9.h"
#include "d3dx9.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "ldxdevice.h"
#include "ldxhelper2dgraph.h"
#include "ldxshader.h"
#include "ldxshadermanager.h"

ldxHelperManager* g_pManager = nullptr;

ldxHelperManager::~ldxHelperManager()
{
    m_apGraphs.FreeAll();
}

ldxHelper2DGraph* ldxHelperManager::CreateGraph()
{
    ldxHelper2DGraph* pGraph = LC_NEW(ldxHelper2DGraph)();
    for (uint32_t i = 0; i < m_apGraphs.GetSize(); ++i)
    {
        if (m_apGraphs[i] == nullptr)
        {
            m_apGraphs[i] = pGraph;
            return pGraph;
        }
    }
    m_apGraphs.Add(pGraph);
    return pGraph;
}

void ldxHelperManager::Forget(const ldxHelper2DGraph* pGraph)
{
    // The entry is emptied, not removed: the other graphs keep their places and CreateGraph can
    // fill the gap.
    for (uint32_t i = 0; i < m_apGraphs.GetSize(); ++i)
        if (m_apGraphs[i] == pGraph)
            m_apGraphs[i] = nullptr;
}

uint32_t ldxHelperManager::GetGraphCount() const
{
    uint32_t uCount = 0;
    for (uint32_t i = 0; i < m_apGraphs.GetSize(); ++i)
        uCount += m_apGraphs[i] != nullptr ? 1u : 0u;
    return uCount;
}

void ldxHelperManager::Render(ldxDevice* pDevice)
{
    ldxShaderManager* pShaders = pDevice->GetShaderManager();
    ldxShader* pShader = pShaders != nullptr ? pShaders->GetShader(E_SHADER_IMMEDIATE3D) : nullptr;
    // Leaves before any render state is touched. The count skips emptied entries, so a list of
    // gaps alone also ends here.
    if (GetGraphCount() == 0 || pShader == nullptr || pShader->GetEffect() == nullptr)
        return;
    IDirect3DDevice9* pD3d = pDevice->GetD3dDevice();
    pD3d->SetRenderState(D3DRS_ANTIALIASEDLINEENABLE, TRUE);
    pD3d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // The technique must be chosen before Begin, which starts the effect with it.
    pShaders->SetTechnique(E_SHADER_IMMEDIATE3D, k_TECHNIQUE_GRAPH);
    const uint32_t uPasses = pShaders->Begin(E_SHADER_IMMEDIATE3D);
    LC_ASSERT(uPasses == 1, "uNumPasses == 1");
    if (uPasses >= 1)
    {
        pShader->GetEffect()->BeginPass(0);
        for (uint32_t i = 0; i < m_apGraphs.GetSize(); ++i)
            if (m_apGraphs[i] != nullptr)
                m_apGraphs[i]->Render(pD3d);
        pShader->GetEffect()->EndPass();
    }
    // Pairs with Begin even when no pass was drawn.
    pShaders->End(E_SHADER_IMMEDIATE3D);
    pD3d->SetStreamSource(0, nullptr, 0, 0);
    pD3d->SetRenderState(D3DRS_ANTIALIASEDLINEENABLE, FALSE);
    pD3d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}
