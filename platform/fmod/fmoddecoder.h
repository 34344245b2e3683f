#pragma once
// Files and decoders of the FMOD stand-in: a byte source (the game's file callbacks, the disk or
// memory) and a decoder that turns it into interleaved 16-bit frames.
#include <cstdint>
#include <memory>
#include <string>

#include "fmod.h"

// Bytes of one file. Read returns the bytes read (0 at the end or on failure).
class fmSource
{
public:
    virtual ~fmSource() = default;
    virtual int Read(void* pBuffer, int iBytes) = 0;
    virtual bool Seek(int64_t iPosition) = 0; // from the start
    virtual int64_t Tell() = 0;
    virtual int64_t Size() = 0; // -1 when unknown
};

struct sFmFileCallbacks
{
    FSOUND_OPENCALLBACK m_pfnOpen = nullptr;
    FSOUND_CLOSECALLBACK m_pfnClose = nullptr;
    FSOUND_READCALLBACK m_pfnRead = nullptr;
    FSOUND_SEEKCALLBACK m_pfnSeek = nullptr;
    FSOUND_TELLCALLBACK m_pfnTell = nullptr;
};

// Opens pName through the callbacks when all five are set, else from the disk; null when absent.
std::unique_ptr<fmSource> FmOpenSource(const char* pName, const sFmFileCallbacks& rCallbacks);
// A source over bytes that outlive it.
std::unique_ptr<fmSource> FmMemorySource(const void* pData, int64_t iBytes);

// Frames of one file: 1 or 2 channels at a rate of 1,000..192,000 Hz.
class fmDecoder
{
public:
    virtual ~fmDecoder() = default;
    // Up to iFrames frames into pFrames (channels x iFrames values); 0 at the end, -1 when the
    // data is damaged.
    virtual int Read(int16_t* pFrames, int iFrames) = 0;
    virtual bool Rewind() = 0; // back to the first frame

    int m_iChannels = 0;
    int m_iRate = 0;
};

// Chooses the decoder by the file's first bytes ("RIFF" WAV, "OggS" Vorbis); null with the reason
// in rError when the file is refused.
std::unique_ptr<fmDecoder> FmOpenDecoder(std::unique_ptr<fmSource> pSource, std::string& rError);
