// Finding a saved script position again in an edited script.
#include "save/saved_position.h"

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

PositionRepair RepairIndex(const CScriptBlocks& blocks, const CScriptBlock& held, int32_t& index) {
    const std::optional<size_t> after = HeldCount(held, kHeldAfter, 1);
    const std::optional<size_t> occurrence = HeldCount(held, kHeldOccurrence, 1);
    // A negative index or count only comes from a damaged save.
    if (index < 0 || !after || !occurrence) return PositionRepair::kFailed;
    // Only blocks of the reader's between the held tag at tag and the position.
    const auto followedAsHeld = [&blocks, after](size_t tag) {
        if (*after > blocks.size() - tag) return false;
        for (size_t k = tag + 1; k < tag + *after; ++k)
            if (blocks.GetLine(k) != 0) return false;
        return true;
    };
    const size_t position = static_cast<size_t>(index);
    if (position >= *after && position - *after < blocks.size()) {
        const size_t tag = position - *after;
        if (EqualAt(blocks, tag, held) && Occurrence(blocks, tag) == *occurrence && followedAsHeld(tag))
            return PositionRepair::kKept;
    }
    // Equal tags stand on one line: the held one is the one as many equal tags follow as before.
    size_t seen = 0;
    for (size_t k = 0; k < blocks.size(); ++k) {
        if (!EqualAt(blocks, k, held) || seen++ < *occurrence) continue;
        if (!followedAsHeld(k)) return PositionRepair::kFailed;
        index = static_cast<int32_t>(k + *after);
        return PositionRepair::kMoved;
    }
    return PositionRepair::kFailed;
}

}  // namespace velmora
