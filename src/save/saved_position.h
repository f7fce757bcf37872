// Finding a saved script position again after its script was edited: the
// tag a position stood on is compared by what the game maker wrote (its
// line, its name and its own attributes).
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "resources/script_block.h"
#include "script/script_blocks.h"

namespace velmora {

// Same line, same name and the same attributes of the game maker's; the
// engine's own attributes (keys beginning with 0x0B, such as the "\vindex"
// the script reader gives an [if], which follows any tag added before it)
// and the source file are not compared.
bool ScriptBlocksEqual(const CScriptBlock& a, const CScriptBlock& b);

// The engine's attributes of a held tag: how many blocks after it the
// position stands, past blocks the script reader made (line 0); and how many
// equal tags stand before it on its line ([rt]Hello[rt], say).
inline constexpr char kHeldAfter[] = "\vafter";
inline constexpr char kHeldOccurrence[] = "\voccurrence";

// What a position at index is found again by: the block there, when the game
// maker wrote it; for a position on a block the reader made (the jump an
// [else] or [/loop] becomes) or at the end of the script, the nearest tag
// before it, with kHeldAfter. An empty block (line 0) when there is none.
CScriptBlock HeldBlock(const CScriptBlocks& blocks, int32_t index);

enum class PositionRepair {
    kKept,    // the held tag is still where the index says
    kMoved,   // found elsewhere: the index now points at its place
    kFailed,  // the held tag is gone: the index is kept
};

// The tags of one script by what the game maker wrote of them, so that each
// saved position of a deep call stack is found again at the cost of a
// lookup, not of a walk through the script. Made in one cheap pass over the
// blocks' lines; a line's tags are read whole when a position held on that
// line is first looked for. The blocks must outlive it, unchanged.
class CScriptTagIndex {
public:
    explicit CScriptTagIndex(const CScriptBlocks& blocks);

    // Where a position holding held now stands: the index itself when the
    // held tag is still there, else the place of the equal tag from the top
    // with as many equal tags before it (for a tag held with kHeldAfter, as
    // many blocks after it, all the reader's).
    [[nodiscard]] PositionRepair Repair(const CScriptBlock& held, int32_t& index);

private:
    // A stretch of blocks whose tags (line other than 0) share one line.
    struct Run {
        size_t first;  // its first tag
        int32_t line;
    };
    // The places of the tags equal to tag, in script order; null when none.
    const std::vector<size_t>* EqualTags(const CScriptBlock& tag);
    // How many of equal stand before *at in its stretch of the line.
    size_t OccurrenceOnLine(const std::vector<size_t>& equal, std::vector<size_t>::const_iterator at) const;
    // Whether only the reader's blocks stand between the tag and after blocks past it.
    bool FollowedAsHeld(size_t tag, size_t after) const;

    const CScriptBlocks& m_blocks;
    std::vector<Run> m_runs;           // in script order
    std::vector<size_t> m_runsByLine;  // places in m_runs, by line, then in script order
    // The lines looked for so far: their tags by name and own attributes.
    std::unordered_map<int32_t, std::unordered_map<std::string, std::vector<size_t>>> m_lines;
};

}  // namespace velmora
