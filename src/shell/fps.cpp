// The frame clock.
#include "shell/fps.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "resources/clock.h"

namespace velmora {

namespace {
constexpr uint32_t kStallReset = 1000;  // ms: a stall this long starts the budget afresh
}  // namespace

CFps::CFps()
    : CFps(GetTickMilliseconds,
           [](uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }) {}

CFps::CFps(Clock clock, Sleeper sleep) : m_clock(std::move(clock)), m_sleep(std::move(sleep)) {}

CFps::~CFps() = default;

void CFps::Tick() {
    // The lock lets other threads' getters see a consistent set of values while Tick updates them.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_now = m_clock();  // the first clock reading also raises the timer resolution
    // The first Tick only records a frame start. Free run holds the start at 0, so the first Tick
    // after free run ends also starts afresh without sleeping.
    if (m_freeRun || m_frameStart == 0) {
        m_frameStart = m_freeRun ? 0 : m_now;
        m_late = false;
        return;
    }
    // Unsigned subtraction stays correct when the millisecond counter wraps.
    const uint32_t elapsed = m_now - m_frameStart;
    if (elapsed >= kStallReset) {
        m_carry = 0.0f;
        m_late = false;
        m_freeRun = false;
        m_frameStart = m_now;
        // The budget is rebuilt from the frame rate: at 60 it is 16.67 ms.
        m_frameTime = 1000.0f / static_cast<float>(m_frameRate);
        return;
    }
    const float budget = m_frameTime + m_carry;
    const float slack = budget - static_cast<float>(elapsed);
    if (slack < 0.0f) {
        // For example, with a frame time of 16.67 and 20 elapsed, the carry becomes 16.67, so the
        // next budget is 33.33 against time still counted from the same start.
        m_carry = budget;  // the frame start stays: the next frames' budgets add up
        m_late = true;
        return;
    }
    m_late = false;
    // Less than a millisecond of slack cannot be slept, so the fraction carries into the next
    // budget.
    if (slack < 1.0f) {
        m_frameStart = m_now;
        m_carry = slack;
        return;
    }
    m_sleep(static_cast<uint32_t>(std::floor(slack)));
    const uint32_t woke = m_clock();
    m_frameStart = woke;
    // Oversleeping makes the carry negative: with slack 5.6 and 6 ms slept, the carry is -0.4,
    // which shortens the next budget.
    m_carry = slack - static_cast<float>(woke - m_now);
    m_now = woke;
}

uint32_t CFps::GetNow() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_now;
}

bool CFps::IsLate() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_late;
}

float CFps::GetCarry() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_carry;
}

uint32_t CFps::GetFrameStart() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_frameStart;
}

bool CFps::IsFreeRun() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_freeRun;
}

void CFps::SetFreeRun(bool freeRun) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_freeRun = freeRun;
}

}  // namespace velmora
