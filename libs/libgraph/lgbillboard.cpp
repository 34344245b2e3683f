/*
 * Reads a billboard from the current ini section and writes the text key under which equal
 * billboards are shared.
 */
#include "lgbillboard.h"

#include "lcini.h"
#include "lcstring.h"

void lgBillboard::ReadIni(lcIni& rIni)
{
    *this = lgBillboard();
    if (!rIni.FindKey("BillBoardFilename"))
        return;
    // GetCurrentValue and ReadVector2 take no key, so each read follows its own FindKey.
    m_sFileName.AssignString(rIni.GetCurrentValue());
    m_bHasTransparency =
        rIni.FindKey("BillBoardHasTransparency") ? rIni.GetCurrentValue().ToInt() != 0 : true;
    if (rIni.FindKey("BillBoardLengths"))
        rIni.ReadVector2(m_afLengths);
}

void lgBillboard::MakeKey(lcStringAlloc& rOut) const
{
    lcStringAlloc sSuffix;
    // Lengths 2.5 and 10 with transparency give " 2.5000 10.0000 1".
    sSuffix.Format(" %.4f %.4f %d", static_cast<double>(m_afLengths[0]),
                   static_cast<double>(m_afLengths[1]), m_bHasTransparency ? 1 : 0);
    rOut.AssignText("billboard ");
    rOut.Append(lcStringAlloc(m_sFileName.GetText()).RemoveExtension());
    rOut.Append(sSuffix);
}
