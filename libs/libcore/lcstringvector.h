#pragma once
#include <cstdint>

#include "lcstring.h" // lcStringAlloc, held by value

// Vector of strings filled by the splitting operations. Storage comes from the String
// Allocator and grows by half its capacity (or to the needed size when that is more).
// Destroying the vector destroys every element.
class lcStringVector
{
public:
    lcStringVector() = default;
    lcStringVector(const lcStringVector&) = delete;
    lcStringVector& operator=(const lcStringVector&) = delete;
    ~lcStringVector();

    void Add(lcStringAlloc&& rString);
    void Add(const lcStringAlloc& rString);
    void Clear(); // destroys the elements, keeps the storage

    uint32_t Size() const { return m_uCount; }
    // Index outside the vector: reported, and an empty string is returned.
    const lcStringAlloc& operator[](uint32_t uIndex) const;
    lcStringAlloc& operator[](uint32_t uIndex);

private:
    bool Grow(uint32_t uNeeded);

    lcStringAlloc* m_pData = nullptr; // owned, String Allocator
    uint32_t m_uCount = 0;
    uint32_t m_uCapacity = 0;
    lcStringAlloc m_sEmpty; // answer to an index outside the vector
};
