#include "ldxobjectatomic.h"

#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "ldxbatch.h"

ldxBatch* ldxObjectAtomic::CreateBatch(bool bTangents) const
{
    (void)bTangents; // bump-mapped materials come with the shading library
    ldxBatch* pBatch = LC_NEW(ldxBatch)(this);
    if (m_Header.m_NbVertices == 0)
        return pBatch;
    if (pBatch->Create(m_VerticeComponents, m_Header.m_NbTriangles, m_Header.m_NbVertices) &&
        pBatch->SetVertices(m_pVertices) && pBatch->SetTriangles(m_aSubsets))
        return pBatch;
    LC_DELETE(pBatch);
    return nullptr;
}
