#pragma once
#include <cstdint>

#include "lcarray.h"  // children, held by value
#include "lcstring.h" // name, held by value
#include "p3d.h"      // position, held by value

class lcStream;
class lgMatrix;

// One named node of an object definition's hierarchy ("dummy" to its users). Its transform is
// nothing (identity), a position or a whole matrix, as the header byte says. Owns its children.
class lgHierarchy
{
public:
    enum : uint8_t
    {
        k_NAME_LENGTH_MASK = 0x3F,
        k_HAS_POSITION = 0x40,
        k_HAS_MATRIX = 0x80
    };
    static constexpr uint32_t k_MAX_DEPTH = 256; // deeper files are refused
    static constexpr uint32_t k_NO_ID = 0xFFFFFFFFu;

    lgHierarchy() = default;
    ~lgHierarchy(); // deletes the children recursively
    lgHierarchy(const lgHierarchy&) = delete;
    lgHierarchy& operator=(const lgHierarchy&) = delete;

    // Name ("NoName" when empty; 64 characters or more are reported and cut to 63), transform kind
    // from the matrix (identity: none; pure translation: position; otherwise the matrix), ID.
    void Init(const lgMatrix& rMatrix, const lcStringAlloc& rName, uint32_t uID);
    // The node record and its children's, both ways. On read every child is created, appended to
    // rFlat before its own fields are read and to this node's children. A damaged record (IDs out
    // of order, a parent that is not an earlier node, nesting deeper than k_MAX_DEPTH, counts
    // beyond the file) is reported and fails.
    bool Transfer(lcStream& rStream, lcArray<lgHierarchy*>& rFlat);
    void AddChild(lgHierarchy* pChild); // takes ownership; at most 255 children
    void GetTransform(lgMatrix& rOut) const;

    uint32_t GetID() const { return m_uID; }
    uint32_t GetParentID() const { return m_uParentID; }
    void SetParentID(uint32_t uID) { m_uParentID = uID; }
    const lcStringAlloc& GetName() const { return m_sName; }
    uint8_t GetHeader() const { return m_uHeader; }
    uint32_t GetChildCount() const { return m_SubHierarchies.GetSize(); }
    lgHierarchy* GetChild(uint32_t uIndex) const { return m_SubHierarchies[uIndex]; }

private:
    // The node's own fields, with its ID and parent checked against its flat position.
    bool TransferOwn(lcStream& rStream, const lcArray<lgHierarchy*>& rFlat);
    bool TransferFields(lcStream& rStream);
    bool TransferChildren(lcStream& rStream, lcArray<lgHierarchy*>& rFlat, uint32_t uDepth);
    void ClearTransform();

    uint8_t m_uHeader = 0;         // name length, k_HAS_POSITION, k_HAS_MATRIX
    uint8_t m_uNbSubHierarchies = 0;
    P3d* m_pPosition = nullptr;    // owned, with k_HAS_POSITION alone
    lgMatrix* m_pMatrix = nullptr; // owned, with k_HAS_MATRIX
    uint32_t m_uID = k_NO_ID;
    uint32_t m_uParentID = k_NO_ID;
    lcStringAlloc m_sName;
    lcArray<lgHierarchy*> m_SubHierarchies; // owned
};
