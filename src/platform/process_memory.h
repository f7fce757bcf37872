// How the program's heap gives memory back to the system.
#pragma once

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

}  // namespace velmora::platform
