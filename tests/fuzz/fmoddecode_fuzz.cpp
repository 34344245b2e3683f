// Fuzz target of the sound decoders of the FMOD stand-in: every input is a whole sound file (WAV,
// or Ogg Vorbis through libvorbisfile), decoded as a sample would be.
#include "fmodtesting.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    if (uSize <= 1 << 20)
    {
        FSOUND_Testing_Decode(pData, static_cast<int>(uSize));
    }
    return 0;
}
