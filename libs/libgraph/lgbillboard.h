#pragma once
#include <cstdint>

#include "lcstringfixed.h" // texture name, held by value

class lcIni;
class lcStringAlloc;

// A level object drawn as a textured quad that faces the camera.
struct lgBillboard
{
    float m_afLengths[2] = {10.0f, 10.0f};
    lcStringFixed<254> m_sFileName;
    bool m_bHasTransparency = true;

    // Defaults, then, only when the current section has "BillBoardFilename": the name,
    // "BillBoardHasTransparency" (1; any non-zero value is true) and "BillBoardLengths".
    void ReadIni(lcIni& rIni);
    // The cache key: "billboard " and the name cut at its last "." followed by "%.4f %.4f %d"
    // of the lengths and the transparency. Billboards of one key share one definition.
    void MakeKey(lcStringAlloc& rOut) const;
};
