// Lua's memory, bounded: every block of the state comes from one allocator
// that refuses to hold more than a limit in all, which Lua reports as its
// "not enough memory" error. So a string or table built from data (a count
// or a pattern from a save, a download or a request) cannot take gigabytes.
#pragma once
#include <cstddef>
#include <functional>
#include <string>

struct lua_State;

namespace velmora {

class CLuaMemory {
public:
    // Far above what games keep in Lua (a few MiB of tables and strings):
    // garbage waiting for the collector counts too.
    static constexpr size_t kLimit = size_t{128} << 20;

    explicit CLuaMemory(size_t limit = kLimit) : m_limit(limit) {}
    // A new state on this memory, or null. The memory must outlive the state.
    // Its panic function (called for an error outside any protected call,
    // after which Lua ends the process) writes the error to standard error
    // and hands it to the panic handler, which should not return.
    lua_State* NewState();
    void SetPanicHandler(std::function<void(const std::string&)> handler) { m_panicHandler = std::move(handler); }
    // What the state may take beyond the limit once it closes: the
    // finalizers of the engine's objects need a little memory, and a state
    // closed at its bound would leave theirs unrun (and their memory lost).
    static constexpr size_t kClosingReserve = size_t{1} << 20;
    void OpenClosingReserve() { m_limit += kClosingReserve; }
    size_t GetUsed() const { return m_used; }
    size_t GetLeft() const { return m_limit - m_used; }
    // Lua's allocation function over the memory given as its user data.
    static void* Allocate(void* memory, void* block, size_t oldSize, size_t newSize);
    // After the string library is open: "string.rep" of a result that cannot
    // fit fails at once with the memory error. It builds its result piece by
    // piece, copying it over and over, and would otherwise take seconds to
    // reach the bound.
    static void GuardStringRep(lua_State* state);

private:
    static int Panic(lua_State* state);

    size_t m_limit;
    size_t m_used = 0;
    std::function<void(const std::string&)> m_panicHandler;
};

}  // namespace velmora
