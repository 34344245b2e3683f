// Fuzz target of the music streaming path: every input is a whole music file (WAV or Ogg Vorbis;
// byte 0 says whether it loops), opened as a stream through the file callbacks the sound engine
// installs, played, mixed past its ring, stopped, played again and closed.
#include "fmod.h"
#include "fmodtesting.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
// The single in-memory file behind all the callbacks. It borrows the fuzzer's bytes; Open rewinds
// m_uPosition, and Read and Seek keep it at or below m_uSize, so the subtraction in Read cannot
// wrap.
struct sFile
{
    const uint8_t* m_pData = nullptr;
    size_t m_uSize = 0;
    size_t m_uPosition = 0;
    bool m_bOpen = false;
};
sFile g_sFile;

void* F_CALLBACKAPI Open(const char*)
{
    // Every handle is g_sFile with its one position, so a second open before Close gets null.
    if (g_sFile.m_bOpen)
        return nullptr;
    g_sFile.m_bOpen = true;
    g_sFile.m_uPosition = 0;
    return &g_sFile;
}
void F_CALLBACKAPI Close(void* pHandle)
{
    static_cast<sFile*>(pHandle)->m_bOpen = false;
}
int F_CALLBACKAPI Read(void* pBuffer, int iSize, void* pHandle)
{
    sFile& r = *static_cast<sFile*>(pHandle);
    const size_t uLeft = r.m_uSize - r.m_uPosition;
    // A negative request reads nothing, a long one is cut short: with 10 bytes left, asking for 16
    // returns 10, then 0.
    const size_t uCount = iSize < 0 ? 0 : (static_cast<size_t>(iSize) < uLeft ? iSize : uLeft);
    if (uCount != 0)
        std::memcpy(pBuffer, r.m_pData + r.m_uPosition, uCount);
    r.m_uPosition += uCount;
    return static_cast<int>(uCount);
}
int F_CALLBACKAPI Seek(void* pHandle, int iPosition, signed char iMode)
{
    sFile& r = *static_cast<sFile*>(pHandle);
    // Mode 0 counts from the start, 1 from the current position, anything else from the end. The
    // sum is 64-bit so that a large iPosition cannot overflow it.
    const long long iBase = iMode == 0 ? 0 : (iMode == 1 ? static_cast<long long>(r.m_uPosition)
                                                         : static_cast<long long>(r.m_uSize));
    const long long iTo = iBase + iPosition;
    if (iTo < 0 || iTo > static_cast<long long>(r.m_uSize))
        return 0;
    r.m_uPosition = static_cast<size_t>(iTo);
    return 1;
}
int F_CALLBACKAPI Tell(void* pHandle)
{
    return static_cast<int>(static_cast<sFile*>(pHandle)->m_uPosition);
}

struct sSound
{
    sSound()
    {
        FSOUND_Testing_SetDeviceless(true);
        FSOUND_Init(44100, 8, 0);
        FSOUND_File_SetCallbacks(Open, Close, Read, Seek, Tell);
    }
    ~sSound() { FSOUND_Close(); }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    static sSound s_tSound; // kept for the whole run
    // Byte 0 must exist for the loop flag; the 1 MiB cap also keeps positions within Tell's int.
    if (uSize < 1 || uSize > (1u << 20))
    {
        return 0;
    }
    g_sFile.m_pData = pData + 1;
    g_sFile.m_uSize = uSize - 1;
    const unsigned int uMode = FSOUND_HW2D | ((pData[0] & 1) != 0 ? FSOUND_LOOP_NORMAL : 0);
    FSOUND_STREAM* pStream = FSOUND_Stream_Open("Sounds/music/fuzz.ogg", uMode, 0, 0);
    if (pStream != nullptr)
    {
        // Two shorts per frame, for 4096 stereo frames.
        std::vector<short> aFrames(2 * 4096);
        FSOUND_Stream_PlayEx(FSOUND_FREE, pStream, nullptr, 0);
        for (int i = 0; i < 4; ++i)
        {
            FSOUND_Testing_Mix(aFrames.data(), 4096);
            FSOUND_Update();
        }
        FSOUND_Stream_Stop(pStream);
        FSOUND_Stream_Play(FSOUND_FREE, pStream);
        FSOUND_Testing_Mix(aFrames.data(), 4096);
        FSOUND_Stream_Close(pStream);
    }
    // Reset by hand, or a handle left open by this input would make Open refuse all later ones.
    g_sFile.m_bOpen = false;
    return 0;
}
