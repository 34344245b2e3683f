#pragma once
#include <cstddef>

// Allocation hooks handed to the zip archive reader: Default Allocator, kind raw.
void* lcMemExternAlloc(size_t uSize);
void lcMemExternFree(void* p); // null is ignored
