// An engine that records what the main window asks of it. The modal-loop
// thread calls it too, so its counters are atomic.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/shell_engine.h"

namespace velmora {

// Each override either records its call in a public member or answers with one; a test sets the
// answer fields before the window runs and reads the recorded ones afterwards.
class CFakeShellEngine : public IShellEngine {
public:
    // The arguments of one Save call, kept in call order in m_saves.
    struct SaveCall {
        std::string name;
        int32_t flag;
        bool force;
    };

    // The factory the tests register; it hands out s_next, or a new engine.
    static std::shared_ptr<IShellEngine> Make(CGameWindow* window) {
        // s_next is used once: after this call, a new engine is made unless a test sets s_next
        // again. s_last is weak, so it does not keep the engine alive after the window lets it go.
        auto engine = s_next ? s_next : std::make_shared<CFakeShellEngine>();
        s_next.reset();
        s_last = engine;
        return engine;
    }
    static inline std::shared_ptr<CFakeShellEngine> s_next;
    static inline std::weak_ptr<CFakeShellEngine> s_last;

    bool Boot(bool reset) override {
        ++m_boots;
        if (m_onBoot) m_onBoot();
        // m_onBoot runs after the boot is counted, and m_bootFails is returned as it stands.
        return m_bootFails;
    }
    void Update(uint32_t now) override {
        ++m_updates;
        m_lastUpdateTime = now;
    }
    int32_t GetStatus() const override { return m_status; }
    void CountFrame(uint32_t now) override {
        ++m_frameCount;
        m_frameTime = now;
    }
    uint32_t GetFrameTime() const override { return m_frameTime; }

    bool OnWindowButton(int32_t button) override {
        m_buttons.push_back(button);
        // Every button is recorded, whether or not m_takesButtons reports it as taken.
        return m_takesButtons;
    }
    void OnMaximize(bool fromMaximize) override {
        m_maximizes.push_back(fromMaximize);
        // The callback runs after the call is recorded, so a test can act while the window is
        // still handling the maximize.
        if (m_onMaximize) m_onMaximize();
    }
    void OnDisplayChanged() override { ++m_displayChanges; }
    void Wheel(bool up) override { m_wheel.push_back(up); }

    void SetVariable(const std::string& name, int32_t value) override {
        // Recorded as one "name=value" string; for example, a call with "x" and 5 records "x=5".
        m_variables.push_back(name + "=" + std::to_string(value));
    }
    bool IsAutoSave() const override { return m_autoSave; }
    void Save(const std::string& name, int32_t flag, bool force) override { m_saves.push_back({name, flag, force}); }

    void UpdateStage() override { ++m_stageUpdates; }
    void RenderStage() override { ++m_renders; }
    void RedrawStage() override { ++m_redraws; }
    int32_t GetPowerSaving() const override { return m_powerSaving; }
    // This writes the same field GetPowerSaving reads, so a value set by the window is what it
    // reads back.
    void SetPowerSaving(int32_t value) override { m_powerSaving = value; }
    bool IsSoftwareRenderer() const override { return m_softwareRenderer; }
    bool HasMovie() const override { return m_hasMovie; }

    void RefillSound() override { ++m_soundRefills; }
    void PollDebugServer() override { ++m_serverPolls; }
    CWindow* GetDialogWindow() override { return m_dialog; }

    uint32_t GetCursorAutoHideDelay() const override { return m_autoHideDelay; }
    bool IsCursorHidden() const override { return m_cursorHidden; }
    uint32_t GetLastMouseMoveTime() const override { return m_lastMouseMove; }
    // The time set here is the one GetLastMouseMoveTime returns.
    void SetLastMouseMoveTime(uint32_t time) override { m_lastMouseMove = time; }

    // What the engine answers.
    bool m_bootFails = false;
    int32_t m_status = 0;
    bool m_takesButtons = false;
    bool m_autoSave = false;
    // Atomic like the counters below, since this field is both written and read through the
    // engine.
    std::atomic<int32_t> m_powerSaving{0};
    bool m_softwareRenderer = false;
    bool m_hasMovie = false;
    CWindow* m_dialog = nullptr;
    uint32_t m_autoHideDelay = 0;
    bool m_cursorHidden = false;
    std::function<void()> m_onMaximize;
    std::function<void()> m_onBoot;

    // What the engine was asked.
    int m_boots = 0;
    std::atomic<int> m_updates{0};
    uint32_t m_lastUpdateTime = 0;
    std::atomic<int> m_frameCount{0};
    std::atomic<uint32_t> m_frameTime{0};
    std::vector<int32_t> m_buttons;
    std::vector<bool> m_maximizes;
    int m_displayChanges = 0;
    std::vector<bool> m_wheel;
    std::vector<std::string> m_variables;
    std::vector<SaveCall> m_saves;
    std::atomic<int> m_stageUpdates{0};
    std::atomic<int> m_renders{0};
    int m_redraws = 0;
    std::atomic<int> m_soundRefills{0};
    std::atomic<int> m_serverPolls{0};
    uint32_t m_lastMouseMove = 0;
};

}  // namespace velmora
