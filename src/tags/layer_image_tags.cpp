// The tags that work on a layer's picture: "lyedit" changes its pixels,
// "lysave" writes it as a PNG file into the save folder, and "lyshader"
// compiles a pixel shader that "lyprop" can select by name.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "graphics/graphics_renderer.h"
#include "graphics/png.h"
#include "graphics/stage/stage.h"
#include "graphics/velmora_layer.h"
#include "resources/dynamic_variables.h"
#include "resources/file.h"
#include "resources/file_name.h"
#include "resources/pack_file.h"
#include "save/save_data.h"
#include "script/engine/velmora.h"
#include "tags/layer_lookup.h"
#include "tags/tag_attributes.h"
#include "tags/tag_table.h"

namespace velmora {

namespace {
const TagEntry kLayerImageTags[] = {
    {"lyedit", &CVelmora::TagLyedit},
    {"lysave", &CVelmora::TagLysave},
    {"lyshader", &CVelmora::TagLyshader},
};

constexpr uint32_t kFirstPngBlock = 102400;  // bytes; the writer doubles it as needed

// Writes bytes to name in the save folder through a temporary file, so that a
// failed write leaves an older file whole. A name that could leave the save
// folder is refused. True on failure.
bool WriteToSaveFolder(const std::string& name, const uint8_t* bytes, size_t size, int32_t charset) {
    if (!IsNameConfined(name, charset)) return true;
    const std::string folder = CDynamicVariables::GetInstance()->GetString("SaveDataPath");
    CReplacingFile file;
    if (file.Open(folder.empty() ? name : folder + "/" + name, charset)) return true;
    if (std::fwrite(bytes, 1, size, file.GetStream()) != size) return true;  // the destructor discards it
    return file.Commit();
}
}  // namespace

TagTable LayerImageTags() { return kLayerImageTags; }

void CVelmora::TagLyedit(CScriptBlock& tag, bool replay) {
    const std::string id = ReadAttribute(tag, "id");
    const auto node = FindLayerNode(*m_stage, id);
    if (!node) return ReportScriptError(1, tag, kLayerNotFound);
    std::string error;
    node->Edit(error, tag.GetAttributes());
    if (!error.empty()) ReportScriptError(1, tag, "%s", error.c_str());
    // Layers made during a debug skip have no picture: the edit must still be redone after a load.
    if (!replay && (error.empty() || m_debugSkipTarget != 0)) m_saveData->GetLayerTags()[id].push_back(tag);
}

void CVelmora::TagLysave(CScriptBlock& tag, bool) {
    const auto node = FindLayerNode(*m_stage, ReadAttribute(tag, "id"));
    if (!node) return ReportScriptError(1, tag, kLayerNotFound);
    const std::shared_ptr<ISurface> surface = node->GetSurface();
    if (!surface) return ReportScriptError(1, tag, "このレイヤーにはサーフェイスがありません。");
    CPng::SBuffer buffer;
    buffer.data = std::make_unique<uint8_t[]>(kFirstPngBlock);
    buffer.capacity = kFirstPngBlock;
    CPng png;
    if (png.Save(*surface, buffer, -1)) return;
    std::string name = ReadAttribute(tag, "file");
    if (CFileName(name).GetExtension().empty()) name += ".png";
    (void)WriteToSaveFolder(name, buffer.data.get(), buffer.size, m_charset);  // a file that cannot be made is skipped
}

void CVelmora::TagLyshader(CScriptBlock& tag, bool) {
    CVelmoraPackFile file;
    if (file.Open(ReadAttribute(tag, "file"))) return ReportScriptError(1, tag, "指定されたファイルが見つかりません。");
    std::string text(static_cast<size_t>(std::max(file.GetSize(), 0)), '\0');
    text.resize(file.Read(text.data(), text.size()));
    const std::string error = m_stage->GetRenderer()->CompileShader(ReadAttribute(tag, "id"), text);
    if (!error.empty()) ReportScriptError(1, tag, "シェーダーのコンパイルに失敗しました。\n%s", error.c_str());
}

}  // namespace velmora
