// A cap on threads for tests: while a pattern is set, each std::thread
// start whose body's type names it fails as the system fails one under a
// cap (ulimit -u, a container's pids.max): std::system_error with EAGAIN.
// A test program links libvelmora_thread_refusal; the engine takes it by
// LD_PRELOAD, with the pattern in VELMORA_REFUSE_THREADS. The pattern is
// part of the mangled type of what the thread runs ("CTheora" for
// std::thread(&CTheora::DecoderThread, this)); "*" refuses every start.
// A cap on all threads, the libraries' own too: with VELMORA_THREAD_CAP=N in
// the environment at most N threads run beside the main thread at once, and
// pthread_create answers EAGAIN for one more, as the system does under
// "ulimit -u"; 0 refuses every thread. Under such a cap, a setenv while
// another thread runs says so on standard error ("thread_refusal: NAME was
// set while N other threads ran"): getenv is not safe beside it.
#pragma once
#include <string>

namespace velmora::test {

void RefuseThreadStarts(const std::string& pattern);  // empty: none is refused
int CountRefusedThreadStarts();                       // since the library was loaded

// Refuses the starts that pattern names while it lives.
class ScopedThreadRefusal {
public:
    explicit ScopedThreadRefusal(const std::string& pattern) { RefuseThreadStarts(pattern); }
    ~ScopedThreadRefusal() { RefuseThreadStarts(""); }
    ScopedThreadRefusal(const ScopedThreadRefusal&) = delete;
    ScopedThreadRefusal& operator=(const ScopedThreadRefusal&) = delete;
};

}  // namespace velmora::test
