// Starting a thread where the system may give none: under a cap on threads
// (ulimit -u, a container's pids.max, a login's TasksMax) or without memory
// for its stack, std::thread throws. These say so instead, so that the
// caller refuses its feature and the game goes on.
#pragma once
#include <new>
#include <system_error>
#include <thread>
#include <utility>

namespace velmora::platform {

// Runs body (a callable and its arguments, as std::thread takes them) on a
// new thread held in thread, which must hold none. True when the system
// gives no thread; thread then still holds none.
template <typename... TBody>
[[nodiscard]] bool StartThread(std::thread& thread, TBody&&... body) noexcept {
    try {
        thread = std::thread(std::forward<TBody>(body)...);
        return false;
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    return true;
}

// As StartThread, for a thread that nobody joins.
template <typename... TBody>
[[nodiscard]] bool StartDetachedThread(TBody&&... body) noexcept {
    std::thread thread;
    if (StartThread(thread, std::forward<TBody>(body)...)) return true;
    thread.detach();
    return false;
}

}  // namespace velmora::platform
