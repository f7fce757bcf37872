// The engine's log: level gate, call-depth indent, the Lua log filter and
// the output of the debug mode.
#include <cstdarg>
#include <cstdio>
#include <iterator>

#include "lua/lua.h"
#include "platform/charset.h"
#include "resources/string_helpers.h"
#include "engine/velmora.h"
#include "script/log_line.h"

namespace velmora {

void CVelmora::FormatMessage(std::string& line, const char* format, va_list arguments) {
    // Our messages are UTF-8; in a Shift_JIS game the whole line is Shift_JIS
    // until WriteLog turns it into UTF-8.
    std::string converted;
    for (const char* c = format; *c; ++c)
        if (static_cast<unsigned char>(*c) >= 0x80) {
            converted = Utf8ToScript(format);
            format = converted.c_str();
            break;
        }
    const int written = std::vsnprintf(m_logBuffer.data(), m_logBuffer.size(), format, arguments);
    if (written > 0) line += m_logBuffer.data();  // cut to the buffer, as vsnprintf leaves it
}

void CVelmora::Log(int32_t level, const char* format, ...) {
    if (m_debugMode == 0 || level > m_debugLevel) return;
    std::string line = LogIndent(m_callStack.size());
    va_list arguments;
    va_start(arguments, format);
    FormatMessage(line, format, arguments);
    va_end(arguments);
    WriteLine(std::move(line));
}

std::string CVelmora::ErrorPosition(const CScriptBlock& tag) const {
    const int32_t line = tag.GetLine();
    // A kept copy (an event block) names the file it stood in; a tag running now stands in the caret's.
    if (line > 0)
        return (tag.GetSourceFile().empty() ? m_caret.m_file : tag.GetSourceFile()) + "(" + std::to_string(line) + "): ";
    if (line < 0 && !tag.GetSourceFile().empty())
        return tag.GetSourceFile() + "(" + std::to_string(Negate(line)) + "): ";
    if (line < 0) return CallerPosition();  // run from Lua code that names no file
    return tag.GetOrigin();  // an event's handler: the tag that set the event; the parser's jumps: nothing
}

std::string CVelmora::CallerPosition() const {
    // The block that ran last: the tag or the wait from which Lua was called.
    const auto script = m_scripts.find(m_caret.m_file);
    if (script == m_scripts.end() || m_caret.m_index < 1) return {};
    const auto index = static_cast<size_t>(m_caret.m_index - 1);
    if (index >= script->second.size() || script->second.GetLine(index) <= 0) return {};
    return m_caret.m_file + "(" + std::to_string(script->second.GetLine(index)) + "): ";
}

void CVelmora::ReportScriptError(int32_t level, const CScriptBlock& tag, const char* format, ...) {
    if (m_debugMode == 0 || level > m_debugLevel) return;
    std::string line = LogIndent(m_callStack.size());
    CScriptBlock shown = tag;
    // The engine's own keys (the verbatim mark, the jump target of "if") start
    // with a control byte and are no attributes of the script.
    auto& attributes = shown.GetAttributes();
    for (auto key = attributes.begin(); key != attributes.end();)
        key = IsInternalName(key->first) ? attributes.erase(key) : std::next(key);
    line += ErrorPosition(tag) + shown.ToString() + " ";
    va_list arguments;
    va_start(arguments, format);
    FormatMessage(line, format, arguments);
    va_end(arguments);
    // A mistake names the macro calls that led to it; a note (level 3) needs no such trail.
    WriteLine(level <= 2 ? line + MacroCallChain(tag) : line);
}

std::string CVelmora::MacroCallChain(const CScriptBlock& tag) const {
    // Only the block the script stands at is inside the macros on the stack;
    // an event's kept copy (even from the same file) or a tag from Lua is not.
    if (tag.GetLine() <= 0 || ErrorPosition(tag) != CallerPosition()) return {};
    constexpr size_t kMostPlaces = 8;  // a runaway recursion must not make a line of every level
    std::string chain;
    size_t places = 0;
    for (auto entry = m_callStack.rbegin(); entry != m_callStack.rend() && !entry->m_macroCall.empty();) {
        if (places++ == kMostPlaces) {
            chain += ", …";
            break;
        }
        // A macro that calls itself is one place, told with its count.
        auto next = entry;
        size_t calls = 0;
        for (; next != m_callStack.rend() && next->m_macroCall == entry->m_macroCall; ++next) ++calls;
        chain += (chain.empty() ? " (in the macro called at " : ", called at ") + entry->m_macroCall;
        if (calls > 1) chain += " (" + std::to_string(calls) + " times)";
        entry = next;
    }
    return chain.empty() ? chain : chain + ")";
}

void CVelmora::WriteLine(std::string line) {
    BoundLogLine(line, m_charset);  // before the filter: Lua gets what the log would get
    int32_t drop = 0;
    // A failing filter is dropped first, so this report is not filtered again.
    if (m_lua->CallLogFilter(line, drop)) Log(1, "[Lua] LogFilter: %s", m_lua->m_response.c_str());
    if (drop != 0) return;
    WriteLog(line + "\n");
}

void CVelmora::WriteLog(const std::string& line) {
    std::string text = line;
    BoundLogLine(text, m_charset);  // Lua's lines come here directly
    if (m_debugMode == 1) {
        // Standard output carries the log alone, as UTF-8, a line at a time.
        const std::string utf8 = ScriptToUtf8(text);
        std::fwrite(utf8.data(), 1, utf8.size(), stdout);
        std::fflush(stdout);
    } else if (m_debugMode == 2) {
        m_debuggerText += text;
        if (m_debuggerText.size() > kDebuggerTextLimit) {
            // Whole lines go, so no character is cut in two.
            const size_t cut = m_debuggerText.find('\n', m_debuggerText.size() - kDebuggerTextLimit);
            m_debuggerText.erase(0, cut == std::string::npos ? std::string::npos : cut + 1);
        }
    }
}

}  // namespace velmora
