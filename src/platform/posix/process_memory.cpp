// The C library's allocator keeps its heap's free top, and serves blocks up
// to the same size from the heap rather than mapping each one afresh: only
// those may hold what was written before.
#include "platform/process_memory.h"

#include <malloc.h>

#include <cstring>

namespace velmora::platform {

void KeepFreedMemoryForReuse() {
    mallopt(M_TRIM_THRESHOLD, kKeptFreeMemory);
    mallopt(M_MMAP_THRESHOLD, kKeptFreeMemory);  // its own limit for the threshold it raises by itself
}

// A block larger than kKeptFreeMemory is beyond the mapping threshold set
// above, and beyond the most the library raises its own threshold to: it is
// mapped for itself alone, and unmapped when freed. A sanitizer's allocator
// stands in for the library's and writes the head of the blocks it gives.
void ZeroNewBlock(void* block, size_t size) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    constexpr bool kMapsLargeBlocksAfresh = false;
#elif defined(__has_feature)
    constexpr bool kMapsLargeBlocksAfresh = !__has_feature(address_sanitizer) && !__has_feature(thread_sanitizer);
#else
    constexpr bool kMapsLargeBlocksAfresh = true;
#endif
    if (!kMapsLargeBlocksAfresh || size <= static_cast<size_t>(kKeptFreeMemory)) std::memset(block, 0, size);
}

}  // namespace velmora::platform
