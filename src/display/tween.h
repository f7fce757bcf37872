// Tweens: a numeric property driven from one value to another over time.
#pragma once
#include <cstdint>
#include <functional>

namespace velmora {

// Anything the tween registry advances once per frame.
class ITween {
public:
    virtual ~ITween() = default;
    virtual bool Update(uint32_t now) = 0;  // now in ms; true when finished and may be deleted
    virtual void Stop() = 0;                // ends where it is: no final value, no on-finish
    virtual void Finish() = 0;              // final value at once, then on-finish
};

// Calls a setter every update with the value of an easing curve from `from`
// to `to`, with an optional delay, repeats and back-and-forth turns. T is int
// (values truncated toward zero) or float.
template <typename T>
class TTween : public ITween {
public:
    using Setter = std::function<void(T)>;

    TTween(Setter setter, T from, T to, int duration, int delay = 0);  // ms

    bool Update(uint32_t now) override;
    void Stop() override;
    void Finish() override;

    // Set by the creator before the first update.
    void SetEaseType(int type) { m_easeType = type; }
    void SetEaseParams(double param1, double param2) { m_easeParam1 = param1; m_easeParam2 = param2; }
    void SetDelay(uint32_t delay) { m_delay = delay; }
    void SetRepeat(int count) { m_repeat = count; }  // further plays from the start; -1 endless
    void SetYoyo(int count) { m_yoyo = count; }      // further plays back and forth; -1 endless
    void SetLoopDelay(uint32_t delay) { m_loopDelay = delay; }
    void SetOnFinish(std::function<void()> onFinish) { m_onFinish = std::move(onFinish); }

    bool IsReversed() const { return m_reversed; }  // moving back after an odd number of turns

private:
    void Set(double value);
    void End(double value);

    int m_easeType = 0;
    double m_easeParam1 = 0;  // back overshoot, elastic amplitude; 0 = default
    double m_easeParam2 = 0;  // elastic period; 0 = default
    double m_from;
    double m_to;
    uint32_t m_duration;
    uint32_t m_delay;
    uint32_t m_start = 0;  // 0 = not started yet
    uint32_t m_end = 0;
    int m_repeat = 0;
    int m_yoyo = 0;
    uint32_t m_loopDelay = 0;
    bool m_reversed = false;
    Setter m_setter;
    std::function<void()> m_onFinish;
    bool m_done = false;
};

extern template class TTween<int>;
extern template class TTween<float>;

}  // namespace velmora
