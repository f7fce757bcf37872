// Where the code of a script can go: the flow through its blocks as the
// engine runs them, for checks that name a label left without its [return].
#pragma once
#include <cstddef>

#include "script/script_blocks.h"

namespace velmora {

// Whether the code from the block at start can reach the block at end, or
// one after it, before a return, jump, exit or stop ends it there (the end
// of the file returns too). "if", "elseif" and "loop" go both ways, the
// parser's jumps to their targets; other tags, calls included, go on.
bool RunsOnInto(const CScriptBlocks& blocks, size_t start, size_t end);

}  // namespace velmora
