// Putting layers into the stage's tree, taking them out and moving them:
// "lyc", "lydel" (also "animedel") and "lyrename", with their layer records.
#include <string>
#include <utility>
#include <vector>

#include "display/graphics_renderer.h"
#include "stage/stage.h"
#include "graphics/surface.h"
#include "graphics/surface_manager.h"
#include "graphics/velmora_layer.h"
#include "platform/picture_size.h"
#include "resources/number_parsing.h"
#include "resources/pack_file.h"
#include "save/save_data.h"
#include "engine/velmora.h"
#include "engine/tags/file_cause.h"
#include "engine/tags/layer_lookup.h"
#include "engine/tags/tag_attributes.h"
#include "engine/tags/tag_table.h"

namespace velmora {

namespace {
const TagEntry kLayerCreationTags[] = {
    {"lyc", &CVelmora::TagLyc, "id file width height color:color mask"},
    {"lydel", &CVelmora::TagLydel, "id"},
    {"animedel", &CVelmora::TagLydel, "id"},  // an animation is a node like any other
    {"lyrename", &CVelmora::TagLyrename, "id to"},
};

// The filled rectangle that "lyc" makes when its file gives no picture; null
// when "width", "height" or "color" is missing, or when the rectangle cannot
// be made, which cause then says. Six colour digits (or "0x" and six) are
// opaque RGB; any other length is ARGB with its own alpha.
std::shared_ptr<ISurface> MakeRectangle(CScriptBlock& tag, IGraphicsRenderer& renderer, std::string& cause) {
    for (const char* key : {"width", "height", "color"}) {
        if (!HasAttribute(tag, key)) return nullptr;
    }
    const std::string color = ReadAttribute(tag, "color");
    const bool opaque = IsOpaqueColorText(color);
    const uint32_t pixel = ArgbColorOf(color);
    const int32_t width = ReadInteger(tag, "width"), height = ReadInteger(tag, "height");
    std::shared_ptr<ISurface> surface = renderer.CreateSurface();
    if (surface->Create(width, height, opaque ? kFormatOpaque : kFormatAlpha, 0)) {
        cause = "a rectangle of " + std::to_string(width) + " x " + std::to_string(height) + ": ";
        if (width < 0 || height < 0)
            cause += "a side below 0";
        else if (!platform::IsPictureSizeAllowed(width, height))
            cause += "beyond the largest picture, " + std::to_string(platform::kMaxPictureSide) +
                     " pixels a side and " + std::to_string(platform::kMaxPicturePixels) + " in all";
        else
            cause += "there is not enough memory for it";
        return nullptr;
    }
    surface->MarkDirty();
    surface->Fill(pixel);
    surface->ExtendEdges();
    return surface;
}

// Why neither the file nor the rectangle gave "lyc" a picture: the file's
// cause, and the rectangle's when one was asked for (alone, without a file).
std::string NoPictureCause(const CScriptBlock& tag, const std::string& rectangleCause) {
    if (rectangleCause.empty()) return UnloadedPictureCause(tag, "file");
    if (tag.GetAttribute("file").empty()) return rectangleCause;
    return UnloadedPictureCause(tag, "file") + "; " + rectangleCause;
}

// Renames a map entry, replacing whatever the new name held.
template <typename TMap>
void RenameEntry(TMap& map, const std::string& from, const std::string& to) {
    auto entry = map.extract(from);
    if (!entry) return;
    map.erase(to);
    entry.key() = to;
    map.insert(std::move(entry));
}
}  // namespace

TagTable LayerCreationTags() { return kLayerCreationTags; }

void CVelmora::TagLyc(CScriptBlock& tag, bool replay) {
    const std::string id = ReadAttribute(tag, "id");
    CStage& stage = *m_stage;
    if (m_debugSkipTarget != 0) {
        // Nothing is loaded while skipping to a position; a load after it rebuilds the picture.
        (void)RemoveLayerAt(tag, replay);
        if (PutLayerNode(stage, id, stage.GetRenderer()->CreateLayer())) return ReportScriptError(1, tag, kLayerNotFound);
    } else {
        CSurfaceManager& surfaces = *stage.GetSurfaceManager();
        const CFileSearch search;  // the picture, its mask and why one did not load: their folders walked once
        std::shared_ptr<ISurface> picture = surfaces.GetSurface(ReadAttribute(tag, "file"));
        std::string rectangleCause;
        if (!picture) picture = MakeRectangle(tag, *stage.GetRenderer(), rectangleCause);
        if (!picture) return ReportScriptError(1, tag, kFileNotLoaded, NoPictureCause(tag, rectangleCause).c_str());
        std::shared_ptr<ISurface> mask;
        if (HasAttribute(tag, "mask")) {
            mask = surfaces.GetMask(ReadAttribute(tag, "mask"));
            if (!mask || mask->GetFormat() != kFormat8Bit) {
                if (mask) surfaces.Release(mask.get());  // a mask of the wrong kind is given back too
                surfaces.Release(picture.get());
                if (mask) return ReportScriptError(1, tag, kFileNotLoaded, "the mask is not a grey picture");
                return ReportScriptError(1, tag, kFileNotLoaded, UnloadedPictureCause(tag, "mask").c_str());
            }
        }
        std::shared_ptr<ILayer> layer = MakeImageLayer(stage, std::move(picture), std::move(mask));
        (void)RemoveLayerAt(tag, replay);  // only now: a failed "lyc" leaves the old layer alone
        // Below a single layer there is no place: a record would rebuild a layer that never was.
        if (PutLayerNode(stage, id, std::move(layer))) return ReportScriptError(1, tag, kLayerNotFound);
    }
    if (!replay) m_saveData->GetLayerTags()[id] = {tag};  // later tags of the layer join this list
}

void CVelmora::TagLydel(CScriptBlock& tag, bool replay) {
    // Titles delete layers that may not be there yet: said at level 2 only.
    if (RemoveLayerAt(tag, replay)) ReportScriptError(2, tag, kLayerNotFound);
}

bool CVelmora::RemoveLayerAt(CScriptBlock& tag, bool replay) {
    std::vector<std::string> paths;
    m_stage->CollectLayerNames(ReadAttribute(tag, "id"), &paths);
    if (!replay)
        for (const std::string& path : paths) m_saveData->GetLayerTags().erase(path);
    return paths.empty();
}

void CVelmora::TagLyrename(CScriptBlock& tag, bool replay) {
    const std::string id = ReadAttribute(tag, "id");
    const std::string to = ReadAttribute(tag, "to");
    CVelmoraLayer& root = *m_stage->GetRootLayer();
    const std::shared_ptr<CLayerSet> node = root.FindLayer(id);
    if (!node) return ReportScriptError(1, tag, kLayerNotFound);
    std::vector<std::string> paths;
    m_stage->CollectLayerNames(id, &paths);
    root.SetChild(to, node);
    if (root.FindLayer(to) != node) {
        // "to" lies below a single layer, which holds no children: the layer must not be lost.
        root.SetChild(id, node);
        return ReportScriptError(1, tag, kLayerNotFound);
    }
    if (replay) return;

    // The moving lists leave first: a new path may be the old path of another one.
    CSaveData::BlockLists& records = m_saveData->GetLayerTags();
    std::vector<std::pair<std::string, CSaveData::BlockList>> moving;
    for (const std::string& path : paths) {
        auto record = records.extract(path);
        if (record) moving.emplace_back(path, std::move(record.mapped()));
    }
    // The layers that stood at "to" are gone: a load must not bring them back.
    const std::string below = to + ".";
    for (auto record = records.begin(); record != records.end();) {
        const bool replaced = record->first == to || record->first.compare(0, below.size(), below) == 0;
        record = replaced ? records.erase(record) : std::next(record);
    }
    for (auto& [path, list] : moving) {
        const std::string moved = to + path.substr(id.size());
        for (CScriptBlock& recorded : list) recorded.SetAttribute("id", moved);
        records[moved] = std::move(list);
        // A message layer moves with its name only where the layer was recorded.
        if (m_stage->GetTextLayerSets().count(path) == 0) continue;
        RenameEntry(m_stage->GetTextLayerSets(), path, moved);
        RenameEntry(m_stage->GetTextLayerTweens(), path, moved);
        m_saveData->MoveMessageLayerRecords(path, moved);
    }
}

}  // namespace velmora
