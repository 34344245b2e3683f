#pragma once
// A shared library the stand-ins open on the first call of one of its functions rather than at
// load: a process that never needs it (the headless race, the tools) does not pay for mapping it
// and its own dependencies. The stand-in defines each function of the library it calls with the
// library's own prototype and forwards it here. For the stand-ins only.
#include <cstdio>
#include <dlfcn.h>

// Opened once for the whole process and never closed; global, as when the loader maps it. When
// it cannot be opened, one line says so on stderr and every call takes its failure path.
template <const char* pLibrary>
void* LazyLibrary()
{
    static void* const s_pHandle = [] {
        void* pHandle = dlopen(pLibrary, RTLD_NOW | RTLD_GLOBAL);
        if (pHandle == nullptr)
        {
            std::fprintf(stderr, "%s could not be opened: %s\n", pLibrary, dlerror());
        }
        return pHandle;
    }();
    return s_pHandle;
}

// A function of the library by name; null when the library or the function is missing.
template <const char* pLibrary, typename tFunction>
tFunction LazySymbol(const char* pName)
{
    void* pHandle = LazyLibrary<pLibrary>();
    return pHandle != nullptr ? reinterpret_cast<tFunction>(dlsym(pHandle, pName)) : nullptr;
}

// The library's function behind the stand-in pfnStub (same prototype), looked up once.
template <const char* pLibrary, auto pfnStub>
decltype(pfnStub) LazyFunction(const char* pName)
{
    static const decltype(pfnStub) s_pfn = LazySymbol<pLibrary, decltype(pfnStub)>(pName);
    return s_pfn;
}

// Calls the library's function; without it, returns the zero of its result type (null, 0,
// false), which is the failure value of most functions; the others check LazyFunction.
template <const char* pLibrary, auto pfnStub, typename... tArgs>
auto LazyForward(const char* pName, tArgs... args)
{
    const auto pfn = LazyFunction<pLibrary, pfnStub>(pName);
    using tResult = decltype(pfn(args...));
    if (pfn == nullptr)
    {
        return tResult();
    }
    return pfn(args...);
}
