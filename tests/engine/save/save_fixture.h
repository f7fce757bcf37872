// An engine whose save folder is "save" in its game folder, and helpers that
// read and write save files as the engine does.
#pragma once
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "resources/file.h"
#include "resources/serializer.h"
#include "save/save_container.h"
#include "save/save_data.h"
#include "engine/engine_fixture.h"

namespace velmora::test {

// A tag as a script would hold it, at line 1, with these attributes.
inline CScriptBlock Tag(const std::string& name, std::vector<std::pair<std::string, std::string>> attributes = {}) {
    CScriptBlock tag(name, 1);
    for (auto& [key, value] : attributes) tag.SetAttribute(key, value);
    return tag;
}

class SaveTest : public EngineTest {
protected:
    // The saves these tests make by hand come from elsewhere: they load as
    // the player trusts them, held to what the game's scripts could do.
    SaveTest() {
        CDynamicVariables::GetInstance()->SetString("SaveDataPath", m_folder.Path() + "/save");
        setenv("VELMORA_TRUST_FOREIGN_SAVES", "1", 1);
    }
    ~SaveTest() override { unsetenv("VELMORA_TRUST_FOREIGN_SAVES"); }

    CSaveData& Saves() { return Engine().GetSaveData(); }
    std::string SaveFile(const std::string& name) { return m_folder.Read("save/" + name); }
    // A container of the kind holding what fill writes, at save/name: made
    // by hand, it is a save from elsewhere (unsigned).
    template <typename TFill>
    void WriteContainer(const std::string& name, char kind, TFill fill) {
        CSerializer body;
        fill(body);
        uint32_t hint = 1024;
        ASSERT_FALSE(WriteSaveContainer(m_folder.Path() + "/save", name, kCharsetUtf8, body, kind, hint, ""));
    }
    // save/name as a save from elsewhere: without the player's signature.
    void FromElsewhere(const std::string& name) {
        const std::string bytes = SaveFile(name);
        ASSERT_GT(bytes.size(), kSignatureSize);
        ASSERT_EQ(bytes.compare(bytes.size() - kSignatureSize, sizeof kSignatureMark, kSignatureMark,
                                sizeof kSignatureMark),
                  0);
        m_folder.Write("save/" + name, bytes.substr(0, bytes.size() - kSignatureSize));
    }
    // The whole-state record as a tagged writer gives it.
    std::string Record(bool withBackLog = true) {
        CSerializer writer;
        EXPECT_FALSE(Saves().WriteState(writer, withBackLog));
        writer.Finish();
        const auto block = writer.GetStream()->Flatten();
        return std::string(reinterpret_cast<const char*>(block->GetData()), block->GetLength());
    }
    // Reads a record back as a load does.
    void Read(const std::string& record, bool untagged) {
        CSerializer reader;
        reader.SetUntagged(untagged);
        auto block = std::make_shared<CMemory>(static_cast<uint32_t>(record.size()));
        std::memcpy(block->GetData(), record.data(), record.size());
        reader.Attach(block);
        ASSERT_FALSE(Saves().ReadState(reader, kSaveFileVersion, nullptr, false));
    }
    // The body of save/name for a reader; false when refused.
    bool OpenContainer(const std::string& name, CSerializer& reader, char& kind) {
        const std::string bytes = SaveFile(name);
        int32_t version = 0;
        return !ReadSaveContainer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), reader, kind,
                                  version);
    }
};

}  // namespace velmora::test
