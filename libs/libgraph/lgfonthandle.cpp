/*
 * The base font keeps its logical name and answers with character counts; it draws nothing, and
 * its device notifications have nothing to drop or rebuild.
 */
#include "lgfonthandle.h"

bool lgFontHandle::Init(const lcStringAlloc& rName, float, float)
{
    m_sName.Assign(rName);
    m_sName.MakeOwned();
    return true;
}

// Writes no size here: pSize keeps what the caller put in it.
int32_t lgFontHandle::MeasureString(const lcStringAlloc& rText, int32_t*, const float*)
{
    return rText.IsEmpty() ? 32767 : static_cast<int32_t>(rText.GetLength());
}

int32_t lgFontHandle::DrawString(const lcStringAlloc& rText, const float*, int32_t,
                                 const sColorRecord*, const float*)
{
    return rText.IsEmpty() ? 32767 : static_cast<int32_t>(rText.GetLength());
}

void lgFontHandle::OnLostDevice() {}

bool lgFontHandle::OnResetDevice()
{
    return true;
}
