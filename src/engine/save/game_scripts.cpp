// The game's scripts that a save from elsewhere is held to: every script of
// the game folder and its packs, read a piece at a time, so that the first
// load of such a save keeps the frames coming and a termination answered.
#include <algorithm>
#include <mutex>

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

namespace velmora {
namespace {

// The most files and folder levels of the game folder looked through for scripts.
constexpr size_t kMaxListedFiles = 100000;
constexpr int kMaxListedDepth = 16;

}  // namespace

bool CSaveData::ReadGameScripts(uint32_t milliseconds) {
    GameScripts& scripts = m_gameScripts;
    const uint32_t start = GetTickMilliseconds();
    while (!scripts.read) {
        if (!scripts.listed) {
            scripts.listed = true;
            std::set<std::string> packs;
            {
                const std::lock_guard<std::recursive_mutex> lock(g_packMutex);
                for (const auto& [name, pack] : g_packRegistry) packs.insert(name);
            }
            for (const std::string& name : platform::ListFilesBelow("", kMaxListedFiles, kMaxListedDepth)) {
                if (IsScriptFileName(name)) scripts.pending.push_back({name, "", false});
                if (ClassifyName(name) == ReadAs::kPack) packs.insert(name);
            }
            for (const std::string& pack : packs) scripts.pending.push_back({pack, "", true});
        } else if (scripts.pending.empty()) {
            scripts.read = true;
        } else {
            const GameScripts::Pending next = std::move(scripts.pending.front());
            scripts.pending.pop_front();
            if (!next.pack) {
                ReadGameScript(next.name);
                if (!next.alternative.empty()) ReadGameScript(next.alternative);
            } else if (std::vector<std::string> entries; !CVelmoraPackFile().ListEntries(next.name, entries)) {
                // A folder pack's entries are named within its folder.
                const std::string& pack = next.name;
                const std::string folder = pack.substr(0, pack.size() - std::min(pack.size(), sizeof kPackExtension - 1));
                for (const std::string& entry : entries)
                    if (IsScriptFileName(entry)) scripts.pending.push_back({entry, folder + "/" + entry, false});
            }
        }
        // A close asked for meanwhile is answered: whoever waits for all of them must not hold it.
        if (GetTickMilliseconds() - start >= milliseconds || platform::IsTerminationRequested()) break;
    }
    return scripts.read;
}

void CSaveData::ReadGameScript(std::string name) {
    GameScripts& scripts = m_gameScripts;
    if (scripts.names.count(name)) return;
    CVelmora::Blocks blocks;
    CVelmora::Labels labels;
    std::vector<std::string> warnings;
    if (!IsNameConfined(name, m_engine->GetCharset()) || CVelmora::ReadScript(name, blocks, labels, warnings)) return;
    if (!scripts.names.insert(name).second) return;
    for (size_t i = 0; i < blocks.size(); ++i) {
        CScriptBlock block = blocks.Get(i);
        const CScriptBlock queued(block.GetAttribute("handler"));
        if (!replay::IsConfined(block, *m_engine) && !replay::IsConfined(queued, *m_engine)) continue;
        scripts.byName[block.GetName()].push_back(scripts.tags.size());
        if (!queued.GetName().empty() && queued.GetName() != block.GetName())
            scripts.byName[queued.GetName()].push_back(scripts.tags.size());
        scripts.tags.push_back(std::move(block));
    }
}

bool CSaveData::ReadsGameScriptsFirst(const std::string& name) {
    if (m_gameScripts.read) return false;
    const int32_t charset = m_engine->GetCharset();
    std::vector<uint8_t> bytes;
    bool fromPack = false;
    CSerializer reader;
    char kind = 0;
    int32_t version = 0;
    SaveSignature signature;
    if (!IsNameConfined(name, charset) || ReadSaveFile(name, charset, bytes, &fromPack) ||
        ReadSaveContainer(bytes.data(), bytes.size(), reader, kind, version, &signature) || kind != kSlotSave ||
        !IsForeignSave(name, kind, bytes, signature, fromPack))
        return false;  // the load itself says why, or needs no scripts
    return !ReadGameScripts(kScriptSlice);
}

}  // namespace velmora
