// A queue of tweens run one after the other.
#include "display/tween_queue.h"

#include <cassert>
#include <utility>

namespace velmora {

void CTweenQueue::Push(std::unique_ptr<ITween> tween) {
    assert(tween);
    m_tweens.push_back(std::move(tween));
}

bool CTweenQueue::Update(uint32_t now) {
    while (!m_tweens.empty()) {
        // Out of the deque while it runs: its setter or on-finish may stop or
        // finish this queue, which then must not delete the running tween.
        std::unique_ptr<ITween> front = std::move(m_tweens.front());
        m_tweens.pop_front();
        m_current = front.get();
        const bool finished = front->Update(now);
        m_current = nullptr;
        if (!finished) {
            m_tweens.push_front(std::move(front));
            return false;
        }
    }
    return true;
}

void CTweenQueue::Stop() {
    if (m_current) m_current->Stop();
    while (!m_tweens.empty()) {
        std::unique_ptr<ITween> front = std::move(m_tweens.front());
        m_tweens.pop_front();
        front->Stop();
    }
}

void CTweenQueue::Finish() {
    if (m_current) m_current->Finish();
    while (!m_tweens.empty()) {
        std::unique_ptr<ITween> front = std::move(m_tweens.front());
        m_tweens.pop_front();
        front->Finish();  // its on-finish may reach this queue again: it finds the rest
    }
}

}  // namespace velmora
