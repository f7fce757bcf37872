// Slot, global and system save files as the engine and the main window call
// on them. The save container comes with the save-data subsystem: until then
// nothing is written, every load reports that nothing was loaded, and the
// tween-info records are recognised by no one.
#pragma once
#include <boost/any.hpp>
#include <cstdint>
#include <string>

#include "resources/serializer_extension.h"

namespace velmora {

class CSerializer;
class CVelmora;

class CSaveData {
public:
    // Writes and reads the text layers' tween descriptions inside saves.
    class CTweenInfoSerializer : public ISerializerExtension {
    public:
        bool Write(CSerializer& serializer, boost::any payload) override;  // false: not a tween description
        bool Read(CSerializer& serializer, boost::any payload) override;   // false: not a tween description
    };

    // Appends a new CTweenInfoSerializer to the serializer extensions.
    explicit CSaveData(CVelmora* engine);
    virtual ~CSaveData();

    // A non-empty name writes that slot save; force, or changed global or
    // system variables, also write "saveg.dat" and "system.dat"; with
    // "ini.NoSave" nothing is written.
    virtual void Save(const std::string& name, int32_t flag, bool force);
    // Loads a save file of any kind; true when nothing was loaded.
    [[nodiscard]] virtual bool Load(const std::string& name, int32_t flag);
    // The whole engine state into and out of the serializer's current scope; true on failure.
    [[nodiscard]] virtual bool WriteState(CSerializer& serializer, bool flag);
    [[nodiscard]] virtual bool ReadState(CSerializer& serializer);
    // Boot drops the recorded tags and the pending block.
    virtual void ClearRecordedTags();
};

}  // namespace velmora
