// libvorbisfile, opened on its first call (the first Ogg Vorbis sound or stream) rather than by
// the program loader: a process that plays no sound (the headless race) does not map it and
// the Vorbis and Ogg libraries it needs. Each function the stand-ins call is defined here and
// forwards to the library's own.
#include "win32_lazylibrary.h"

#include <vorbis/vorbisfile.h>

namespace
{
constexpr char k_aLIBRARY[] = "libvorbisfile.so.3";
}

// The calls whose failure is not a zero.
int ov_open_callbacks(void* pSource, OggVorbis_File* pFile, const char* pInitial, long iBytes,
                      ov_callbacks sCallbacks)
{
    const auto pfn = LazyFunction<k_aLIBRARY, &ov_open_callbacks>("ov_open_callbacks");
    return pfn != nullptr ? pfn(pSource, pFile, pInitial, iBytes, sCallbacks) : OV_EFAULT;
}

int ov_pcm_seek(OggVorbis_File* pFile, ogg_int64_t iPosition)
{
    const auto pfn = LazyFunction<k_aLIBRARY, &ov_pcm_seek>("ov_pcm_seek");
    return pfn != nullptr ? pfn(pFile, iPosition) : OV_EFAULT;
}

// The rest: a zero is their failure, or their end.
int ov_clear(OggVorbis_File* pFile)
{
    return LazyForward<k_aLIBRARY, &ov_clear>("ov_clear", pFile);
}

vorbis_info* ov_info(OggVorbis_File* pFile, int iLink)
{
    return LazyForward<k_aLIBRARY, &ov_info>("ov_info", pFile, iLink);
}

long ov_read(OggVorbis_File* pFile, char* pBuffer, int iLength, int iBigEndian, int iWord,
             int iSigned, int* pBitstream)
{
    return LazyForward<k_aLIBRARY, &ov_read>("ov_read", pFile, pBuffer, iLength, iBigEndian, iWord,
                                             iSigned, pBitstream);
}
