// What a test's code holds on the heap, to show that a bound on memory holds.
#pragma once
#include <malloc.h>

#include <cstddef>

namespace velmora::test {

// Bytes the allocator has handed out and not taken back.
inline size_t HeapInUse() { return mallinfo2().uordblks; }

}  // namespace velmora::test
