// The bodies of the global and system files: variables by name prefix and
// the already-read marks.
#include <map>

#include "resources/serializer.h"
#include "save/save_data.h"
#include "script/variables.h"

namespace velmora {

void CSaveData::WriteVariables(const CVariables& variables, CSerializer& serializer, const std::string& prefix,
                               uint32_t fieldId) {
    std::map<std::string, std::string> chosen;  // in name order, so equal states write equal files
    // A name is chosen when it begins with prefix; an empty prefix chooses every variable.
    for (const auto& entry : variables.GetTable())
        if (entry.first.compare(0, prefix.size(), prefix) == 0) chosen.emplace(entry.first, entry.second.GetString());
    // Field, count, then name and value pairs: ReadVariables reads these back through
    // SerializeStringMap with the same fieldId.
    serializer.MarkField(fieldId, false);
    serializer.WriteInt32(static_cast<int32_t>(chosen.size()));
    for (const auto& entry : chosen) {
        serializer.WriteString(entry.first);
        serializer.WriteString(entry.second);
    }
}

void CSaveData::ReadVariables(CVariables& variables, CSerializer& serializer, const std::string& prefix,
                              uint32_t fieldId) {
    CSerializer::StringMap values;
    serializer.SerializeStringMap(values, fieldId);
    // The table's own setter: a stored value is no change to write back.
    for (const auto& entry : values)
        if (entry.first.compare(0, prefix.size(), prefix) == 0) variables.CVariables::SetString(entry.first, entry.second);
}

void CSaveData::WriteReadMarks(const ReadMarks& marks, CSerializer& serializer) {
    // Field 1 is the one ReadReadMarks seeks.
    serializer.MarkField(1, false);
    serializer.WriteInt32(static_cast<int32_t>(marks.size()));
    for (const auto& file : marks) {
        serializer.WriteString(file.first);
        // Each file is written as its name, then the count of its indices, then the indices.
        serializer.WriteInt32(static_cast<int32_t>(file.second.size()));
        for (int32_t index : file.second) serializer.WriteInt32(index);
    }
}

void CSaveData::ReadReadMarkers(CSerializer& serializer, std::pair<std::string, std::unordered_set<int32_t>>& entry) {
    serializer.ReadString(entry.first);
    // Cleared so that an entry passed in again holds only this file's indices.
    entry.second.clear();
    uint32_t count = 0;
    serializer.ReadUInt32(count);
    // The count read passes through ClampCount before it drives the loop; each index is 4 bytes.
    for (count = serializer.ClampCount(count, 4); count > 0; --count) {
        int32_t index = 0;
        serializer.ReadInt32(index);
        // Repeated indices collapse into one in the set.
        entry.second.insert(index);
    }
}

bool CSaveData::ReadReadMarks(ReadMarks& marks, CSerializer& serializer) {
    // On a tagged stream, a true result from SeekField for field 1 returns true at once and leaves
    // marks as they were; an untagged stream is read from where it stands.
    if (!serializer.IsUntagged() && serializer.SeekField(1, false)) return true;
    marks.clear();
    uint32_t count = 0;
    serializer.ReadUInt32(count);
    for (count = serializer.ClampCount(count, 8); count > 0; --count) {
        std::pair<std::string, std::unordered_set<int32_t>> entry;
        ReadReadMarkers(serializer, entry);
        // A file named twice gets the union of both index sets rather than only the later one.
        marks[entry.first].insert(entry.second.begin(), entry.second.end());
    }
    return false;
}

}  // namespace velmora
