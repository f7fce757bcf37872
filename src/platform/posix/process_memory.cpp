// The C library's allocator keeps its heap's free top, and serves blocks up
// to the same size from the heap rather than mapping each one afresh.
#include "platform/process_memory.h"

#include <malloc.h>

namespace velmora::platform {

void KeepFreedMemoryForReuse() {
    mallopt(M_TRIM_THRESHOLD, kKeptFreeMemory);
    mallopt(M_MMAP_THRESHOLD, kKeptFreeMemory);  // its own limit for the threshold it raises by itself
}

}  // namespace velmora::platform
