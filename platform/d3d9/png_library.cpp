// libpng, opened on its first call (a texture or a shot in the PNG format) rather than by the
// program loader: a process that reads no picture (the headless race) does not map it. Each
// function the stand-ins call is defined here and forwards to the library's own.
#include "win32_lazylibrary.h"

#include <png.h>

namespace
{
constexpr char k_aLIBRARY[] = "libpng16.so.16";
}

int png_sig_cmp(png_const_bytep pSignature, size_t uStart, size_t uCount)
{
    const auto pfn = LazyFunction<k_aLIBRARY, &png_sig_cmp>("png_sig_cmp");
    return pfn != nullptr ? pfn(pSignature, uStart, uCount) : -1; // not a PNG signature
}

int png_image_begin_read_from_memory(png_imagep pImage, png_const_voidp pMemory, size_t uSize)
{
    return LazyForward<k_aLIBRARY, &png_image_begin_read_from_memory>(
        "png_image_begin_read_from_memory", pImage, pMemory, uSize);
}

int png_image_finish_read(png_imagep pImage, png_const_colorp pBackground, void* pBuffer,
                          png_int_32 iRowStride, void* pColormap)
{
    return LazyForward<k_aLIBRARY, &png_image_finish_read>(
        "png_image_finish_read", pImage, pBackground, pBuffer, iRowStride, pColormap);
}

void png_image_free(png_imagep pImage)
{
    LazyForward<k_aLIBRARY, &png_image_free>("png_image_free", pImage);
}
