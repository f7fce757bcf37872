// The self-repair of a load: positions saved in a script that has been edited
// since are moved to where their block went; what cannot be found is logged
// and the load goes on.
#include "save/save_data.h"
#include "save/saved_position.h"
#include "engine/velmora.h"

namespace velmora {
namespace {

constexpr char kRepairFailed[] = "ロードデータの自己修復に失敗しました file:%s index:%d";
constexpr char kRepaired[] = "ロードデータを自己修復しました file:%s index:%d->%lu";

}  // namespace

void CSaveData::RepairPositions() {
    CVelmora& engine = *m_engine;
    const CVelmora::SavedState state = engine.GetSavedState();
    for (CCaret& caret : state.callStack) (void)engine.LoadScript(caret.m_file);
    (void)engine.LoadScript(state.caret.m_file);

    const auto repair = [&engine](CCaret& caret) {
        if (caret.m_heldBlock.GetLine() <= 0) return;  // no block held, or one the engine made
        const auto script = engine.GetScripts().find(caret.m_file);
        if (script == engine.GetScripts().end()) {
            engine.Log(1, kRepairFailed, caret.m_file.c_str(), caret.m_index);
            return;
        }
        const int32_t old = caret.m_index;
        switch (RepairIndex(script->second, caret.m_heldBlock, caret.m_index)) {
        case PositionRepair::kKept: break;
        case PositionRepair::kMoved:
            engine.Log(1, kRepaired, caret.m_file.c_str(), old, static_cast<unsigned long>(caret.m_index));
            break;
        case PositionRepair::kFailed: engine.Log(1, kRepairFailed, caret.m_file.c_str(), caret.m_index); break;
        }
    };
    for (CCaret& caret : state.callStack) repair(caret);
    repair(state.caret);
}

}  // namespace velmora
