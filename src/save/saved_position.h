// Finding a saved script position again after its script was edited: the
// tag a position stood on is compared by what the game maker wrote (its
// line, its name and its own attributes).
#pragma once
#include <cstdint>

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

// Where a position holding held now stands in blocks: the index itself when
// the held tag is still there, else the place of the equal tag from the top
// with as many equal tags before it (for a tag held with kHeldAfter, as many
// blocks after it, all the reader's).
[[nodiscard]] PositionRepair RepairIndex(const CScriptBlocks& blocks, const CScriptBlock& held, int32_t& index);

}  // namespace velmora
