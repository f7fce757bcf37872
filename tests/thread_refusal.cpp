// The cap on threads of thread_refusal.h: std::thread's start, which every
// std::thread constructor calls in the C++ library, taken over here, so
// that a refused start throws what the library throws when pthread_create
// fails, and any other goes on to the library's own.
#include "thread_refusal.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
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
