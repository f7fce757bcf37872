// The game's scripts that a save from elsewhere is held to: every script of
// the game folder and its packs, read a piece at a time (a long script in
// parts too), so that the first load of such a save keeps the frames coming
// and a termination answered.
#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "engine/save/replay_check.h"
#include "engine/save/save_folder.h"
#include "engine/velmora.h"
#include "platform/file_system.h"
#include "platform/termination_signals.h"
#include "resources/clock.h"
#include "resources/file.h"
#include "resources/globals.h"
#include "resources/pack_file.h"
#include "resources/read_names.h"
#include "save/save_container.h"
#include "save/save_data.h"
#include "script/script_read.h"

namespace velmora {
namespace {

// The most files and folder levels of the game folder looked through for scripts.
constexpr size_t kMaxListedFiles = 100000;
constexpr int kMaxListedDepth = 16;

using GameScripts = CSaveData::GameScripts;

// A script of the game not read yet, opened under its name (which may gain
// ".iet"); null when there is none to read.
std::unique_ptr<CScriptRead> OpenGameScript(const GameScripts& scripts, std::string& name, int32_t charset) {
    if (scripts.names.count(name) || !IsNameConfined(name, charset)) return nullptr;
    auto read = std::make_unique<CScriptRead>();
    if (read->Open(name, false) || scripts.names.count(name)) return nullptr;
    return read;
}

// Parses the script on, then keeps from its tags, the next one on, those a
// save from elsewhere is held to; true once the read is over (the script's
// name is then among the names found), false when stop said to stop first.
// A script too large for memory ends as one not there.
bool ReadOnGameScript(GameScripts& scripts, CScriptRead& read, const std::string& name, size_t& next,
                      const CVelmora& engine, const std::function<bool()>& stop) {
    constexpr size_t kTagsBetweenChecks = 4096;
    if (read.ReadOn(stop)) return true;
    if (!read.IsRead()) return false;
    const CScriptRead::Blocks& blocks = read.GetBlocks();
    while (next < blocks.size()) {
        CScriptBlock block = blocks.Get(next);
        const CScriptBlock queued(block.GetAttribute("handler"));
        if (replay::IsConfined(block, engine) || replay::IsConfined(queued, engine)) {
            scripts.byName[block.GetName()].push_back(scripts.tags.size());
            if (!queued.GetName().empty() && queued.GetName() != block.GetName())
                scripts.byName[queued.GetName()].push_back(scripts.tags.size());
            scripts.tags.push_back(std::move(block));
        }
        if (++next % kTagsBetweenChecks == 0 && next < blocks.size() && stop && stop()) return false;
    }
    scripts.names.insert(name);
    return true;
}

}  // namespace

bool CSaveData::ReadGameScripts(uint32_t milliseconds) {
    GameScripts& scripts = m_gameScripts;
    const uint32_t start = GetTickMilliseconds();
    // A close asked for meanwhile is answered: whoever waits for all of them must not hold it.
    const std::function<bool()> enough = [&] {
        return GetTickMilliseconds() - start >= milliseconds || platform::IsTerminationRequested();
    };
    while (!scripts.read) {
        if (scripts.reading) {
            // A long script goes in parts too.
            if (ReadOnGameScript(scripts, *scripts.reading, scripts.readingName, scripts.readingTag, *m_engine, enough))
                scripts.reading.reset();
        } else if (!scripts.listed) {
            scripts.listed = true;
            std::set<std::string> packs;
            {
                const std::lock_guard<std::recursive_mutex> lock(g_packMutex);
                for (const auto& [name, pack] : g_packRegistry) packs.insert(name);
            }
            for (const std::string& name : platform::ListFilesBelow("", kMaxListedFiles, kMaxListedDepth)) {
                if (IsScriptFileName(name)) scripts.pending.push_back({name, false});
                if (ClassifyName(name) == ReadAs::kPack) packs.insert(name);
            }
            for (const std::string& pack : packs) scripts.pending.push_back({pack, true});
        } else if (scripts.pending.empty()) {
            scripts.read = true;
        } else {
            const GameScripts::Pending next = std::move(scripts.pending.front());
            scripts.pending.pop_front();
            if (!next.pack) {
                std::string name = next.name;
                scripts.reading = OpenGameScript(scripts, name, m_engine->GetCharset());
                scripts.readingName = std::move(name);
                scripts.readingTag = 0;
            } else if (std::vector<std::string> entries; !CVelmoraPackFile().ListEntries(next.name, entries)) {
                // A folder pack's entries are named within its folder: the
                // name as the packs find it, and the file in the folder.
                const std::string& pack = next.name;
                const std::string folder = pack.substr(0, pack.size() - std::min(pack.size(), sizeof kPackExtension - 1));
                for (const std::string& entry : entries) {
                    if (!IsScriptFileName(entry)) continue;
                    scripts.pending.push_back({entry, false});
                    scripts.pending.push_back({folder + "/" + entry, false});
                }
            }
        }
        if (enough()) break;
    }
    return scripts.read;
}

void CSaveData::ReadGameScript(std::string name) {
    const std::string asked = name;
    std::unique_ptr<CScriptRead> read = OpenGameScript(m_gameScripts, name, m_engine->GetCharset());
    size_t next = 0;
    if (!read || ReadOnGameScript(m_gameScripts, *read, name, next, *m_engine, platform::IsTerminationRequested))
        return;
    // A close stopped it: the script is left to read, as a load that checks against them says.
    m_gameScripts.pending.push_front({asked, false});
    m_gameScripts.read = false;
}

bool CSaveData::ReadsGameScriptsFirst(const std::string& name) {
    if (m_gameScripts.read) return false;
    SaveFileRead read;
    int32_t version = 0;
    if (ReadSaveFileWhole(name, read, version) != nullptr || read.kind != kSlotSave || !read.foreign)
        return false;  // the load itself says why, or needs no scripts
    return !ReadGameScripts(kScriptSlice);
}

}  // namespace velmora
