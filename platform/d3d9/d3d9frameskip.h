#pragma once
// Skips the drawing of frames that would repeat the one on screen. Every draw, clear and copy of
// a frame adds what it depends on to the frame's key (states, programs' values, the bytes of
// vertices and textures). Once two drawn frames in a row have had one key, the following frames
// are only keyed: their drawing work is left out, and when a frame's key still matches, the
// window keeps showing the same image. A frame whose key differs is not shown (its drawing was
// left out) and the next one is drawn again. A frame is drawn at least every k_MAX_KEPT frames
// all the same, so that a window the desktop damaged is repaired. Reading a target's pixels in
// a frame that is only compared makes the next frame drawn; a copy of the back buffer (a
// screenshot) is still made, from the last image drawn. Work into off-screen targets is always
// done (keyed too): their pictures may be kept for later frames.
// QUORVEL_PRESENT_UNPACED=1 turns it off with the pacing (benchmarks time whole frames), and
// QUORVEL_PRESENT_EVERY_FRAME=1 alone (the idle benchmark's other side).
#include <cstddef>
#include <cstdint>

// A 64-bit key of the bytes, folded into uSeed.
uint64_t D3d9HashBytes(const void* pData, size_t uBytes, uint64_t uSeed);
uint64_t D3d9HashMix(uint64_t uSeed, uint64_t uValue);

class cD3d9FrameSkip
{
public:
    enum E_PRESENT
    {
        E_PRESENT_SHOW, // drawn: show it
        E_PRESENT_KEEP, // not drawn, the same as the image shown
        E_PRESENT_HOLD  // not drawn and different: keep the old image one frame longer
    };
    static constexpr int k_MAX_KEPT = 30;
    static constexpr uint64_t k_FRAME_SEED = 0x51ED2701A3C5F1B7ull;

    explicit cD3d9FrameSkip(bool bEnabled) : m_bEnabled(bEnabled) {}
    // False while the frame is only keyed.
    bool Drawing() const { return !m_bKeying; }
    void Add(uint64_t uValue) { m_uKey = D3d9HashMix(m_uKey, uValue); }
    void Add(const void* pData, size_t uBytes) { m_uKey = D3d9HashBytes(pData, uBytes, m_uKey); }
    // Something read the frame's pixels while they were not drawn.
    void Taint() { m_bTainted |= m_bKeying; }
    // The frame ends: what to do with it; the next frame starts.
    E_PRESENT EndFrame();
    // The targets or window changed: this frame is not compared, the next one is drawn.
    void Restart() { m_bTainted = true; }

private:
    bool m_bEnabled;
    bool m_bKeying = false;
    bool m_bTainted = false;
    uint64_t m_uKey = k_FRAME_SEED;
    uint64_t m_uLastKey = 0;
    bool m_bHaveLast = false;
    int m_iKept = 0;
};
