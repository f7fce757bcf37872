// Tweens run one after the other, as one tween ("tweenset").
#pragma once
#include <cstdint>
#include <deque>
#include <memory>

#include "display/tween.h"

namespace velmora {

class CTweenQueue : public ITween {
public:
    void Push(std::unique_ptr<ITween> tween);  // appended after the others

    // Updates the front tween; each that finishes is dropped and the next one
    // updated with the same time, so several can end in one frame. True once
    // the queue is empty.
    bool Update(uint32_t now) override;
    void Stop() override;    // stops and drops every tween, front to back
    void Finish() override;  // finishes and drops every tween, front to back

private:
    std::deque<std::unique_ptr<ITween>> m_tweens;
    ITween* m_current = nullptr;  // the tween being updated, out of the deque meanwhile
};

}  // namespace velmora
