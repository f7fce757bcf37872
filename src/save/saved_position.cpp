// Finding a saved script position again in an edited script.
#include "save/saved_position.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>

#include "resources/number_parsing.h"

namespace velmora {
namespace {

using Attributes = CScriptBlock::Attributes;

Attributes::const_iterator SkipInternal(Attributes::const_iterator at, Attributes::const_iterator end) {
    while (at != end && IsInternalName(at->first)) ++at;
    return at;
}

// A count the engine gave a held tag: 0 when absent, none for a value no
// save of ours holds (below least).
std::optional<size_t> HeldCount(const CScriptBlock& held, const char* key, int32_t least) {
    const std::string& text = held.GetAttribute(key);
    if (text.empty()) return 0;
    const int32_t count = Atoi32(text.c_str());
    if (count < least) return std::nullopt;
    return static_cast<size_t>(count);
}

bool EqualAt(const CScriptBlocks& blocks, size_t k, const CScriptBlock& tag) {
    // The line and the name are cheap to read; most blocks differ there.
    return blocks.GetLine(k) == tag.GetLine() && blocks.GetName(k) == tag.GetName() &&
           ScriptBlocksEqual(blocks.Get(k), tag);
}

// How many tags equal to the one at tag stand before it on its line, past
// the reader's jumps (line 0) among them.
size_t Occurrence(const CScriptBlocks& blocks, size_t tag) {
    const CScriptBlock block = blocks.Get(tag);
    size_t before = 0;
    for (size_t k = tag; k > 0 && (blocks.GetLine(k - 1) == 0 || blocks.GetLine(k - 1) == block.GetLine()); --k)
        before += EqualAt(blocks, k - 1, block) ? 1 : 0;
    return before;
}

// What the game maker wrote of a tag but its line, as one text: its name
// and its own attributes, each after its length. Two tags of one line have
// the same text exactly when ScriptBlocksEqual holds.
std::string OwnText(const CScriptBlock& tag) {
    std::string text;
    const auto add = [&text](const std::string& part) { text += std::to_string(part.size()) + ":" + part; };
    add(tag.GetName());
    for (const auto& [key, value] : tag.GetAttributes()) {
        if (IsInternalName(key)) continue;
        add(key);
        add(value);
    }
    return text;
}

}  // namespace

bool ScriptBlocksEqual(const CScriptBlock& a, const CScriptBlock& b) {
    if (a.GetLine() != b.GetLine() || a.GetName() != b.GetName()) return false;
    // Both maps in one key order: walk them side by side past the engine's keys.
    const Attributes& x = a.GetAttributes();
    const Attributes& y = b.GetAttributes();
    auto i = SkipInternal(x.begin(), x.end());
    auto j = SkipInternal(y.begin(), y.end());
    while (i != x.end() && j != y.end()) {
        if (*i != *j) return false;
        i = SkipInternal(std::next(i), x.end());
        j = SkipInternal(std::next(j), y.end());
    }
    return i == x.end() && j == y.end();
}

CScriptBlock HeldBlock(const CScriptBlocks& blocks, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) > blocks.size()) return {};
    const size_t position = static_cast<size_t>(index);
    size_t tag = position;
    while (tag > 0 && (tag == blocks.size() || blocks.GetLine(tag) == 0)) --tag;
    if (tag == blocks.size() || blocks.GetLine(tag) == 0) return {};  // an empty script, or no tag before
    CScriptBlock held = blocks.Get(tag);
    if (tag < position) held.SetAttribute(kHeldAfter, std::to_string(position - tag));
    if (const size_t before = Occurrence(blocks, tag)) held.SetAttribute(kHeldOccurrence, std::to_string(before));
    return held;
}

CScriptTagIndex::CScriptTagIndex(const CScriptBlocks& blocks) : m_blocks(blocks) {
    for (size_t k = 0; k < blocks.size(); ++k) {
        const int32_t line = blocks.GetLine(k);
        if (line != 0 && (m_runs.empty() || m_runs.back().line != line)) m_runs.push_back({k, line});
    }
    m_runsByLine.resize(m_runs.size());
    for (size_t r = 0; r < m_runs.size(); ++r) m_runsByLine[r] = r;
    const auto byLine = [this](size_t a, size_t b) { return m_runs[a].line < m_runs[b].line; };
    if (!std::is_sorted(m_runsByLine.begin(), m_runsByLine.end(), byLine))  // mostly they are: no sort then
        std::stable_sort(m_runsByLine.begin(), m_runsByLine.end(), byLine);
}

const std::vector<size_t>* CScriptTagIndex::EqualTags(const CScriptBlock& tag) {
    const int32_t line = tag.GetLine();
    const auto [groups, fresh] = m_lines.try_emplace(line);
    if (fresh) {
        const auto before = [this](size_t run, int32_t value) { return m_runs[run].line < value; };
        for (auto r = std::lower_bound(m_runsByLine.begin(), m_runsByLine.end(), line, before);
             r != m_runsByLine.end() && m_runs[*r].line == line; ++r) {
            const size_t end = *r + 1 < m_runs.size() ? m_runs[*r + 1].first : m_blocks.size();
            for (size_t k = m_runs[*r].first; k < end; ++k)
                if (m_blocks.GetLine(k) == line) groups->second[OwnText(m_blocks.Get(k))].push_back(k);
        }
    }
    const auto equal = groups->second.find(OwnText(tag));
    return equal == groups->second.end() ? nullptr : &equal->second;
}

size_t CScriptTagIndex::OccurrenceOnLine(const std::vector<size_t>& equal,
                                         std::vector<size_t>::const_iterator at) const {
    const auto run = std::prev(std::upper_bound(m_runs.begin(), m_runs.end(), *at,
                                                [](size_t place, const Run& r) { return place < r.first; }));
    return static_cast<size_t>(at - std::lower_bound(equal.begin(), at, run->first));
}

bool CScriptTagIndex::FollowedAsHeld(size_t tag, size_t after) const {
    if (after > m_blocks.size() - tag) return false;
    for (size_t k = tag + 1; k < tag + after; ++k)
        if (m_blocks.GetLine(k) != 0) return false;
    return true;
}

PositionRepair CScriptTagIndex::Repair(const CScriptBlock& held, int32_t& index) {
    const std::optional<size_t> after = HeldCount(held, kHeldAfter, 1);
    const std::optional<size_t> occurrence = HeldCount(held, kHeldOccurrence, 1);
    // A negative index or count only comes from a damaged save.
    if (index < 0 || !after || !occurrence) return PositionRepair::kFailed;
    const std::vector<size_t>* equal = EqualTags(held);
    if (equal == nullptr) return PositionRepair::kFailed;
    const size_t position = static_cast<size_t>(index);
    if (position >= *after && position - *after < m_blocks.size()) {
        const size_t tag = position - *after;
        const auto at = std::lower_bound(equal->begin(), equal->end(), tag);
        if (at != equal->end() && *at == tag && OccurrenceOnLine(*equal, at) == *occurrence &&
            FollowedAsHeld(tag, *after))
            return PositionRepair::kKept;
    }
    // Equal tags stand on one line: the held one is the one as many equal tags follow as before.
    if (*occurrence >= equal->size() || !FollowedAsHeld((*equal)[*occurrence], *after))
        return PositionRepair::kFailed;
    index = static_cast<int32_t>((*equal)[*occurrence] + *after);
    return PositionRepair::kMoved;
}

}  // namespace velmora
