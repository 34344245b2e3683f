#pragma once
// Allocation hook and reports of the physics library. Every block of the library comes from the
// memory manager, so it is counted and tracked with the rest of the program. The manager must
// exist; a failed allocation is reported by it and yields null, which callers do not test.
#include <cstddef>

void* dAlloc(size_t size);
void dFree(void* ptr, size_t size);                        // size unused; ptr non-null
void* dRealloc(void* ptr, size_t oldsize, size_t newsize); // null ptr allocates

// Fatal library error: message box "ODE INTERNAL ERROR %d", then an abnormal end.
[[noreturn]] void dDebug(int num, const char* msg, ...) __attribute__((format(printf, 2, 3)));
// Warning on the standard error stream after "ODE Message"; returns.
void dMessage(int num, const char* msg, ...) __attribute__((format(printf, 2, 3)));
