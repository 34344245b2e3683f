/*
 * Builds, saves and loads a tree of named nodes, each with an optional transform. Transfer runs
 * the same field order in both directions: a node's own record, then each child followed by its
 * whole subtree. While reading, rFlat collects the nodes in that order, and a node's place in it
 * must equal its ID. The header byte ties the record together, since its flags decide which
 * transform follows and its low bits give the name length.
 */
#include "lghierarchy.h"

#include "lcglobals.h"
#include "lgcheck.h"
#include "lcmemorymanager.h"
#include "lgmatrix.h"
#include "lgrecordio.h"

namespace
{
constexpr uint32_t k_MIN_NODE_BYTES = 10; // header, child count, ID and parent ID

// The comparison is exact, so a matrix even slightly off the identity is stored whole.
bool IsIdentity3x3(const lgMatrix& r)
{
    for (uint32_t i = 0; i < 3; ++i)
        for (uint32_t j = 0; j < 3; ++j)
            if (r(i, j) != (i == j ? 1.0f : 0.0f))
                return false;
    return true;
}
} // namespace

lgHierarchy::~lgHierarchy()
{
    for (uint32_t i = 0; i < m_SubHierarchies.GetSize(); ++i)
        LC_DELETE(m_SubHierarchies[i]);
    m_SubHierarchies.FreeAll();
    ClearTransform();
}

void lgHierarchy::ClearTransform()
{
    LC_DELETE(m_pPosition);
    LC_DELETE(m_pMatrix);
    m_pPosition = nullptr;
    m_pMatrix = nullptr;
}

void lgHierarchy::Init(const lgMatrix& rMatrix, const lcStringAlloc& rName, uint32_t uID)
{
    m_uID = uID;
    m_sName.Assign(rName);
    if (m_sName.IsEmpty())
        m_sName.AssignText("NoName");
    static bool s_bSiteEnabled = true;
    if (m_sName.GetLength() >= 64 && s_bSiteEnabled)
        lcReportAssert(&s_bSiteEnabled, __FILE__, __LINE__, "_szName.GetLength() < 64",
                       "Name (%s) in hierarchy too big : truncated to 63 chars", m_sName.GetText());
    if (m_sName.GetLength() >= 64)
        m_sName.Truncate(63);
    ClearTransform();
    // At most 63 characters remain here, so the length fits in the low six bits beside the flags:
    // a five-letter name with a position gives 0x45.
    m_uHeader = static_cast<uint8_t>(m_sName.GetLength());
    const P3d vTranslation = rMatrix.GetPosition();
    if (!IsIdentity3x3(rMatrix))
    {
        m_pMatrix = LC_NEW(lgMatrix)(rMatrix);
        m_uHeader |= k_HAS_MATRIX;
    }
    else if (!(vTranslation == P3d(0, 0, 0)))
    {
        m_pPosition = LC_NEW(P3d)(vTranslation);
        m_uHeader |= k_HAS_POSITION;
    }
}

void lgHierarchy::AddChild(lgHierarchy* pChild)
{
    // The stored count is a single byte. A child beyond the limit is not taken and stays with the
    // caller; parent IDs are not set here either, which is what SetParentID is for.
    LG_CHECK(m_SubHierarchies.GetSize() < 255, "m_SubHierarchies.size() < 256");
    if (m_SubHierarchies.GetSize() >= 255)
        return;
    m_SubHierarchies.Add(pChild);
    m_uNbSubHierarchies = static_cast<uint8_t>(m_SubHierarchies.GetSize());
}

void lgHierarchy::GetTransform(lgMatrix& rOut) const
{
    if (m_pMatrix != nullptr)
        rOut = *m_pMatrix;
    else
    {
        rOut.SetIdentity();
        if (m_pPosition != nullptr)
            rOut.SetPosition(*m_pPosition);
    }
}

// For reading, the caller must already have put this node in rFlat, because TransferOwn takes the
// node's position from the last index.
bool lgHierarchy::Transfer(lcStream& rStream, lcArray<lgHierarchy*>& rFlat)
{
    return TransferOwn(rStream, rFlat) && TransferChildren(rStream, rFlat, 0);
}

