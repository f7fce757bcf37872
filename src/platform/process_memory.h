// How the program's heap gives memory back to the system.
#pragma once
#include <cstddef>

namespace velmora::platform {

// Freed memory, up to kKeptFreeMemory, stays with the program for its next
// allocations instead of going back to the system at once. A frame's drawing
// allocates and frees its lists every frame (the software GL driver's alone
// take tens of kilobytes a draw), and a picture's pixels are allocated and
// freed as it is loaded and replaced: given back each time, every page of
// them faults in again at the next use, which costs milliseconds a frame.
// The C library does as much once a large block has been freed; this makes it
// so from the start, whatever the program freed first.
constexpr int kKeptFreeMemory = 32 * 1024 * 1024;
void KeepFreedMemoryForReuse();

// Makes a block just taken from operator new all 0. A block larger than
// kKeptFreeMemory takes no memory for its zeros until it is written, so that
// a large picture costs its pages only as it is decoded (one cut short never
// touches the rest), where writing it here would fault every page in first.
void ZeroNewBlock(void* block, size_t size);

}  // namespace velmora::platform
