// Memory the program frees is taken again by its next allocations without
// new pages from the system: each page the system hands out again costs a fault.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/process_memory.h"
#include "sanitizers.h"

namespace velmora::platform {
namespace {

long MinorPageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Allocates the blocks, writes them and frees them all.
void UseAndFree(size_t blockSize, size_t blocks) {
    std::vector<void*> held;
    for (size_t i = 0; i < blocks; ++i) {
        held.push_back(std::malloc(blockSize));
        std::memset(held.back(), 1, blockSize);
    }
    for (void* block : held) std::free(block);
}

TEST(ProcessMemory, FreedMemoryIsTakenAgainWithoutNewPages) {
#ifdef VELMORA_SANITIZED
    GTEST_SKIP() << "a sanitizer's allocator holds freed memory back on purpose";
#endif
    // Pictures first: the free top that the lists leave would hold them.
    const struct { const char* what; size_t blockSize, blocks; } kCases[] = {
        {"the pixels of pictures loaded and replaced", 1280 * 720 * 4, 3},
        {"a software GL driver's drawing lists", 60 * 1024, 270},  // 16 MiB
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // The C library starts by giving back a free top of the heap past
        // 128 KiB and by mapping every block from 128 KiB up afresh (a
        // program's history may raise both): each case starts from there.
        mallopt(M_TRIM_THRESHOLD, 128 * 1024);
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
        KeepFreedMemoryForReuse();
        UseAndFree(c.blockSize, c.blocks);
        const long before = MinorPageFaults();
        UseAndFree(c.blockSize, c.blocks);
        EXPECT_LT(MinorPageFaults() - before, 64);  // given back, its thousands of pages would fault again
    }
}

}  // namespace
}  // namespace velmora::platform
