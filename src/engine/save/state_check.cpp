// The check a slot save passes before its load changes anything: a damaged,
// edited or crafted record is refused whole, and the game goes on as it was.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "resources/file.h"
#include "engine/save/load_budget.h"
#include "engine/save/record_fields.h"
#include "engine/save/replay_check.h"
#include "platform/termination_signals.h"
#include "save/save_data.h"
#include "engine/velmora.h"

namespace velmora {
namespace {

// Every record this engine writes holds the position (3), the call stack (4)
// and the variables (30); without them a load would only restart the game.
constexpr uint32_t kRequiredFields[] = {3, 4, 30};
// The records of a position (CCaret) that a load needs: run state, file, index.
constexpr uint32_t kPositionFields[] = {1, 3, 4};
constexpr int32_t kAutosaveModes = 3;  // 0 off, 1 at the close, 2 at every wait
constexpr int32_t kDebugModes = 3;     // 0 nothing, 1 console, 2 debugger link

// Reads the position whose scope was just entered and leaves it; false when
// a record it needs is absent.
bool ReadPosition(CSerializer& s, CCaret& caret) {
    bool complete = true;
    for (const uint32_t id : kPositionFields) complete = complete && !s.SeekField(id, false);
    caret.Deserialize(s);
    s.LeaveScope();
    return complete;
}

// A position resumes only in a state whose end does not hang on something a
// save cannot hold (a video, a request, a dialog), nor in a state the engine
// does not have.
bool IsResumable(STATUS status) { return status >= kStateRun && status <= kStateWait; }

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

}  // namespace

std::string CSaveData::CheckState(CSerializer& serializer, FreshScripts* fresh, bool foreign) {
    if (serializer.IsUntagged()) return {};  // our own state, written in memory
    FreshScripts scripts;  // the positions' scripts as they read now
    // What the scene would cost is counted first, for a save from elsewhere
    // alone: it stops where the budget runs out, and the record's other
    // checks read every record in full. The player's own saves come back as
    // the engine made them.
    CLoadBudget budget = CLoadBudget::ForEngine(*m_engine);
    std::string why = foreign ? budget.Walk(serializer) : std::string();
    serializer.Rewind();
    if (why.empty()) why = CheckRecord(serializer, scripts, foreign);
    if (why.empty() && foreign) why = budget.MeasureEdits();
    serializer.Rewind();  // the load reads the record from its start
    if (fresh) *fresh = std::move(scripts);
    return why;
}

std::string CSaveData::CheckRecord(CSerializer& s, FreshScripts& fresh, bool foreign) {
    if (s.HasDamagedIndex()) return "its field index lists more scopes than its body holds";
    for (const uint32_t id : kRequiredFields)
        if (s.SeekField(id, false)) return "it holds no game state (field " + std::to_string(id) + " is missing)";

    // Fields are read in writing order, as the serializer meets scopes.
    std::vector<CCaret> positions(1);  // the current one first, then the call stack from its bottom
    if (s.SeekField(3, true) || !ReadPosition(s, positions[0])) return "its script position is incomplete";
    // Nothing would run: the game would end at once.
    if (foreign && positions[0].m_file.empty()) return "its script position names no script";
    uint32_t depth = 0;
    if (s.SeekField(4, false)) return "its call stack is missing";
    s.ReadUInt32(depth);
    if (depth > CVelmora::kMaxCallDepth) return "its call stack is deeper than any game's";
    for (uint32_t level = 0; level < depth; ++level) {
        positions.emplace_back();
        if (s.SeekField(0, true)) return "its call stack is cut short";
        if (!ReadPosition(s, positions.back())) return "a position on its call stack is incomplete";
    }

    bool inRightClick = false;
    int32_t rightClickDepth = 0, autosaveMode = 0, debugMode = 0;
    s.ReadBool(inRightClick, 7);
    s.ReadInt32(rightClickDepth, 8);
    s.ReadInt32(autosaveMode, 5);
    s.ReadInt32(debugMode, 9);
    // The calls made inside the right-click script lie on the call stack.
    if (inRightClick && (rightClickDepth < 0 || static_cast<uint32_t>(rightClickDepth) > depth))
        return "its right-click call depth does not match its call stack";
    if (autosaveMode < 0 || autosaveMode >= kAutosaveModes) return "its autosave mode is out of range";
    if (debugMode < 0 || debugMode >= kDebugModes) return "its debug mode is out of range";

    const int32_t charset = m_engine->GetCharset();
    std::vector<std::string> files;  // the macro files and the right-click script
    record::Strings(s, files, 36);
    s.ReadString(files.emplace_back(), 51);
    for (const std::string& file : files)
        if (!IsNameConfined(file, charset)) return "it names a script outside the game: " + Quoted(file);

    std::map<std::string, size_t> blockCounts;  // by the name a position gives
    for (const CCaret& position : positions) {
        if (!IsResumable(position.m_status)) return "a position's run state is not one a game can resume in";
        if (position.m_index < 0) return "a position lies before the start of its script";
        if (position.m_file.empty()) continue;  // an event handler running on its own: it ends at once
        auto count = blockCounts.find(position.m_file);
        if (count == blockCounts.end()) {
            std::string name = position.m_file;
            auto read = std::make_unique<CScriptRead>();
            // As the load will read it, with the record's macro files (the last
            // of files is no macro file); the repair reads again one read otherwise.
            const bool macros = std::count(files.begin(), files.end() - 1, name) > 0;
            if (!IsNameConfined(name, charset) || read->Open(name, macros) || read->ReadOn(platform::IsTerminating))
                return read->LackedMemory()
                           ? "there is not enough memory to read " + Quoted(position.m_file) + ", a script it names"
                           : "it names " + Quoted(position.m_file) + ", which is not a script of the game";
            // A close stops a long script's read: the load is not made, and
            // the tag that asked for it stays to run after the close's save.
            if (!read->IsRead()) {
                m_engine->NoteReadStopped(name, *read);
                return "the game is ending before " + Quoted(position.m_file) + " was read";
            }
            count = blockCounts.emplace(position.m_file, read->GetBlocks().size()).first;
            fresh[name] = std::move(read);
        }
        // The end of a file is a position too: the script returns from there.
        // A position that carries the block it stood on may lie beyond a
        // script edited since the save: the repair looks for that block.
        if (static_cast<size_t>(position.m_index) > count->second && position.m_heldBlock.GetLine() <= 0)
            return "a position lies outside its script " + Quoted(position.m_file);
    }
    // The player's own save comes back exactly as it was made, within the
    // structural bounds: only a save from elsewhere is held to what the
    // game's scripts could do.
    return replay::CheckReplay(s, *m_engine, positions, foreign);
}

}  // namespace velmora
