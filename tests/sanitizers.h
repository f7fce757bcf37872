// Whether this program is built under a sanitizer that keeps memory of its
// own (AddressSanitizer or ThreadSanitizer): its allocator holds freed blocks
// back, and its shadow takes address space no limit can leave. GCC says so
// with __SANITIZE_ADDRESS__ / __SANITIZE_THREAD__, clang only through
// __has_feature, so a test asks here rather than of either alone.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELMORA_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VELMORA_SANITIZED 1
#endif
#endif
