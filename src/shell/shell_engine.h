// What the main window asks of the engine object. The engine library links
// this one (input, key configuration), so the main window cannot name the
// engine's class: it makes the engine through the factory that the process
// entry registers and talks to it only through this interface.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace velmora {

class CGameWindow;
class CWindow;

class IShellEngine {
public:
    static constexpr int32_t kStatusQuit = 14;  // run state: the game is over

    virtual ~IShellEngine() = default;

    // Boot and the frame.
    [[nodiscard]] virtual bool Boot(bool reset) = 0;  // true on failure
    virtual void Update(uint32_t now) = 0;           // one whole engine frame
    virtual int32_t GetStatus() const = 0;           // the run state of the execution position
    // The modal-loop thread's share of a frame: the frame counter goes up by
    // one and the frame time becomes now.
    virtual void CountFrame(uint32_t now) = 0;
    virtual uint32_t GetFrameTime() const = 0;

    // Window events. OnWindowButton: 0 close, 1 maximise, 2 minimise; true
    // when a game script takes the button. OnMaximize toggles full screen
    // (with fromMaximize only unless "s.enablemaximizedwindow" is set).
    [[nodiscard]] virtual bool OnWindowButton(int32_t button) = 0;
    virtual void OnMaximize(bool fromMaximize) = 0;
    virtual void OnDisplayChanged() = 0;
    virtual void Wheel(bool up) = 0;  // one wheel step of the input object

    // Closing: a variable of the engine's store, the autosave flag and the
    // save manager's Save (name empty: only the global and system files).
    virtual void SetVariable(const std::string& name, int32_t value) = 0;
    virtual bool IsAutoSave() const = 0;
    virtual void Save(const std::string& name, int32_t flag, bool force) = 0;

    // The stage.
    virtual void UpdateStage() = 0;
    virtual void RenderStage() = 0;
    virtual void RedrawStage() = 0;  // the window lost its picture: the next render pass draws
    virtual int32_t GetPowerSaving() const = 0;
    virtual void SetPowerSaving(int32_t value) = 0;
    virtual bool IsSoftwareRenderer() const = 0;  // the GDI-style renderer draws the stage
    virtual bool HasMovie() const = 0;            // the full-window movie player has a movie open

    // What the modal-loop thread keeps going besides the stage.
    virtual void RefillSound() = 0;       // every channel of the music, then the sound-effect manager
    virtual void PollDebugServer() = 0;   // one pass of the debug web server, when one exists
    virtual CWindow* GetDialogWindow() = 0;  // the "dialog" tag's window; null when none

    // The "mouse" tag's cursor auto-hide: delay in ms (0 off), the script's
    // hidden flag, and the time of the last mouse move (0 = none since hiding).
    virtual uint32_t GetCursorAutoHideDelay() const = 0;
    virtual bool IsCursorHidden() const = 0;
    virtual uint32_t GetLastMouseMoveTime() const = 0;
    virtual void SetLastMouseMoveTime(uint32_t time) = 0;
};

// Makes the engine on the game window (built, not booted).
using ShellEngineFactory = std::shared_ptr<IShellEngine> (*)(CGameWindow* window);

// The process entry registers the engine's factory before it makes the main
// window; with none registered the main window runs without an engine.
void SetShellEngineFactory(ShellEngineFactory factory);
ShellEngineFactory GetShellEngineFactory();

}  // namespace velmora
