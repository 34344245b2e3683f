#include "lgbillboard.h"

#include "lcini.h"
#include "lcstring.h"

void lgBillboard::ReadIni(lcIni& rIni)
{
    *this = lgBillboard();
    if (!rIni.FindKey("BillBoardFilename"))
        return;
    m_sFileName.AssignString(rIni.GetCurrentValue());
    m_bHasTransparency =
        rIni.FindKey("BillBoardHasTransparency") ? rIni.GetCurrentValue().ToInt() != 0 : true;
    if (rIni.FindKey("BillBoardLengths"))
        rIni.ReadVector2(m_afLengths);
}
