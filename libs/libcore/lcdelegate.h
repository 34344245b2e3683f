#pragma once
#include <cstdint>

#include "lcmemorymanager.h" // LC_NEW and LC_DELETE in the template bodies

// A call bound to an object and one of its member functions taking one argument. The handle
// (lcDelegate) shares its implementation by reference count; the last handle released frees
// it. The bound object is borrowed and must outlive every handle. Main thread only.
template <typename tArg, typename tResult> class lcDelegateBase
{
public:
    virtual ~lcDelegateBase() = default;
    virtual tResult Call(tArg tArgument) = 0;

    void AddRef() { ++m_iRefCount; }
    int32_t Release() { return --m_iRefCount; } // the count left
    int32_t GetRefCount() const { return m_iRefCount; }

private:
    int32_t m_iRefCount = 1;
};

template <typename tObject, typename tArg, typename tResult>
class lcDelegateImpl : public lcDelegateBase<tArg, tResult>
{
public:
    using tFunction = tResult (tObject::*)(tArg);
    lcDelegateImpl(tObject* pObject, tFunction pFunction)
        : m_pObject(pObject), m_pFunction(pFunction)
    {
    }
    tResult Call(tArg tArgument) override { return (m_pObject->*m_pFunction)(tArgument); }

private:
    tObject* m_pObject; // borrowed
    tFunction m_pFunction;
};

template <typename tArg, typename tResult> class lcDelegate
{
public:
    lcDelegate() = default;
    template <typename tObject> lcDelegate(tObject* pObject, tResult (tObject::*pFunction)(tArg))
    {
        using tImpl = lcDelegateImpl<tObject, tArg, tResult>;
        m_pImpl = LC_NEW(tImpl)(pObject, pFunction);
    }
    lcDelegate(const lcDelegate& rOther) : m_pImpl(rOther.m_pImpl)
    {
        if (m_pImpl != nullptr)
        {
            m_pImpl->AddRef();
        }
    }
    lcDelegate& operator=(const lcDelegate& rOther)
    {
        lcDelegateBase<tArg, tResult>* pImpl = rOther.m_pImpl; // read before a self-assignment
        if (pImpl != nullptr)
        {
            pImpl->AddRef();
        }
        Reset();
        m_pImpl = pImpl;
        return *this;
    }
    ~lcDelegate() { Reset(); }

    void Reset()
    {
        if (m_pImpl != nullptr && m_pImpl->Release() == 0)
        {
            LC_DELETE(m_pImpl);
        }
        m_pImpl = nullptr;
    }
    bool IsBound() const { return m_pImpl != nullptr; }
    // An unbound handle answers a value-initialised result.
    tResult Call(tArg tArgument) const
    {
        return m_pImpl != nullptr ? m_pImpl->Call(tArgument) : tResult();
    }
    int32_t GetRefCount() const { return m_pImpl != nullptr ? m_pImpl->GetRefCount() : 0; }

private:
    lcDelegateBase<tArg, tResult>* m_pImpl = nullptr; // shared, counted
};
