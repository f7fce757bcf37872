// The shortage of memory of allocation_refusal.h: every form of the global
// operator new and delete, taken over here over malloc and free, so that a
// refused size fails as the library's own fails without memory.
#include "allocation_refusal.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace velmora::test {
namespace {

constexpr size_t kUnread = static_cast<size_t>(-1);
std::atomic<size_t> g_bound{kUnread};  // 0: none refused; constant-initialised, usable before any constructor
std::atomic<size_t> g_below{SIZE_MAX};  // sizes from this on go on again
std::atomic<size_t> g_refused{0};

// At first the engine's, when the library is preloaded into it.
size_t Bound() {
    // Reads the environment only while the bound is still unread. For example,
    // VELMORA_REFUSE_ALLOCATIONS_FROM=4096 gives a bound of 4096, and an unset variable gives 0,
    // which refuses nothing. A bound set through RefuseAllocationsFrom first means the variable is
    // never read.
    size_t bound = g_bound.load(std::memory_order_relaxed);
    if (bound == kUnread) {
        const char* text = std::getenv("VELMORA_REFUSE_ALLOCATIONS_FROM");
        bound = text ? std::strtoull(text, nullptr, 10) : 0;
        g_bound.store(bound);
    }
    return bound;
}

// Refuses sizes in the range [bound, below) and counts each refusal. With bound 4096 and below
// SIZE_MAX, 4095 bytes go on and 4096 bytes are refused.
bool Refuses(size_t size) {
    const size_t bound = Bound();
    if (bound == 0 || size < bound || size >= g_below.load(std::memory_order_relaxed)) return false;
    g_refused.fetch_add(1);
    return true;
}

void* Allocate(size_t size, size_t alignment) {
    if (Refuses(size)) return nullptr;
    // A zero-byte request becomes one byte, so that malloc returns a distinct block rather than a
    // null that would read as a failure.
    if (size == 0) size = 1;
    // The plain forms pass alignment 0, and malloc already meets any alignment up to max_align_t.
    // Larger alignments go through posix_memalign, whose blocks std::free also releases.
    if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
    void* block = nullptr;
    return posix_memalign(&block, alignment, size) == 0 ? block : nullptr;
}

// The throwing forms of operator new fail with std::bad_alloc, as they do when the system has no
// memory.
void* AllocateOrThrow(size_t size, size_t alignment) {
    if (void* block = Allocate(size, alignment)) return block;
    throw std::bad_alloc();
}

}  // namespace

void RefuseAllocationsFrom(size_t bytes, size_t below) {
    g_below.store(below);
    g_bound.store(bytes);
}

size_t CountRefusedAllocations() { return g_refused.load(); }

bool AllocationsAreRefusedIn(void (*allocate)()) {
    // Bound() is called before the bound is overwritten, so an environment bound is kept.
    // Otherwise the store below would leave it unread for good.
    const size_t bound = Bound(), below = g_below.load();
    // A bound of 2 catches the probe's allocation, which must be at least 2 bytes.
    RefuseAllocationsFrom(2);
    const size_t before = CountRefusedAllocations();
    allocate();  // a replaced operator counts it
    const bool counted = CountRefusedAllocations() != before;
    // Removes the probe's refusal from the count that tests read.
    g_refused.store(before);
    RefuseAllocationsFrom(bound, below);
    return counted;
}

}  // namespace velmora::test

using velmora::test::AllocateOrThrow;
using velmora::test::Allocate;

void* operator new(size_t size) { return AllocateOrThrow(size, 0); }
void* operator new[](size_t size) { return AllocateOrThrow(size, 0); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size, 0); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size, 0); }
void* operator new(size_t size, std::align_val_t alignment) {
    return AllocateOrThrow(size, static_cast<size_t>(alignment));
}
void* operator new[](size_t size, std::align_val_t alignment) {
    return AllocateOrThrow(size, static_cast<size_t>(alignment));
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return Allocate(size, static_cast<size_t>(alignment));
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return Allocate(size, static_cast<size_t>(alignment));
}

// Every delete form calls std::free, which matches both malloc and posix_memalign; the size and
// alignment arguments go unused.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
void operator delete[](void* block, size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
