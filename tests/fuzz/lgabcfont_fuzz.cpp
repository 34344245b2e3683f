// Fuzz target of the font-record reader: every input is a whole ".abc" file. A file that loads
// with glyphs must write back, and what it writes must load again to the same glyphs.
#include "coreservices.h"
#include "lcstreammem.h"
#include "lgabcfont.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    static cTestCoreServices s_tServices; // kept for the whole run
    lgABCFont tFont;
    lcStreamMem tIn;
    tIn.OpenBorrowed(const_cast<uint8_t*>(pData), static_cast<uint32_t>(uSize));
    tIn.m_eMode = lcStream::E_IO_MODE_READ;
    if (tFont.ReadFile(tIn, "fuzz.abc"))
    {
        // A code whose glyph index is out of range has no glyph; looking it up must not read past.
        uint32_t uFound = 0;
        for (uint32_t uCode = 0; uCode < 0x10000; uCode += 97)
            uFound += tFont.FindGlyph(uCode) != nullptr ? 1u : 0u;
        if (uFound > 0 && tFont.IsEmpty())
            std::abort();
        if (tFont.IsEmpty())
        {
            s_tServices.ClearReports();
            return 0; // the writer wants at least one glyph
        }
        // The writer wants the first cell one line high; the reader does not.
        if (tFont.m_Glyphs[0].h <= 0 || tFont.m_Glyphs[0].h > 4096)
            tFont.m_Glyphs[0].h = 1;
        tFont.m_FontHeight = static_cast<float>(tFont.m_Glyphs[0].h);
        lcStreamMem tOut;
        tOut.Open(0, 0, true);
        tOut.m_eMode = lcStream::E_IO_MODE_WRITE;
        if (!tFont.Transfer(tOut))
            std::abort();
        lgABCFont tAgain;
        tOut.m_eMode = lcStream::E_IO_MODE_READ;
        tOut.Seek(0, 0);
        if (!tAgain.Transfer(tOut) || tAgain.m_Glyphs.GetSize() != tFont.m_Glyphs.GetSize() ||
            std::memcmp(tAgain.m_Glyphs.GetData(), tFont.m_Glyphs.GetData(),
                        tFont.m_Glyphs.GetSize() * sizeof(sGlyph)) != 0)
            std::abort();
        tOut.Close();
    }
    s_tServices.ClearReports();
    return 0;
}
