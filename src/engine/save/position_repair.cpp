// The self-repair of a load: positions saved in a script that has been edited
// since are moved to where their block went; what cannot be found is logged
// and the load goes on.
#include "resources/read_names.h"
#include "save/save_data.h"
#include "save/saved_position.h"
#include "engine/velmora.h"
#include "script/script_read.h"

namespace velmora {
namespace {

constexpr char kRepairFailed[] =
    "ロードデータの自己修復に失敗しました file:%s index:%d (the tag it was saved by, [%s] of line %d, is no longer "
    "in %s with that line and those attributes: the position is kept at index %d as it was)";
constexpr char kRepaired[] = "ロードデータを自己修復しました file:%s index:%d->%lu";

}  // namespace

void CSaveData::RepairPositions(FreshScripts& fresh) {
    CVelmora& engine = *m_engine;
    const CVelmora::SavedState state = engine.GetSavedState();
    // The check has just read them: a long script is not read again. A read
    // is kept where LoadScript would read the file now, and as it would read
    // it; the position takes the name it was found under, as LoadScript gives.
    const auto load = [&engine, &fresh](std::string& file) {
        const auto& scripts = engine.GetScripts();
        if (!scripts.count(file) && !scripts.count(file + kScriptExtension)) {
            auto read = fresh.find(file);
            if (read == fresh.end()) read = fresh.find(file + kScriptExtension);
            if (read != fresh.end() && read->second->IsMacroFile() == engine.IsMacroFile(file)) {
                file = read->first;
                engine.KeepScript(file, *read->second);
                fresh.erase(read);
                return;
            }
        }
        (void)engine.LoadScript(file);
    };
    for (CCaret& caret : state.callStack) load(caret.m_file);
    load(state.caret.m_file);

    const auto repair = [&engine](CCaret& caret) {
        // No tag held: the position lay outside its script, or an older save
        // held the reader's own jump (line 0), which every jump equals.
        const CScriptBlock& held = caret.m_heldBlock;
        if (held.GetLine() <= 0) return;
        const auto script = engine.GetScripts().find(caret.m_file);
        const int32_t old = caret.m_index;
        const PositionRepair result = script == engine.GetScripts().end()
                                          ? PositionRepair::kFailed
                                          : RepairIndex(script->second, held, caret.m_index);
        const char* file = caret.m_file.c_str();
        if (result == PositionRepair::kMoved)
            engine.Log(1, kRepaired, file, old, static_cast<unsigned long>(caret.m_index));
        else if (result == PositionRepair::kFailed)
            engine.Log(1, kRepairFailed, file, old, held.GetName().c_str(), held.GetLine(), file, old);
    };
    for (CCaret& caret : state.callStack) repair(caret);
    repair(state.caret);
}

}  // namespace velmora
