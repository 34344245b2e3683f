#pragma once
#include "lgfontmanager.h" // base class

// The font manager of the Direct3D device: its handles are ldxFontHandle.
class ldxFontManager : public lgFontManager
{
public:
    lgFontHandle* CreateFont(const lcStringAlloc& rName, float fSizeA, float fSizeB) override;
};
