// The caps on threads of thread_refusal.h: std::thread's start, which every
// std::thread constructor calls in the C++ library, taken over here, so
// that a refused start throws what the library throws when pthread_create
// fails, and any other goes on to the library's own; and pthread_create
// itself, through which every thread of the process starts, the libraries'
// own too (a GPU driver's, the sound library's).
#include "thread_refusal.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <typeinfo>

namespace velmora::test {
namespace {

std::mutex g_lock;  // constant-initialised: usable before any constructor ran
int g_refused = 0;  // under g_lock

// Under g_lock; at first the engine's, when the library is preloaded into it.
std::string& Pattern() {
    static std::string pattern = std::getenv("VELMORA_REFUSE_THREADS") ? std::getenv("VELMORA_REFUSE_THREADS") : "";
    return pattern;
}

bool Refuses(const char* body) {
    std::lock_guard<std::mutex> lock(g_lock);
    const std::string& pattern = Pattern();
    if (pattern.empty() || (pattern != "*" && std::strstr(body, pattern.c_str()) == nullptr)) return false;
    ++g_refused;
    return true;
}

// VELMORA_THREAD_CAP: how many threads may run beside the main thread; -1
// when it is not set.
int ThreadCap() {
    static const int cap = [] {
        const char* text = std::getenv("VELMORA_THREAD_CAP");
        return text && *text ? std::atoi(text) : -1;
    }();
    return cap;
}

std::atomic<int> g_running{0};  // threads started through pthread_create that have not ended

struct SStart {
    void* (*body)(void*);
    void* argument;
};

// A thread's body, counted while it runs: a return, pthread_exit and a
// cancellation all unwind through the count's end.
void* RunCounted(void* start) {
    const SStart s = *static_cast<SStart*>(start);
    delete static_cast<SStart*>(start);
    struct SEnd {
        ~SEnd() { g_running.fetch_sub(1); }
    } end;
    return s.body(s.argument);
}

}  // namespace

void RefuseThreadStarts(const std::string& pattern) {
    std::lock_guard<std::mutex> lock(g_lock);
    Pattern() = pattern;
}

int CountRefusedThreadStarts() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_refused;
}

}  // namespace velmora::test

void std::thread::_M_start_thread(_State_ptr state, void (*depend)()) {
    const _State& body = *state;
    if (velmora::test::Refuses(typeid(body).name())) throw std::system_error(EAGAIN, std::generic_category());
    using Start = void (*)(std::thread*, _State_ptr, void (*)());
    static const auto library = reinterpret_cast<Start>(
        dlsym(RTLD_NEXT, "_ZNSt6thread15_M_start_threadESt10unique_ptrINS_6_StateESt14default_deleteIS1_EEPFvvE"));
    library(this, std::move(state), depend);
}

// A change of the environment while another thread may read it (getenv is
// not safe beside setenv): said on standard error, where a test finds it.
extern "C" int setenv(const char* name, const char* value, int overwrite) {
    using Set = int (*)(const char*, const char*, int);
    static const auto library = reinterpret_cast<Set>(dlsym(RTLD_NEXT, "setenv"));
    if (velmora::test::ThreadCap() >= 0 && velmora::test::g_running.load() > 0)
        std::fprintf(stderr, "thread_refusal: %s was set while %d other threads ran\n", name,
                     velmora::test::g_running.load());
    return library(name, value, overwrite);
}

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*body)(void*),
                              void* argument) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto library = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    const int cap = velmora::test::ThreadCap();
    if (cap < 0) return library(thread, attributes, body, argument);
    if (velmora::test::g_running.fetch_add(1) >= cap) {
        velmora::test::g_running.fetch_sub(1);
        std::lock_guard<std::mutex> lock(velmora::test::g_lock);
        ++velmora::test::g_refused;
        return EAGAIN;  // what the system answers under a cap on threads
    }
    auto* start = new (std::nothrow) velmora::test::SStart{body, argument};
    const int result = start ? library(thread, attributes, &velmora::test::RunCounted, start) : EAGAIN;
    if (result != 0) {
        delete start;
        velmora::test::g_running.fetch_sub(1);
    }
    return result;
}
