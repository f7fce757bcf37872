// The flow through a script's blocks, followed without running them.
#include "script/block_flow.h"

#include <algorithm>
#include <string>
#include <vector>

#include "resources/number_parsing.h"

namespace velmora {

namespace {
// Tags after which the code goes on elsewhere, or waits for an event to move it.
bool EndsThePath(const std::string& name) {
    return name == "return" || name == "jump" || name == "exit" || name == "stop";
}
}  // namespace

bool RunsOnInto(const CScriptBlocks& blocks, size_t start, size_t end) {
    std::vector<bool> seen(blocks.size(), false);
    std::vector<size_t> next{start};
    while (!next.empty()) {
        const size_t index = next.back();
        next.pop_back();
        if (index >= blocks.size() || seen[index]) continue;
        if (index >= end) return true;
        seen[index] = true;
        const std::string& name = blocks.GetName(index);
        if (EndsThePath(name)) continue;
        const bool jumps = name == kJumpTag;
        if (jumps || name == "if" || name == "elseif" || name == "loop") {
            const std::string target = blocks.Get(index).GetAttribute(kJumpIndex);
            if (!target.empty()) next.push_back(static_cast<size_t>(std::max(0, Atoi32(target.c_str()))));
        }
        if (!jumps) next.push_back(index + 1);
    }
    return false;
}

}  // namespace velmora
