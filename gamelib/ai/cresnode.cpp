/*
 * Gives a road graph node its own copy of the driving data, allocated by the first SetInfo call.
 */
#include "cresnode.h"

#include "globals.h"
#include "lcmemorymanager.h"

cResNode::~cResNode()
{
    LC_DELETE(m_pInfo);
}

lcNode* cResNode::Make(uint32_t uIndex)
{
    return LC_NEW(cResNode)(uIndex);
}

void cResNode::SetInfo(const sGraphNodeInfo& rInfo)
{
    if (m_pInfo == nullptr)
    {
        m_pInfo = LC_NEW(sGraphNodeInfo)();
    }
    *m_pInfo = rInfo;
}
