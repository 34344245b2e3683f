#pragma once
#include <cstdint>

#include "lcarray.h"  // visible list, held by value
#include "lgmatrix.h" // view matrices, held by value

class lgMaterial;
class lgObject;
class ldxDevice;
class ldxLayerGraph;
class ldxReflectionManager;
class ldxRenderView;
class ldxShaderGraph;
class ldxShaderManager;
class ldxSortedGraph;
class ldxTechniqueGroup;
struct ID3DXEffect;
struct sRenderCell;

// The scene of the device: the visible list (the graph objects shown, in the order they were
// made visible; the lightmap file follows this order) and the persistent render queue. Each
// cell (a material subset of a batch) is filed in one graph: the shader graph of its effect
// (groups by technique, lists by material), the layer graph (objects whose reflector holds the
// camera), or one of the three sorted graphs (transparent, late transparent, lens flares).
// Objects file their cells when culled into view and take them out when they leave it.
// Cells are drawn through the device's shader manager: the effect of the cell's shader id, the
// technique of its technique flags (a key the effect lacks is tried again with the lit bit: an
// object with neither lightmap nor light set is drawn lit). Nothing is drawn without a shader
// manager. // Published as g_pSceneManager between Init and Close. Main thread only.
class ldxSceneManager
{
public:
    static constexpr uint32_t k_NUM_SCENE_SHADERS = 10;
    static constexpr uint32_t k_NO_SHADER = 15;

    // What the last RenderScene or RenderLateAlpha did.
    struct sFrameCounts
    {
        uint32_t m_uDrawn = 0;        // cells drawn
        uint32_t m_uBegins = 0;       // effect Begin calls
        uint32_t m_uMaterialSets = 0; // material parameter sets
        uint32_t m_uReflections = 0;  // mirrored passes of the scene
    };

    ldxSceneManager() = default;
    ~ldxSceneManager(); // "close before destroy" when still initialised
    ldxSceneManager(const ldxSceneManager&) = delete;
    ldxSceneManager& operator=(const ldxSceneManager&) = delete;

    // Borrowed device and reflections (null: no reflection pass). Closes first when initialised.
    void Init(ldxDevice* pDevice, ldxReflectionManager* pReflections);
    // Deletes the graphs (their cells are unlinked, their batches keep them).
    void Close();
    bool IsInit() const { return m_bInit; }

    // Adds the object at the end of the list (once), or takes it out keeping the others' order.
    void SetObjectVisible(lgObject* pObject, bool bVisible);
    const lcArray<lgObject*>& GetVisibleList() const { return m_aVisible; }
    void SetView(const ldxRenderView& rView);
    // Fills a fresh cell (its object, batch, material id and material set) and chooses its graph.
    void InitCell(sRenderCell* pCell);
    // Shader, technique flags and graph from the cell's material and object.
    void UpdateCell(sRenderCell* pCell);
    void ChooseGraph(sRenderCell* pCell);
    // Culls the visible list against the view (filing the cells in view), then draws the shader
    // graphs 0..9, the layers (with the reflection passes) and the transparent graph. The number
    // of cells drawn.
    uint32_t RenderScene(const ldxRenderView& rView);
    // The late transparent graph, then the lens flares.
    uint32_t RenderLateAlpha();
    // The cells of the visible objects with the warp-look flag drawn again in the view, over the
    // time warp's blend of the finished frame, against the scene's depth. The number drawn.
    uint32_t RenderWarpLook(const ldxRenderView& rView);
    // Nothing left bound to the device's indices and stream 0; every batch of the visible
    // objects optimised once; particle objects and static objects lit only by static lights
    // choose their lights once, here, and keep them.
    void OptimizeScene();

