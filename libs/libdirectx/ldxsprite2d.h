#pragma once
#include <cstdint>

#include "lcarray.h"  // the batches and their vertices
#include "lgmatrix.h" // the current transform, held by value

struct IDirect3DDevice9;
struct IDirect3DTexture9;
struct IDirect3DVertexBuffer9;

// A pre-transformed sprite vertex (format 0x144): screen pixels, D3D colour, one texture pair.
struct sSpriteVertex
{
    float x;
    float y;
    float z;           // always 0
    float rhw;         // always 1
    uint32_t m_uColor; // alpha << 24 | red << 16 | green << 8 | blue
    float u;
    float v;
};
static_assert(sizeof(sSpriteVertex) == 28);

// All 2D drawing of a frame: callers queue textured, coloured screen rectangles; they are grouped
// by (render layer, texture) into batches, drawn in the order each pair was first used, and the
// sprites of a batch in queuing order. Owned by the render device. Main thread only.
class ldxSprite2D
{
public:
    static constexpr uint32_t k_START_CAPACITY = 900; // sprites
    static constexpr uint32_t k_CAPACITY_STEP = 144;
    static constexpr uint32_t k_BATCH_RESERVE = 144; // vertices of a new batch
    static constexpr uint32_t k_FVF = 0x144;
    static constexpr uint32_t k_TECHNIQUE_SPRITE = 0x2000000;

    struct sBatch
    {
        int32_t m_iLayer;
        IDirect3DTexture9* m_pTexture; // borrowed
        lcArray<sSpriteVertex> m_aVertices;
    };

    explicit ldxSprite2D(IDirect3DDevice9* pDevice);
    ~ldxSprite2D(); // releases both buffers and every batch
    ldxSprite2D(const ldxSprite2D&) = delete;
    ldxSprite2D& operator=(const ldxSprite2D&) = delete;

    // Both buffers anew at the current capacity (6 vertices a sprite); the queue is emptied. The
    // result of the second creation, or the failing one.
    long CreateBuffers();
    // Releases both buffers (before a device reset); the queue stays.
    void ReleaseBuffers();
    // Queues one sprite of pTexture (source rectangle left, top, right, bottom in texels, or the
    // whole texture) placed by the current transform's scale and translation. Past the capacity
    // the capacity grows by 144, the buffers are made again and the sprites queued before are
    // lost (reported on the "Display info" channel). 0 when the texture cannot be described.
    // With pBeneath, a batch this sprite opens goes just before the batch of pBeneath in the same
    // layer when that one exists (a text's outline under its letters), else at the end.
    long Draw(IDirect3DTexture9* pTexture, const int32_t* pSourceRect, uint32_t uColor,
              int32_t iLayer, IDirect3DTexture9* pBeneath = nullptr);
    // Writes every batch into the current buffer and draws each with one call; the queue is
    // kept when the buffer cannot be written. 0 when nothing was queued.
    long Flush();
    void SwapBuffers() { m_uCurrentBuffer = 1 - m_uCurrentBuffer; }

    lgMatrix& GetTransform() { return m_mTransform; }
    uint32_t GetSpriteCount() const { return m_uCount; }
    uint32_t GetCapacity() const { return m_uCapacity; }
    const lcArray<sBatch*>& GetBatches() const { return m_apBatches; }

private:
    sBatch* FindBatch(IDirect3DTexture9* pTexture, int32_t iLayer, IDirect3DTexture9* pBeneath);
    void DestroyBatches();
    // Through the Immediate 3D effect's sprite technique: one draw per batch of the written ones.
    void DrawBatches(uint32_t uWritten);

    IDirect3DDevice9* m_pDevice = nullptr;       // borrowed: the device's
    IDirect3DVertexBuffer9* m_apBuffers[2] = {}; // owned references
    uint32_t m_uCurrentBuffer = 0;
    lcArray<sBatch*> m_apBatches;            // owned, in first-use order
    uint32_t m_uCount = 0;                   // sprites queued this frame
    uint32_t m_uCapacity = k_START_CAPACITY; // sprites per buffer
    lgMatrix m_mTransform;                   // written by callers before Draw
};