bool lgHierarchy::TransferOwn(lcStream& rStream, const lcArray<lgHierarchy*>& rFlat)
{
    if (!TransferFields(rStream))
        return false;
    if (!lgIsReading(rStream))
        return true;
    // Node IDs number the nodes in pre-order; a parent is always an earlier node, so every walk
    // up the chain ends.
    const uint32_t uPosition = rFlat.GetSize() - 1;
    if (m_uID != uPosition)
        return lgRefuse(rStream, "ID == pHierarchy->GetID(): node %u has ID %u", uPosition, m_uID);
    // The root has to name 0 as its parent, while node 3 may name 0, 1 or 2.
    if (uPosition == 0 ? m_uParentID != 0 : m_uParentID >= m_uID)
        return lgRefuse(rStream, "parent %u of node %u is not an earlier node", m_uParentID,
                        m_uID);
    return true;
}

bool lgHierarchy::TransferFields(lcStream& rStream)
{
    const bool bReading = lgIsReading(rStream);
    if (!bReading)
    {
        LG_CHECK(m_uNbSubHierarchies == m_SubHierarchies.GetSize(),
                 "m_Header.m_NbSubHierarchies == m_SubHierarchies.size()");
        m_uNbSubHierarchies = static_cast<uint8_t>(m_SubHierarchies.GetSize());
    }
    if (!lgTransfer(rStream, m_uHeader) || !lgTransfer(rStream, m_uNbSubHierarchies))
        return false;
    // The old transform goes before the new header is acted on, so reading into a node that
    // already has one neither leaks it nor leaves a pointer the flags do not announce.
    if (bReading)
        ClearTransform();
    if (m_uHeader & k_HAS_MATRIX)
    {
        if (bReading)
            m_pMatrix = LC_NEW(lgMatrix)();
        lgMatrix& m = *m_pMatrix;
        // The translation row comes first, then rows 2, 1 and 0, twelve floats in all. The fourth
        // column is not part of the record.
        for (int32_t iRow = 3; iRow >= 0; --iRow)
            for (uint32_t j = 0; j < 3; ++j)
                if (!lgTransfer(rStream, m(static_cast<uint32_t>(iRow), j)))
                    return false;
    }
    else if (m_uHeader & k_HAS_POSITION)
    {
        if (bReading)
            m_pPosition = LC_NEW(P3d)();
        if (!lgTransfer(rStream, m_pPosition->x) || !lgTransfer(rStream, m_pPosition->y) ||
            !lgTransfer(rStream, m_pPosition->z))
            return false;
    }
    if (!lgTransfer(rStream, m_uID) || !lgTransfer(rStream, m_uParentID))
        return false;
    const uint32_t uLength = m_uHeader & k_NAME_LENGTH_MASK;
    // A root stored without a name keeps the name its definition gave it.
    if (bReading && uLength == 0)
        return m_uID == 0 || (m_sName.Free(), true);
    return lgTransferChars(rStream, m_sName, uLength);
}

bool lgHierarchy::TransferChildren(lcStream& rStream, lcArray<lgHierarchy*>& rFlat, uint32_t uDepth)
{
    const bool bReading = lgIsReading(rStream);
    // These limits are checked before any child is allocated, so a damaged count cannot start a
    // huge load: 20 children need at least 200 bytes left in the stream.
    if (bReading &&
        (uDepth >= k_MAX_DEPTH || m_uNbSubHierarchies * k_MIN_NODE_BYTES > lgBytesLeft(rStream) ||
         rFlat.GetSize() + m_uNbSubHierarchies >= k_LG_MAX_FILE_COUNT))
    {
        return lgRefuse(rStream, "%u child nodes at depth %u do not fit", m_uNbSubHierarchies,
                        uDepth);
    }
    for (uint32_t i = 0; i < m_uNbSubHierarchies; ++i)
    {
        lgHierarchy* pChild = nullptr;
        if (bReading)
        {
            pChild = LC_NEW(lgHierarchy)();
            // The child joins its parent before its fields are read, so after a failure the
            // parent's destructor still frees it. rFlat must grow first too, as TransferOwn checks
            // the child's ID against its last index.
            m_SubHierarchies.Add(pChild);
            rFlat.Add(pChild);
        }
        else
            pChild = m_SubHierarchies[i];
        // The failing child's own position is noted once; its ancestors only pass the failure on.
        if (!pChild->TransferOwn(rStream, rFlat))
            return lgRefuse(rStream, "cannot serialize %d hierarchy", static_cast<int32_t>(i));
        if (!pChild->TransferChildren(rStream, rFlat, uDepth + 1))
            return false;
    }
    return true;
}
