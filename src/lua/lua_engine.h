// The engine object as the Lua bridge reaches it. The engine library links
// the Lua library, not the other way round, so the bridge calls back through
// this interface.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace velmora {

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

class ILuaEngine {
public:
    virtual ~ILuaEngine() = default;
    virtual int32_t GetDebugMode() const = 0;
    virtual int32_t GetDebugLevel() const = 0;
    virtual size_t GetCallDepth() const = 0;  // entries of the call stack: the log indent
    virtual int32_t GetCharset() const = 0;   // the engine's charset kind; 0 = Shift_JIS
    virtual void WriteLog(const std::string& text) = 0;  // a finished line, newline included
    virtual void SetHookName(LuaHook hook, const std::string& name) = 0;
};

}  // namespace velmora
