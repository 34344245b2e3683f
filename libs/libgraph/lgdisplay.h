#pragma once
#include <cstdint>
#include <vector>

class lwDisplay;

// What the display list is filled from: the Direct3D object (borrowed), the adapter, its mode
// format and the bits per pixel to record.
struct sDisplayInitParams
{
    void* m_pD3d;
    uint32_t m_uAdapter;
    uint32_t m_uFormat;
    uint32_t m_uBits;
};

// Full-screen modes the adapter offers (at least 800 x 600), ordered by width, height, bits per
// pixel, then refresh rate, each once. Owns its records.
class lgDisplay
{
public:
    typedef std::vector<lwDisplay*> tModes;

    lgDisplay() = default;
    virtual ~lgDisplay();
    lgDisplay(const lgDisplay&) = delete;
    lgDisplay& operator=(const lgDisplay&) = delete;

    // Fills the list once; a second call does nothing.
    virtual void Init(const sDisplayInitParams* pParams) = 0;
    // Not offered by the Direct3D list: reports and returns false.
    virtual bool Refresh() = 0;

    // The exact mode, else the same size and bits at the lowest refresh rate, else null.
    const lwDisplay* FindMode(int32_t iWidth, int32_t iHeight, int32_t iBits,
                              int32_t iRefreshRate) const;
    const tModes& GetModes() const { return m_aModes; }
    bool IsInit() const { return m_bInit; }

protected:
    // Inserts in order; a record equal in size, bits and refresh rate to one present is deleted.
    void Insert(lwDisplay* pMode);

    tModes m_aModes;
    bool m_bInit = false;
};
