// "anime": a frame animation built in steps: "init" makes the layer with its
// first frame, each "add" a frame starting at a time, "end" the loop point.
#include "display/animation_layer.h"
#include "display/graphics_renderer.h"
#include "graphics/layer_properties.h"
#include "stage/stage.h"
#include "graphics/surface.h"
#include "graphics/surface_manager.h"
#include "graphics/velmora_layer.h"
#include "resources/pack_file.h"
#include "save/save_data.h"
#include "engine/velmora.h"
#include "engine/tags/file_cause.h"
#include "engine/tags/layer_lookup.h"
#include "engine/tags/tag_attributes.h"
#include "engine/tags/tag_table.h"

namespace velmora {

namespace {
const TagEntry kAnimationTags[] = {
    {"anime", &CVelmora::TagAnime, "id mode file mask loop time " VELMORA_LAYER_PROPERTY_ATTRIBUTES},
};

enum { kInit, kAdd, kEnd };
constexpr char kAnimationNotFound[] = "指定されたアニメーションが見つかりません。";
constexpr char kBadMode[] = "modeパラメータが不正です。";

// A frame that no animation holds gives its images back: no node would.
void GiveBack(CSurfaceManager& surfaces, ILayer& frame) {
    if (const auto picture = frame.GetSurface()) surfaces.Release(picture.get());
    if (const auto mask = frame.GetMask()) surfaces.Release(mask.get());
}
}  // namespace

TagTable AnimationTags() { return kAnimationTags; }

// The frame of "init" and "add": its picture, mask and own properties; null
// (reported) when a picture does not load.
std::shared_ptr<ILayer> CVelmora::MakeAnimationFrame(CScriptBlock& tag) {
    CSurfaceManager& surfaces = *m_stage->GetSurfaceManager();
    const CFileSearch search;  // the picture, its mask and why one did not load: their folders walked once
    std::shared_ptr<ISurface> picture = surfaces.GetSurface(ReadAttribute(tag, "file"));
    if (!picture) {
        ReportScriptError(1, tag, kFileNotLoaded, UnloadedPictureCause(tag, "file").c_str());
        return nullptr;
    }
    std::shared_ptr<ISurface> mask;
    if (HasAttribute(tag, "mask")) {
        mask = surfaces.GetMask(ReadAttribute(tag, "mask"));
        if (!mask) {
            surfaces.Release(picture.get());
            ReportScriptError(1, tag, kFileNotLoaded, UnloadedPictureCause(tag, "mask").c_str());
            return nullptr;
        }
    }
    std::shared_ptr<ILayer> frame = MakeImageLayer(*m_stage, std::move(picture), std::move(mask));
    SetLayerPropertiesFromTag(frame, tag.GetAttributes());
    return frame;
}

void CVelmora::TagAnime(CScriptBlock& tag, bool replay) {
    const std::string id = ReadAttribute(tag, "id");
    const int mode = ReadChoice(tag, "mode", {"init", "add", "end"});
    if (m_debugSkipTarget != 0) {
        // As "lyc" does while skipping; every mode is still recorded for the load that follows.
        if (mode == kInit) {
            (void)RemoveLayerAt(tag, replay);
            if (PutLayerNode(*m_stage, id, m_stage->GetRenderer()->CreateLayer()))
                return ReportScriptError(1, tag, kLayerNotFound);
        }
    } else {
        if (mode == kNoChoice) return ReportScriptError(1, tag, kBadMode);
        std::shared_ptr<ILayer> frame;  // "end" adds an empty one: the loop point
        if (mode != kEnd && !(frame = MakeAnimationFrame(tag))) return;
        CSurfaceManager& surfaces = *m_stage->GetSurfaceManager();
        if (mode == kInit) {
            auto animation = std::make_shared<CAnimationLayer>();
            animation->SetFirstFrame(frame);
            if (HasAttribute(tag, "loop")) animation->SetLoopCount(ReadInteger(tag, "loop"));
            (void)RemoveLayerAt(tag, replay);
            if (PutLayerNode(*m_stage, id, animation)) return ReportScriptError(1, tag, kLayerNotFound);
        } else {
            const auto node = FindLayerNode(*m_stage, id);
            const auto animation = node ? std::dynamic_pointer_cast<CAnimationLayer>(node->GetBackPage()) : nullptr;
            if (!animation) {
                if (frame) GiveBack(surfaces, *frame);
                return ReportScriptError(1, tag, kAnimationNotFound);
            }
            const int32_t time = ReadInteger(tag, "time");
            animation->AddFrame(frame, static_cast<uint32_t>(time));
            if (time == 0 && frame) GiveBack(surfaces, *frame);  // the first frame stays: this one is dropped
        }
    }
    if (replay) return;
    CSaveData::BlockList& record = m_saveData->GetLayerTags()[id];
    if (mode == kInit) record.clear();  // as "lyc": the animation starts its layer's record
    record.push_back(tag);
}

}  // namespace velmora
