// An engine booted in a temporary game folder holding a few small pictures,
// with helpers to run layer tags and read the layer tree and its record.
#pragma once
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "graphics/png_files.h"
#include "stage/stage.h"
#include "graphics/velmora_layer.h"
#include "save/save_data.h"
#include "engine/engine_fixture.h"

namespace velmora::test {

using Attributes = std::initializer_list<std::pair<const char*, const char*>>;

// Whether the log holds the message.
inline bool Has(const std::string& log, const char* message) { return log.find(message) != std::string::npos; }

class LayerTagTest : public EngineTest {
protected:
    void SetUp() override {
        // "red.png" 4x2 RGBA, "blue.png" 2x2 RGB, "mask.png" 4x2 grey, "grey8.png" 2x2 grey.
        WriteImage("red.png", 4, 2, kFormatAlpha, 0xFFFF0000u);
        WriteImage("blue.png", 2, 2, kFormatOpaque, 0xFF0000FFu);
        WriteImage("mask.png", 4, 2, kFormat8Bit, 0x80u);
        WriteImage("grey8.png", 2, 2, kFormat8Bit, 0x40u);
        ASSERT_TRUE(Boot("[stop]\n"));
        NewLog();
    }
    void WriteImage(const std::string& name, int width, int height, int format, uint32_t pixel) {
        const auto image = MakeImage(width, height, format, [pixel](int, int) { return pixel; });
        ASSERT_NE(image, nullptr);
        WritePng(m_folder, name, *image);
    }
    static CScriptBlock Tag(const char* name, Attributes attributes) {
        CScriptBlock tag(name, 1);
        for (const auto& [key, value] : attributes) tag.SetAttribute(key, value);
        return tag;
    }
    // Runs the tag through the dispatcher and gives the error lines it wrote (the trace left out).
    std::string Run(const char* name, Attributes attributes, bool replay = false) {
        Engine().ExecuteTag(Tag(name, attributes), replay);
        std::string log = NewLog();
        if (!replay) log.erase(0, log.find('\n') + 1);  // the trace line
        return log;
    }
    CStage& Stage() { return Engine().GetStage(); }
    std::shared_ptr<CVelmoraLayer> Node(const std::string& id) {
        return std::dynamic_pointer_cast<CVelmoraLayer>(Stage().GetRootLayer()->FindLayer(id));
    }
    // The page that the next flip shows, where "lyprop" writes.
    std::shared_ptr<ILayer> Page(const std::string& id) {
        const auto node = Node(id);
        return node ? node->PrepareBackPage() : nullptr;
    }
    CSaveData::BlockLists& Records() { return Engine().GetSaveData().GetLayerTags(); }
    // The recorded tags of an id as text, oldest first; "-" when the id has no entry.
    std::string Recorded(const std::string& id) {
        const auto found = Records().find(id);
        if (found == Records().end()) return "-";
        std::string text;
        for (const CScriptBlock& tag : found->second) text += tag.ToString();
        return text;
    }
    // Replays the whole record, as a load does, into a fresh engine: the
    // creating tags of every id first, then the others.
    void ReplayIntoNewEngine() {
        const CSaveData::BlockLists record = Records();
        ResetEngine();
        ASSERT_TRUE(Boot("[stop]\n"));
        Engine().GetCaret().m_status = kStateLoading;
        for (bool creating : {true, false}) {
            for (const auto& [id, list] : record) {
                for (const CScriptBlock& tag : list) {
                    const bool creates = tag.GetName() == "lyc" || tag.GetName() == "anime" || tag.GetName() == "video";
                    if (creates == creating) Engine().ExecuteTag(tag, true);
                }
            }
        }
        Engine().GetCaret().m_status = kStateRun;
        NewLog();
    }

    static constexpr char kNotFound[] = "指定されたレイヤーが見つかりません。\n";
    static constexpr char kNoPicture[] = "指定されたファイルは見つからないか、非対応形式です。 (";  // and the cause
};

}  // namespace velmora::test
