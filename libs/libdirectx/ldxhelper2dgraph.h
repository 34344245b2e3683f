#pragma once
#include <cstdint>
#include <deque>

#include "lghelper2dgraph.h" // base class

struct IDirect3DDevice9;

// A debug-graph vertex (format 0x44): pre-transformed position and D3D colour.
struct sGraphVertex
{
    float x;
    float y;
    float z;   // 0
    float rhw; // 1
    uint32_t m_uColor;
};
static_assert(sizeof(sGraphVertex) == 20);

// The 2D debug graph of the Direct3D device: keeps at most 5000 points, oldest first, and draws
// them with its axes as a line list inside the debug-graph pass of the device.
class ldxHelper2DGraph : public lgHelper2DGraph
{
public:
    static constexpr uint32_t k_MAX_POINTS = 5000;
    static constexpr uint32_t k_VERTICES = 10003;

    ~ldxHelper2DGraph() override; // leaves the device's graph list
    void Setup(const P2d& rDownPoint, const P2d& rUpPoint, float fMinX, float fMaxX, float fMinY,
               float fMaxY, const sColorRecord& rColor) override;
    void AddPoint(float fX, float fY) override;
    // Draws the axes and the polyline from memory (the caller has begun the effect pass).
    void Render(IDirect3DDevice9* pDevice);

    // Rebuilds the vertices when the points changed; the number of lines to draw.
    uint32_t BuildVertices();
    const sGraphVertex* GetVertices() const { return m_pVertices; }
    const std::deque<std::pair<float, float>>& GetPoints() const { return m_aPoints; }

private:
    P2d m_DownPoint = {0, 0}; // left, top
    P2d m_UpPoint = {0, 0};   // right, bottom
    float m_fMinX = 0.0f;
    float m_fMaxX = 0.0f;
    float m_fMinY = 0.0f;
    float m_fMaxY = 0.0f;
    sColorRecord m_sColor = {0, 0, 0, 0};
    float m_fLastX = -3.4028235e38f;
    float m_fLastY = 0.0f;
    bool m_bDirty = false;
    std::deque<std::pair<float, float>> m_aPoints; // (x, y), oldest first
    sGraphVertex* m_pVertices = nullptr;           // owned, k_VERTICES, from Setup
};