    ldxShaderGraph* GetShaderGraph(uint32_t uShader) const;
    ldxSortedGraph* GetTransparentGraph() const { return m_pTransparent; }
    ldxSortedGraph* GetLateTransparentGraph() const { return m_pLateTransparent; }
    const lgMatrix& GetCamera() const { return m_mCamera; } // the current view's camera
    ldxSortedGraph* GetLensFlareGraph() const { return m_pLensFlares; }
    ldxLayerGraph* GetLayerGraph() const { return m_pLayers; }
    const sFrameCounts& GetFrameCounts() const { return m_sCounts; }
    // The order a shader graph draws the group's cells in: material after material, each once.
    // bNearerFirst (every effect but the immediate one): the materials by their nearest cell
    // and the cells of each by depth in the current view, ties kept in the group's own order.
    const lcArray<const sRenderCell*>& OrderGroup(const ldxTechniqueGroup& rGroup,
                                                  bool bNearerFirst);

private:
    // bMirrored: the mirrored view of a reflection pass, which requests no reflection and leaves
    // the mirrors (the objects in the layer graph) as the view filed them.
    void CullVisibleList(const ldxRenderView& rView, bool bMirrored);
    void FaceBillboards(const ldxRenderView& rView);
    bool BeginFrame();
    void SetCamera();
    ID3DXEffect* Effect() const;
    void RenderShaderGraph(const ldxShaderGraph& rGraph);
    // The depth in the current view that the cell's batch box (its sphere without one) lies
    // wholly before.
    float CellDepth(const sRenderCell& rCell) const;
    void RenderSorted(const ldxSortedGraph& rGraph);
    void RenderLensFlares(const ldxSortedGraph& rGraph);
    void RenderLayerList(const sRenderCell* pFirst);
    void RenderLayersWithReflections(const ldxRenderView& rView);
    // The corners of the request's reflecting meshes' boxes (a sphere's cube for an object
    // without them), in world space.
    void AddMirrorCorners(uint32_t uRequest, lcArray<P3d>& rCorners) const;
    // Nothing when the corners lie out of the view; else the mirrored scene where the request's
    // objects show, then the objects blended over it.
    void ReflectionPass(uint32_t uRequest, const ldxRenderView& rView);
    void DrawCell(const sRenderCell& rCell);
    uint32_t BeginTechnique(uint32_t uTechnique);
    void EndTechnique();
    void SetMaterial(const lgMaterial& rMaterial);
    void SetRenderState(uint32_t uState, uint32_t uValue);

    bool m_bInit = false;
    ldxDevice* m_pDevice = nullptr;                 // borrowed
    ldxReflectionManager* m_pReflections = nullptr; // borrowed
    lcArray<lgObject*> m_aVisible; // borrowed: objects leave before they are deleted
    bool m_bStencilPerObject = false;
    uint32_t m_uStencilRef = 0;
    lgMatrix m_mView;
    lgMatrix m_mViewProjection;
    lgMatrix m_mCamera;
    uint32_t m_uShader = k_NO_SHADER;
    ldxSortedGraph* m_pTransparent = nullptr;                   // owned
    ldxSortedGraph* m_pLateTransparent = nullptr;               // owned
    ldxSortedGraph* m_pLensFlares = nullptr;                    // owned
    ldxLayerGraph* m_pLayers = nullptr;                         // owned
    ldxShaderGraph* m_apShaderGraphs[k_NUM_SCENE_SHADERS] = {}; // owned
    ldxShaderManager* m_pShaders = nullptr;                     // the device's, for one frame
    // One technique group's draw order: its cells and where each material's run starts.
    struct sDepthCell
    {
        float m_fDepth;
        const sRenderCell* m_pCell;
    };
    struct sMaterialRun
    {
        float m_fDepth; // the nearest of its cells
        uint32_t m_uFirst;
        uint32_t m_uEnd;
    };
    lcArray<sDepthCell> m_aGroupCells;
    lcArray<sMaterialRun> m_aMaterialRuns;
    lcArray<const sRenderCell*> m_aDrawOrder; // OrderGroup's result
    sFrameCounts m_sCounts;
};

extern ldxSceneManager* g_pSceneManager;
