// Finding a saved script position again in an edited script.
#include "save/saved_position.h"

namespace velmora {

bool ScriptBlocksEqual(const CScriptBlock& a, const CScriptBlock& b) {
    // Two maps of one ordering with as many entries: equal exactly when each key of a holds its value in b.
    return a.GetLine() == b.GetLine() && a.GetName() == b.GetName() && a.GetAttributes() == b.GetAttributes();
}

PositionRepair RepairIndex(const CScriptBlocks& blocks, const CScriptBlock& saved, int32_t& index) {
    // A negative index only comes from a damaged save: it is outside the script as well.
    if (index < 0 || static_cast<size_t>(index) >= blocks.size()) return PositionRepair::kFailed;
    if (ScriptBlocksEqual(blocks.Get(static_cast<size_t>(index)), saved)) return PositionRepair::kKept;
    for (size_t k = 0; k < blocks.size(); ++k) {
        // The line and the name are cheap to read; most blocks differ there.
        if (blocks.GetLine(k) != saved.GetLine() || blocks.GetName(k) != saved.GetName()) continue;
        if (!ScriptBlocksEqual(blocks.Get(k), saved)) continue;
        index = static_cast<int32_t>(k);
        return PositionRepair::kMoved;
    }
    return PositionRepair::kFailed;
}

}  // namespace velmora
