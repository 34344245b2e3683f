#include "cmenuonlineservererror.h"

#include "smenustate.h"

void cMenuOnlineServerError::Open(sMenuDatas*) {}

void cMenuOnlineServerError::OnMove(int32_t eMove, int32_t, sMenuDatas* pState)
{
    if (eMove == k_MOVE_BACK)
    {
        pState->m_iPage = 3;
    }
}
