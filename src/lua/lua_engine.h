// The engine object as the Lua bridge reaches it. The engine library links
// the Lua library, not the other way round, so the bridge calls back through
// this interface.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "resources/script_block.h"

namespace velmora {

class CImageLoaders;
class CStage;
class CSurfaceManager;
class CVelmoraInput;
class CVelmoraLayer;
class CVelmoraTouch;
class CVelmoraVariables;
class IGraphicsRenderer;

// The engine's Lua hook names, in the order the engine keeps them.
enum class LuaHook : int32_t {
    kOnEnterFrame,
    kOnClickWaitIn,
    kOnClickWaitOut,
    kOnSave,
    kOnLoad,
    kOnInputEvent,
    kOnDebugSkipOut,
    kCount
};

// One execution position as Lua reads it.
struct LuaPosition {
    std::string file;                       // the name the script was loaded under
    int32_t index = 0;                      // the next block to run
    std::deque<CScriptBlock> pendingTags;  // front first
};

// What the current execution position waits for.
struct LuaWaitReason {
    bool timed = false;
    uint32_t deadline = 0;  // ms of the engine's clock, all 32 bits
    bool textTween = false;
    bool textClearTween = false;
    bool sound = false;
    std::string soundEffect;  // the effect's id
    bool video = false;
    std::string videoLayer;
};

// The stage's pieces that the file, surface and E-mote members use.
struct LuaGraphics {
    std::shared_ptr<CSurfaceManager> surfaces;
    std::shared_ptr<IGraphicsRenderer> renderer;
    std::shared_ptr<CImageLoaders> imageLoaders;
    std::shared_ptr<CVelmoraLayer> root;  // the layer tree's root
    std::shared_ptr<CStage> stage;        // its image-scaling sharpness
};

class ILuaEngine {
public:
    virtual ~ILuaEngine() = default;
    virtual int32_t GetDebugMode() const = 0;
    virtual int32_t GetDebugLevel() const = 0;
    virtual size_t GetCallDepth() const = 0;  // entries of the call stack: the log indent
    virtual int32_t GetCharset() const = 0;   // the engine's charset kind; 0 = Shift_JIS
    virtual void WriteLog(const std::string& text) = 0;  // a finished line, newline included
    virtual void SetHookName(LuaHook hook, const std::string& name) = 0;
    // Lua raised an error outside any protected call (an engine fault): its
    // state is not used again, and the engine logs the error and ends the
    // game by its close path, the close's saves and then the exit. It must
    // not return, or Lua ends the process with nothing saved.
    [[noreturn]] virtual void EndAfterLuaPanic(const std::string& error) = 0;

    // Script control.
    virtual CVelmoraVariables& GetVariables() = 0;
    virtual void RunTagFromLua(const CScriptBlock& tag) = 0;    // at once, as the script would
    virtual void QueueTagFromLua(const CScriptBlock& tag) = 0;  // behind the current position's pending tags
    virtual int32_t GetStatus() const = 0;                     // the run state
    virtual void SetStatusFromLua(int32_t status) = 0;         // any value; no hooks, no test for loading
    virtual LuaWaitReason GetWaitReason() const = 0;
    virtual std::vector<LuaPosition> GetPositions() const = 0;  // the call stack oldest first, then the current one
    virtual void SetPositionFile(const std::string& file) = 0;   // neither loaded nor checked
    virtual void SetPositionIndex(int32_t index) = 0;
    // Loaded scripts, by the name they were loaded under; nothing is loaded
    // here. Each true when there is no such script or block (out unchanged).
    [[nodiscard]] virtual bool GetBlock(const std::string& file, size_t index, CScriptBlock& block) const = 0;
    // The index of the first block on a script line, or of a label.
    [[nodiscard]] virtual bool FindLine(const std::string& file, int32_t line, int32_t& index) const = 0;
    [[nodiscard]] virtual bool FindLabel(const std::string& file, const std::string& label,
                                         int32_t& index) const = 0;
    virtual void SetDebugSkipTarget(int32_t index) = 0;  // 0 ends none
    virtual uint32_t GetFrameCount() const = 0;
    virtual int32_t Random() = 0;  // 0 to 65535

    // Engine objects behind the resource and input members; empty or null
    // where the engine has none yet (the members then do nothing).
    virtual LuaGraphics GetLuaGraphics() { return {}; }
    virtual CVelmoraInput* GetLuaInput() { return nullptr; }
    virtual CVelmoraTouch* GetLuaTouch() { return nullptr; }
};

}  // namespace velmora
