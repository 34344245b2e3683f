#pragma once
// Growable arrays of the physics library. dArrayBase grows by powers of two and never shrinks,
// so an array emptied and refilled allocates nothing until it outgrows its largest size.
#include <cstdint>

struct dArrayBase
{
    int32_t size = 0;     // elements in use
    int32_t anum = 0;     // capacity in elements
    void* data = nullptr; // storage; for a local array, the fixed storage that follows

    // Negative n changes nothing; growing a local array is a fatal library error.
    void setSize(int32_t n, int32_t elemsize);
    // Releases heap storage (not local storage) and empties the array.
    void freeAll(int32_t elemsize);
    // Makes this array use fixed storage of anum elements that can never grow.
    void setLocal(void* storage, int32_t capacity);

    bool isLocal() const { return local; }

private:
    bool local = false;
};

// Typed view over dArrayBase; T must be trivially copyable.
template <class T> struct dArray : dArrayBase
{
    dArray() = default;
    dArray(const dArray&) = delete;
    dArray& operator=(const dArray&) = delete;
    ~dArray() { freeAll(sizeof(T)); }

    int32_t getSize() const { return size; }
    T* getData() const { return static_cast<T*>(data); }
    T& operator[](int32_t i) const { return static_cast<T*>(data)[i]; }
    void setSize(int32_t n) { dArrayBase::setSize(n, sizeof(T)); }
    void push(const T& v)
    {
        setSize(size + 1);
        (*this)[size - 1] = v;
    }
    void clear() { setSize(0); }
};

// An array with fixed storage of N elements of its own; it can never grow past N.
template <class T, int32_t N> struct dLocalArray : dArray<T>
{
    dLocalArray() { this->setLocal(storage, N); }
    T storage[N];
};
