// The self-repair of a load: positions saved in a script that has been edited
// since are moved to where their block went; what cannot be found is logged
// (a line for each of the first few, then a count) and the load goes on.
#include <map>
#include <string>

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
// A call stack thousands of calls deep would log as many lines, each a cost.
constexpr size_t kRepairLinesLogged = 20;
constexpr char kRepairsCounted[] =
    "%lu saved positions did not stand where they were saved: %lu moved with their tags, %lu were not found and kept "
    "their index; the first %lu are listed above";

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

    // Each script is indexed once for all its positions: a call stack of the
    // deepest allowed depth is found again at the cost of a lookup each.
    std::map<std::string, CScriptTagIndex> indexes;
    size_t moved = 0, failed = 0;
    const auto repair = [&](CCaret& caret) {
        // No tag held: the position lay outside its script, or an older save
        // held the reader's own jump (line 0), which every jump equals.
        const CScriptBlock& held = caret.m_heldBlock;
        if (held.GetLine() <= 0) return;
        const auto script = engine.GetScripts().find(caret.m_file);
        const int32_t old = caret.m_index;
        PositionRepair result = PositionRepair::kFailed;
        if (script != engine.GetScripts().end())
            result = indexes.try_emplace(caret.m_file, script->second).first->second.Repair(held, caret.m_index);
        if (result == PositionRepair::kKept) return;
        // A line for each of the first few; the rest are counted.
        const bool logged = moved + failed < kRepairLinesLogged;
        ++(result == PositionRepair::kMoved ? moved : failed);
        if (!logged) return;
        const char* file = caret.m_file.c_str();
        if (result == PositionRepair::kMoved)
            engine.Log(1, kRepaired, file, old, static_cast<unsigned long>(caret.m_index));
        else
            engine.Log(1, kRepairFailed, file, old, held.GetName().c_str(), held.GetLine(), file, old);
    };
    for (CCaret& caret : state.callStack) repair(caret);
    repair(state.caret);
    if (moved + failed > kRepairLinesLogged)
        engine.Log(1, kRepairsCounted, static_cast<unsigned long>(moved + failed), static_cast<unsigned long>(moved),
                   static_cast<unsigned long>(failed), static_cast<unsigned long>(kRepairLinesLogged));
}

}  // namespace velmora
