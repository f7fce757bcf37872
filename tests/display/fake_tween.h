// Test doubles for tweens: a value recorder and a tween that only counts.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "display/tween.h"

namespace velmora::test {

// Keeps every value a setter receives.
template <typename T>
struct Recorder {
    std::vector<T> values;
    std::function<void(T)> Setter() {
        return [this](T v) { values.push_back(v); };
    }
    T Last() const { return values.empty() ? T(-999) : values.back(); }
};

// Finishes at its Nth update; records what happens to it in a shared log.
class FakeTween : public ITween {
public:
    FakeTween(std::vector<std::string>& log, std::string name, int updatesToFinish = 1)
        : m_log(log), m_name(std::move(name)), m_left(updatesToFinish) {}
    ~FakeTween() override {
        m_log.push_back(m_name + " deleted");
        if (onDelete) onDelete();
    }
    bool Update(uint32_t now) override {
        m_log.push_back(m_name + " update " + std::to_string(now));
        if (m_done) return true;
        if (--m_left > 0) return false;
        m_done = true;
        if (onFinish) onFinish();
        return true;
    }
    void Stop() override {
        m_log.push_back(m_name + " stop");
        m_done = true;
    }
    void Finish() override {
        m_log.push_back(m_name + " finish");
        if (m_done) return;
        m_done = true;
        if (onFinish) onFinish();
    }

    std::function<void()> onFinish;
    std::function<void()> onDelete;

private:
    std::vector<std::string>& m_log;
    std::string m_name;
    int m_left;
    bool m_done = false;
};

}  // namespace velmora::test
