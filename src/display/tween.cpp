// A tween's timeline: delay, play, repeats and back-and-forth turns.
#include "display/tween.h"

#include <cassert>
#include <cstdint>
#include <utility>

#include "display/easing.h"
#include "resources/clock.h"
#include "resources/float_to_int.h"

namespace velmora {
namespace {

template <typename T>
T ToValue(double value);

template <>
int ToValue<int>(double value) {
    return SaturateToInt32(value);  // a curve overshooting near the int limits saturates
}

template <>
float ToValue<float>(double value) {
    return static_cast<float>(value);
}

}  // namespace

template <typename T>
TTween<T>::TTween(Setter setter, T from, T to, int duration, int delay)
    : m_from(from),
      m_to(to),
      m_duration(static_cast<uint32_t>(duration)),
      m_delay(static_cast<uint32_t>(delay)),
      m_setter(std::move(setter)) {
    assert(m_setter);
}

template <typename T>
bool TTween<T>::Update(uint32_t now) {
    if (m_done) return true;
    if (m_start == 0) {
        m_start = now + m_delay;
        m_end = m_start + m_duration;
    }
    // The millisecond clock wraps: times are compared by their difference.
    if (!IsTickAfter(now, m_start)) {
        Set(m_from);
        return false;
    }
    if (!IsTickAfter(m_end, now)) {
        if (m_repeat == 0 && m_yoyo == 0) {
            End(m_to);
            return true;
        }
        // A frame late by less than one play carries the overshoot into the next.
        const uint32_t over = now - m_end;
        m_start = now + m_loopDelay - (over < m_duration ? over : 0);
        m_end = m_start + m_duration;
        if (m_repeat != 0) {  // repeats are used up before the first turn
            if (m_repeat > 0) --m_repeat;
        } else {
            if (m_yoyo > 0) --m_yoyo;
            std::swap(m_from, m_to);
            m_reversed = !m_reversed;
        }
        if (!IsTickAfter(now, m_start)) {  // the loop delay is running
            Set(m_from);
            return false;
        }
    }
    const double t = static_cast<double>(now - m_start);
    Set(Ease(m_easeType, t, m_from, m_to - m_from, static_cast<double>(m_duration), m_easeParam1,
             m_easeParam2));
    return false;
}

template <typename T>
void TTween<T>::Stop() {
    m_done = true;
}

template <typename T>
void TTween<T>::Finish() {
    if (m_done) return;
    End(m_yoyo > 0 && m_yoyo % 2 == 1 ? m_from : m_to);  // an odd number of turns left ends at from
}

template <typename T>
void TTween<T>::Set(double value) {
    m_setter(ToValue<T>(value));
}

template <typename T>
void TTween<T>::End(double value) {
    Set(value);
    m_done = true;
    if (m_onFinish) m_onFinish();
}

template class TTween<int>;
template class TTween<float>;

}  // namespace velmora
