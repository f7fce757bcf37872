// Lowering of if/elseif/else/loop into the flat block vector: conditional
// blocks and "\vgoto" jumps get the index at which execution continues in
// "\vindex". Also cuts the code of "lua" blocks out of the script text.
#include "script/velmora_parser.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "resources/string_helpers.h"

namespace velmora {

namespace {
constexpr int32_t kElseSeen = -1;  // if-stack entry once the chain has its "else"
constexpr char kLuaEnd[] = "[/lua]";
constexpr char kIfLeftOpen[] =
    "this [if] is never closed, so the rest of the file belongs to it (and is skipped while its condition is 0): "
    "is its [/if] missing?";
constexpr char kLoopLeftOpen[] =
    "this [loop] is never closed, so the rest of the file belongs to it and never loops back: is its [/loop] "
    "missing?";
constexpr char kLuaLeftOpen[] =
    "this [lua] block is never closed, so the rest of the file is taken for its code, and none of it runs: is its "
    "[/lua] missing?";
}  // namespace

void CVelmoraParser::AddJump() { m_blocks.Append(kJumpTag, 0, Attributes(), true); }

void CVelmoraParser::SetTarget(int32_t block, int32_t target) { m_blocks.SetTarget(static_cast<size_t>(block), target); }

void CVelmoraParser::EndChain(int32_t end) {
    const OpenChain& chain = m_ifStack.back();
    if (chain.waiting != kElseSeen) SetTarget(chain.waiting, end);
    for (const int32_t jump : chain.jumps) SetTarget(jump, end);
    m_ifStack.pop_back();
}

bool CVelmoraParser::LowerStructure(const std::string& tagName, Attributes& attributes) {
    const std::string_view name = tagName;  // compares by length first: most tags are none of these
    if (name == "if") {
        m_ifStack.push_back({Count(), {}, GetLine()});
        AddBlock(tagName, attributes, true);
    } else if (name == "elseif" || name == "else") {
        const bool isElse = name == "else";
        if (m_ifStack.empty()) {
            Warn(ScriptText(isElse ? "else に対応する if が見つかりません。" : "elseif に対応する if が見つかりません。"));
        } else if (m_ifStack.back().waiting == kElseSeen) {
            Warn(ScriptText(isElse ? "else の次に else がきています。" : "else の次に elseif がきています。"));
        } else {
            // The part before ends with a jump to the end of the chain; the
            // block waiting for a target continues after that jump.
            OpenChain& chain = m_ifStack.back();
            const int32_t jump = Count();
            chain.jumps.push_back(jump);
            AddJump();
            SetTarget(chain.waiting, jump + 1);
            chain.waiting = isElse ? kElseSeen : jump + 1;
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
        const int32_t opened = GetLine();
        if (ReadLuaScript(attributes)) WarnAt(opened, kLuaLeftOpen);
        AddBlock(tagName, attributes);
    } else {
        return false;
    }
    return true;
}

bool CVelmoraParser::ReadLuaScript(Attributes& attributes) {
    const char* start = GetCurrent();
    while (*GetCurrent() != '\0') {
        if (std::strncmp(GetCurrent(), kLuaEnd, sizeof kLuaEnd - 1) == 0) {
            attributes["script"].assign(start, GetCurrent());
            for (size_t i = 0; i < sizeof kLuaEnd - 1; ++i) Advance();
            return false;
        }
        const size_t length = MultibyteLength(GetCurrent(), GetCharset());  // "[/lua]" only at character starts
        for (size_t i = 0; i < length; ++i) Advance();
    }
    return true;  // no "[/lua]": the rest of the text is consumed and the block has no code
}

void CVelmoraParser::CloseOpenStructures() {
    // Left open, their blocks would have no target, which reads as block 0
    // and can loop a frame forever; the end of the file is the safe target.
    // Mostly a closing tag was forgotten: each is named where it opened.
    std::vector<std::pair<int32_t, bool>> open;  // line, whether a loop
    const int32_t end = Count();
    for (const OpenChain& chain : m_ifStack) open.emplace_back(chain.line, false);
    while (!m_ifStack.empty()) EndChain(end);
    for (const int32_t loop : m_loopStack) {
        open.emplace_back(m_blocks.GetLine(static_cast<size_t>(loop)), true);
        SetTarget(loop, end);
    }
    m_loopStack.clear();
    std::stable_sort(open.begin(), open.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [line, loop] : open) WarnAt(line, loop ? kLoopLeftOpen : kIfLeftOpen);
}

}  // namespace velmora
