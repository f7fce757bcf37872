// A shortage of memory for tests: while a bound is set, every C++ allocation
// (operator new, any form) of at least that many bytes fails as it fails when
// the system has no memory for it: std::bad_alloc, or null from the nothrow
// forms. Smaller ones go on, as under a limit that large blocks reach first.
// A test program links libvelmora_allocation_refusal; the engine takes it by
// LD_PRELOAD, with the bound in VELMORA_REFUSE_ALLOCATIONS_FROM (bytes).
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>

namespace velmora::test {

// 0: none is refused; below, when given, lets larger ones go on, so that a
// test can refuse the size of one allocation among larger ones.
void RefuseAllocationsFrom(size_t bytes, size_t below = SIZE_MAX);
size_t CountRefusedAllocations();          // since the library was loaded
// Whether the allocations that allocate() makes go through the library.
bool AllocationsAreRefusedIn(void (*allocate)());
// Whether this program's allocations go through the library: not where a
// sanitizer's runtime holds operator new, linked ahead of the library (GCC's)
// or into the program itself (clang's). Asked of an allocation made here, in
// the program's own code: the library's own calls bind to the library alone.
inline bool AllocationsCanBeRefused() {
    return AllocationsAreRefusedIn([] {
        void* volatile block = ::operator new[](4, std::nothrow);
        ::operator delete[](block);
    });
}

// Refuses allocations of at least that size (and below the second) while it lives.
class ScopedAllocationRefusal {
public:
    explicit ScopedAllocationRefusal(size_t bytes, size_t below = SIZE_MAX) { RefuseAllocationsFrom(bytes, below); }
    ~ScopedAllocationRefusal() { RefuseAllocationsFrom(0); }
    ScopedAllocationRefusal(const ScopedAllocationRefusal&) = delete;
    ScopedAllocationRefusal& operator=(const ScopedAllocationRefusal&) = delete;
};

}  // namespace velmora::test
