#include "ldxobjectatomic.h"

#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "ldxbatch.h"
#include "ldxbatchtangent.h"

ldxBatch* ldxObjectAtomic::CreateBatch(bool bTangents) const
{
    if (m_Header.m_NbVertices == 0)
        return LC_NEW(ldxBatch)(this);
    ldxBatch* pBatch =
        bTangents ? static_cast<ldxBatch*>(LC_NEW(ldxBatchTangent)(this)) : LC_NEW(ldxBatch)(this);
    if (pBatch->Create(m_VerticeComponents, m_Header.m_NbTriangles, m_Header.m_NbVertices) &&
        pBatch->SetVertices(m_pVertices) && pBatch->SetTriangles(m_aSubsets))
        return pBatch;
    LC_DELETE(pBatch);
    return nullptr;
}
