// The C library's allocator keeps its heap's free top, and serves blocks up
// to the same size from the heap rather than mapping each one afresh.
#include "platform/process_memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace velmora::platform {

void KeepFreedMemoryForReuse() {
    mallopt(M_TRIM_THRESHOLD, kKeptFreeMemory);
    mallopt(M_MMAP_THRESHOLD, kKeptFreeMemory);  // its own limit for the threshold it raises by itself
}

// The whole pages inside a large block are handed back to the system, which
// maps pages of zeros in their place as they are next touched, whoever's
// allocator gave the block (the C library's maps such a block afresh anyway;
// a sanitizer's writes its head); only its partial first and last pages are
// written. Smaller blocks come from the heap kept for reuse and are written
// whole, so that their pages stay in.
void ZeroNewBlock(void* block, size_t size) {
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<uintptr_t>(block), end = begin + size;
    const uintptr_t first = (begin + page - 1) & ~(page - 1), last = end & ~(page - 1);
    if (size > static_cast<size_t>(kKeptFreeMemory) && first < last &&
        madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED) == 0) {
        std::memset(block, 0, first - begin);
        std::memset(reinterpret_cast<void*>(last), 0, end - last);
        return;
    }
    std::memset(block, 0, size);
}

}  // namespace velmora::platform
