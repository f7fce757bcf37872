// Save and Load: the slot, global and system files in the save folder, with
// the Lua hooks around them.
#include <memory>
#include <vector>

#include "lua/lua.h"
#include "resources/file.h"
#include "save/engine/save_folder.h"
#include "save/save_container.h"
#include "save/save_data.h"
#include "script/engine/velmora.h"
#include "script/velmora_variables.h"

namespace velmora {

void CSaveData::CallSaveHook(bool onLoad, const std::string& name) {
    const LuaHook hook = onLoad ? LuaHook::kOnLoad : LuaHook::kOnSave;
    const std::string function = m_engine->GetHookName(hook);
    // No hook is set when the name is empty; CallFunction returning true counts as failure, which
    // is logged with the Lua response.
    if (function.empty() || !m_engine->GetLua().CallFunction(function, {{"file", name}})) return;
    m_engine->Log(1, onLoad ? "[Lua] onLoad %s: %s" : "[Lua] onSave %s: %s", function.c_str(),
                  m_engine->GetLua().m_response.c_str());
    m_engine->SetHookName(hook, "");  // a failing hook is not called again
}

void CSaveData::WriteFile(const std::string& name, CSerializer& body, char kind, uint32_t& bufferHint) {
    if (m_noSave) return;
    const int32_t charset = m_engine->GetCharset();
    // A name that is not confined in the engine's charset is refused before it is joined to the
    // save folder; a refusal and a failed write are both only logged.
    if (!IsNameConfined(name, charset) || WriteSaveContainer(InSaveFolder(name), charset, body, kind, bufferHint))
        m_engine->Log(1, "%s: the save file could not be written; the old one is kept.", name.c_str());
}

void CSaveData::Save(const std::string& name, bool withBackLog, bool force) {
    CVelmoraVariables& variables = m_engine->GetVariables();
    // An empty name is a global-only save, done only when forced or when global variables changed.
    if (name.empty() && !force && !variables.IsGlobalChanged()) return;
    if (!name.empty()) {
        CallSaveHook(false, name);  // before anything is written: the hook may still change the state
        CSerializer slot(m_slotBufferHint);
        // WriteState returns true on failure, and then no slot file is written.
        if (!WriteState(slot, withBackLog)) WriteFile(name, slot, kSlotSave, m_slotBufferHint);
    }
    // After a slot save, the global and system files follow only when forced or changed.
    if (!force && !variables.IsGlobalChanged()) return;
    CSerializer global(m_globalBufferHint);
    WriteReadMarks(m_engine->m_alreadyRead, global);
    WriteVariables(variables, global, "g.", 2);
    WriteFile("saveg.dat", global, kGlobalSave, m_globalBufferHint);
    variables.ClearGlobalChanged();
    CSerializer system(m_systemBufferHint);
    WriteVariables(variables, system, "s.", 1);
    WriteFile("system.dat", system, kSystemSave, m_systemBufferHint);
}

bool CSaveData::Load(const std::string& name, bool saveGlobalFirst) {
    // Forcing a global save first puts the current globals on disk before the loaded file
    // overwrites them.
    if (saveGlobalFirst) Save("", false, true);
    const int32_t charset = m_engine->GetCharset();
    std::vector<uint8_t> bytes;
    if (!IsNameConfined(name, charset) || ReadWholeFile(name, charset, bytes)) return true;
    CSerializer reader;
    char kind = 0;
    // The container yields the file's kind and sets m_loadedVersion, which ReadState then uses.
    if (ReadSaveContainer(bytes.data(), bytes.size(), reader, kind, m_loadedVersion)) return true;
    switch (kind) {
    case kSlotSave:
        // A failed slot read returns true without calling the onLoad hook.
        if (ReadState(reader, m_loadedVersion)) return true;
        break;
    case kGlobalSave:
        (void)ReadReadMarks(m_engine->m_alreadyRead, reader);  // absent: the marks stay
        ReadVariables(m_engine->GetVariables(), reader, 2);
        break;
    case kSystemSave: ReadVariables(m_engine->GetVariables(), reader, 1); break;
    default: break;  // a kind of its own: nothing to read
    }
    // The onLoad hook runs for every kind read, the unknown ones included.
    CallSaveHook(true, name);
    return false;
}

}  // namespace velmora
