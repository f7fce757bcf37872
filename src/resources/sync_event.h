// The wait/notify pair with which a worker thread wakes the thread waiting for
// its result. Its users pair it with their own mutex and re-test their own
// condition in a loop, since a wake-up may be spurious or meant for another.
#pragma once
#include <condition_variable>
#include <memory>
#include <mutex>

namespace velmora {

class CSyncEvent {
public:
    CSyncEvent() : m_mutex(std::make_shared<std::mutex>()) {}

    void NotifyAll() {
        // Taking the internal mutex keeps a notification from falling between
        // a waiter's test of its condition and its wait.
        std::lock_guard<std::mutex> inner(*m_mutex);
        m_condition.notify_all();
    }

    // lock must hold the caller's mutex (else std::system_error, operation not
    // permitted); it is released while waiting and held again on return.
    template <typename Lock>
    void Wait(Lock& lock) {
        std::shared_ptr<std::mutex> mutex = m_mutex;
        std::unique_lock<std::mutex> inner(*mutex);
        lock.unlock();
        m_condition.wait(inner);
        inner.unlock();
        lock.lock();
    }

private:
    std::shared_ptr<std::mutex> m_mutex;
    std::condition_variable_any m_condition;
};

}  // namespace velmora
