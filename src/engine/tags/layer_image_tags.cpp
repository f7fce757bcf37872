// The tags that work on a layer's picture: "lyedit" changes its pixels,
// "lysave" writes it as a PNG file into the save folder, and "lyshader"
// compiles a pixel shader that "lyprop" can select by name.
#include <algorithm>
#include <memory>
#include <new>
#include <string>

#include "display/graphics_renderer.h"
#include "stage/stage.h"
#include "graphics/velmora_layer.h"
#include "resources/pack_file.h"
#include "resources/replacing_file.h"
#include "save/save_data.h"
#include "engine/velmora.h"
#include "engine/tags/layer_lookup.h"
#include "engine/tags/save_folder_png.h"
#include "engine/tags/tag_attributes.h"
#include "engine/tags/tag_table.h"

namespace velmora {

namespace {
const TagEntry kLayerImageTags[] = {
    {"lyedit", &CVelmora::TagLyedit, "id mode color:color file left top"},
    {"lysave", &CVelmora::TagLysave, "id file"},
    {"lyshader", &CVelmora::TagLyshader, "id file"},
};

// The compiler's own words for a shortage, for a shader file whose text cannot be held.
constexpr char kNoMemoryForShader[] = "there is not enough memory to compile the shader";
}  // namespace

TagTable LayerImageTags() { return kLayerImageTags; }

void CVelmora::TagLyedit(CScriptBlock& tag, bool replay) {
    const std::string id = ReadAttribute(tag, "id");
    const auto node = FindLayerNode(*m_stage, id);
    if (!node) return ReportScriptError(1, tag, kLayerNotFound);
    std::string error;
    node->Edit(error, tag.GetAttributes());
    // The layer's texts are ours, in UTF-8, as the shader compiler's below.
    if (!error.empty()) ReportScriptError(1, tag, "%s", Utf8ToScript(error).c_str());
    // Layers made during a debug skip have no picture: the edit must still be redone after a load.
    if (!replay && (error.empty() || m_debugSkipTarget != 0)) m_saveData->GetLayerTags()[id].push_back(tag);
}

void CVelmora::TagLysave(CScriptBlock& tag, bool) {
    const auto node = FindLayerNode(*m_stage, ReadAttribute(tag, "id"));
    if (!node) return ReportScriptError(1, tag, kLayerNotFound);
    const std::shared_ptr<ISurface> surface = node->GetSurface();
    if (!surface) return ReportScriptError(1, tag, "このレイヤーにはサーフェイスがありません。");
    // A file that cannot be made is skipped, with the reason in the log.
    std::string failure;
    if (SavePngToSaveFolder(*surface, ReadAttribute(tag, "file"), m_charset, failure))
        ReportScriptError(1, tag, kCannotWriteFileFormat, failure.c_str());
}

void CVelmora::TagLyshader(CScriptBlock& tag, bool) {
    CVelmoraPackFile file;
    if (file.Open(ReadAttribute(tag, "file"))) return ReportScriptError(1, tag, "指定されたファイルが見つかりません。");
    std::string text;
    try {  // the file's whole text, of the size it declares
        text.resize(static_cast<size_t>(std::max(file.GetSize(), 0)));
    } catch (const std::bad_alloc&) {
        return ReportScriptError(1, tag, "シェーダーのコンパイルに失敗しました。\n%s", kNoMemoryForShader);
    }
    text.resize(file.Read(text.data(), text.size()));
    const std::string error = m_stage->GetRenderer()->CompileShader(ReadAttribute(tag, "id"), text);
    if (!error.empty()) ReportScriptError(1, tag, "シェーダーのコンパイルに失敗しました。\n%s", Utf8ToScript(error).c_str());
}

}  // namespace velmora
