// Feeds arbitrary bytes to the serializer's reader. The first byte picks the
// layout (0 tagged, 1 legacy, 2 untagged); the rest is the data, read the way
// save files (with their tween lists), pack directories and settings records read it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "resources/serializer.h"
#include "save/save_data.h"
#include "text/text_layer.h"

namespace {

using velmora::CSerializer;

struct Entry : velmora::ISerializable {
    std::string path;
    int32_t offset = 0, size = 0;
    void Serialize(CSerializer& s) const override {
        s.WriteString(path);
        s.WriteInt32(offset);
        s.WriteInt32(size);
    }
    void Deserialize(CSerializer& s) override {
        s.ReadString(path);
        s.ReadInt32(offset);
        s.ReadInt32(size);
    }
};

struct Block : velmora::ISerializable {
    int32_t line = 0;
    std::string name;
    CSerializer::StringMap attributes;
    Entry held;
    void Serialize(CSerializer& s) const override {}
    void Deserialize(CSerializer& s) override {
        s.ReadInt32(line, 2);
        s.ReadString(name, 3);
        s.SerializeStringMap(attributes, 4);
        s.SerializeBlock(held, 8);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size < 1 || size > UINT32_MAX) return 0;
    if (velmora::g_serializerExtensions.empty())
        velmora::g_serializerExtensions.push_back(std::make_shared<velmora::CSaveData::CTweenInfoSerializer>());
    const int layout = bytes[0] % 3;
    auto data = std::make_shared<velmora::CMemory>(static_cast<uint32_t>(size - 1));
    if (size > 1) std::memcpy(data->GetData(), bytes + 1, size - 1);

    CSerializer reader;
    reader.SetUntagged(layout == 2);
    reader.Begin(data, layout == 1);

    // A pack directory: a count, then names each followed by an entry scope.
    uint32_t count = 0;
    reader.ReadUInt32(count);
    for (count = reader.ClampCount(count, 4); count > 0; --count) {
        std::string name;
        Entry entry;
        reader.ReadString(name);
        if (reader.SeekField(0, true)) break;
        entry.Deserialize(reader);
        reader.LeaveScope();
    }
    // Tagged fields, nested records and the containers of a save.
    for (uint32_t id = 1; id <= 8; ++id) {
        int32_t number = 0;
        std::string text;
        uint8_t byte = 0;
        reader.ReadInt32(number, id);
        reader.ReadString(text, id + 8);
        reader.ReadByte(byte, id + 16);
        if (!reader.SeekField(id + 24, true)) {
            Block block;
            block.Deserialize(reader);
            reader.LeaveScope();
        }
    }
    std::deque<Block> blocks;
    reader.SerializeBlockDeque(blocks, 6);
    velmora::CTextLayer::TweenList tweens;
    reader.SerializeExtensionList(tweens, 13, velmora::kSavedTweenInfoDefault);
    CSerializer::StringMap variables;
    reader.SerializeStringMap(variables, 30);
    if (!reader.SeekField(65, true)) {
        uint32_t actions = 0;
        if (!reader.SeekField(1, false)) reader.ReadUInt32(actions);
        for (actions = reader.ClampCount(actions, 8); actions > 0; --actions) {
            int32_t key = 0;
            std::set<int32_t> codes;
            reader.ReadIntSetEntry(key, codes);
        }
        reader.LeaveScope();
    }
    return 0;
}
