// Lowering of if/elseif/else/loop into the flat block vector: conditional
// blocks and "\vgoto" jumps get the index at which execution continues in
// "\vindex". Also cuts the code of "lua" blocks out of the script text.
#include "script/velmora_parser.h"

#include <cstring>
#include <string_view>

#include "resources/string_helpers.h"

namespace velmora {

namespace {
constexpr int32_t kElseSeen = -1;  // if-stack entry once the chain has its "else"
constexpr char kLuaEnd[] = "[/lua]";
}  // namespace

void CVelmoraParser::AddJump() { m_blocks.Append(kJumpTag, 0, Attributes(), true); }

void CVelmoraParser::SetTarget(int32_t block, int32_t target) { m_blocks.SetTarget(static_cast<size_t>(block), target); }

void CVelmoraParser::EndChain(int32_t end) {
    if (m_ifStack.back() != kElseSeen) SetTarget(m_ifStack.back(), end);
    for (const int32_t jump : m_ifChains.back()) SetTarget(jump, end);
    m_ifStack.pop_back();
    m_ifChains.pop_back();
}

bool CVelmoraParser::LowerStructure(const std::string& tagName, Attributes& attributes) {
    const std::string_view name = tagName;  // compares by length first: most tags are none of these
    if (name == "if") {
        m_ifStack.push_back(Count());
        m_ifChains.emplace_back();
        AddBlock(tagName, attributes, true);
    } else if (name == "elseif" || name == "else") {
        const bool isElse = name == "else";
        if (m_ifStack.empty()) {
            Warn(ScriptText(isElse ? "else に対応する if が見つかりません。" : "elseif に対応する if が見つかりません。"));
        } else if (m_ifStack.back() == kElseSeen) {
            Warn(ScriptText(isElse ? "else の次に else がきています。" : "else の次に elseif がきています。"));
        } else {
            // The part before ends with a jump to the end of the chain; the
            // block waiting for a target continues after that jump.
            const int32_t jump = Count();
            m_ifChains.back().push_back(jump);
            AddJump();
            SetTarget(m_ifStack.back(), jump + 1);
            m_ifStack.back() = isElse ? kElseSeen : jump + 1;
            if (!isElse) AddBlock(tagName, attributes, true);
        }
    } else if (name == "/if") {
        if (m_ifStack.empty()) {
            Warn(ScriptText("/if に対応する if が見つかりません。"));
        } else {
            EndChain(Count());
        }
    } else if (name == "loop") {
        m_loopStack.push_back(Count());
        AddBlock(tagName, attributes, true);
    } else if (name == "/loop") {
        if (m_loopStack.empty()) {
            Warn(ScriptText("/loop に対応する loop が見つかりません。"));
        } else {
            const int32_t jump = Count();
            AddJump();
            SetTarget(jump, m_loopStack.back());
            SetTarget(m_loopStack.back(), jump + 1);
            m_loopStack.pop_back();
        }
    } else if (name == "lua") {
        ReadLuaScript(attributes);
        AddBlock(tagName, attributes);
    } else {
        return false;
    }
    return true;
}

void CVelmoraParser::ReadLuaScript(Attributes& attributes) {
    const char* start = GetCurrent();
    while (*GetCurrent() != '\0') {
        if (std::strncmp(GetCurrent(), kLuaEnd, sizeof kLuaEnd - 1) == 0) {
            attributes["script"].assign(start, GetCurrent());
            for (size_t i = 0; i < sizeof kLuaEnd - 1; ++i) Advance();
            return;
        }
        const size_t length = MultibyteLength(GetCurrent(), GetCharset());  // "[/lua]" only at character starts
        for (size_t i = 0; i < length; ++i) Advance();
    }
    // No "[/lua]": the rest of the text is consumed and the block has no code.
}

void CVelmoraParser::CloseOpenStructures() {
    // Left open, their blocks would have no target, which reads as block 0
    // and can loop a frame forever; the end of the file is the safe target.
    const int32_t end = Count();
    while (!m_ifStack.empty()) EndChain(end);
    for (const int32_t loop : m_loopStack) SetTarget(loop, end);
    m_loopStack.clear();
}

}  // namespace velmora
