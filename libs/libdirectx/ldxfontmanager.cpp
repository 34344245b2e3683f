/*
 * Makes and initialises the Direct3D fonts; a handle comes back whatever Init returns.
 */
#include "ldxfontmanager.h"

#include "lcmemorymanager.h"
#include "ldxfonthandle.h"

lgFontHandle* ldxFontManager::CreateFont(const lcStringAlloc& rName, float fSizeA, float fSizeB)
{
    ldxFontHandle* pFont = LC_NEW(ldxFontHandle)();
    pFont->Init(rName, fSizeA, fSizeB);
    return pFont;
}
