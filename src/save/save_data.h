// Slot, global and system save files as the engine calls on them. Until the
// save-data subsystem writes its container, nothing is written and every
// load reports that nothing was loaded.
#pragma once
#include <cstdint>
#include <string>

namespace velmora {

class CVelmora;

class CSaveData {
public:
    explicit CSaveData(CVelmora* engine);
    virtual ~CSaveData();

    // A non-empty name writes that slot save; force, or changed global or
    // system variables, also write "saveg.dat" and "system.dat".
    virtual void Save(const std::string& name, int32_t flag, bool force);
    // Loads a save file of any kind; true when nothing was loaded.
    [[nodiscard]] virtual bool Load(const std::string& name, int32_t flag);
    // Boot drops the recorded tags and the pending block.
    virtual void ClearRecordedTags();
};

}  // namespace velmora
