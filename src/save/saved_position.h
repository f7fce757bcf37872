// Finding a saved script position again after its script was edited: the
// block a position stood on is compared by line, name and attributes.
#pragma once
#include <cstdint>

#include "resources/script_block.h"
#include "script/script_blocks.h"

namespace velmora {

// Same line, same name, as many attributes and each equal; the source file is not compared.
bool ScriptBlocksEqual(const CScriptBlock& a, const CScriptBlock& b);

enum class PositionRepair {
    kKept,    // the block at the index is still the saved one
    kMoved,   // found elsewhere: the index now points at it
    kFailed,  // the index is outside the script or the block is gone: the index is kept
};

// Where saved now stands in blocks: the index itself when it still holds an
// equal block, else the first equal block from the top.
[[nodiscard]] PositionRepair RepairIndex(const CScriptBlocks& blocks, const CScriptBlock& saved, int32_t& index);

}  // namespace velmora
