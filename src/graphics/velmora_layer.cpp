// The script's layer nodes: construction, the video step of the render
// passes, name collection, tweens, dragging suspension and giving images back.
#include "graphics/velmora_layer.h"

#include <algorithm>
#include <vector>

#include "display/animation_layer.h"
#include "display/tween_registry.h"
#include "graphics/layer_properties.h"
#include "graphics/surface_manager.h"
#include "graphics/video_layer.h"

namespace velmora {

namespace {

// One entry per use that layer holds: its image and its mask, except those
// that shared (the current page, whose images a cloned back page still holds) shows.
void CountOwnImages(ILayer& layer, ILayer* shared, std::vector<ISurface*>& uses) {
    for (const std::shared_ptr<ISurface>& image : {layer.GetSurface(), layer.GetMask()}) {
        if (!image) continue;
        if (shared && (image == shared->GetSurface() || image == shared->GetMask())) continue;
        uses.push_back(image.get());
    }
}

}  // namespace

CVelmoraLayer::CVelmoraLayer(std::shared_ptr<IGraphicsRenderer> renderer,
                             std::shared_ptr<CSurfaceManager> surfaceManager)
    : CLayerSet(std::move(renderer)), m_surfaceManager(std::move(surfaceManager)) {}

CVelmoraLayer::CVelmoraLayer(std::shared_ptr<IGraphicsRenderer> renderer,
                             std::shared_ptr<CSurfaceManager> surfaceManager, std::shared_ptr<ILayer> page)
    : CLayerSet(std::move(renderer), std::move(page)), m_surfaceManager(std::move(surfaceManager)) {}

CVelmoraLayer::CVelmoraLayer(std::shared_ptr<IGraphicsRenderer> renderer,
                             std::shared_ptr<CSurfaceManager> surfaceManager, std::shared_ptr<ILayer> page,
                             bool singlePage)
    : CLayerSet(std::move(renderer), std::move(page)), m_surfaceManager(std::move(surfaceManager)),
      m_singlePage(singlePage) {}

CVelmoraLayer::CVelmoraLayer(std::shared_ptr<IGraphicsRenderer> renderer,
                             std::shared_ptr<CSurfaceManager> surfaceManager, std::shared_ptr<ILayer> page,
                             std::shared_ptr<IVideoLayer> video)
    : CLayerSet(std::move(renderer), std::move(page)), m_surfaceManager(std::move(surfaceManager)),
      m_video(std::move(video)) {}

CVelmoraLayer::~CVelmoraLayer() {
    StopTweens();
    if (m_surfaceManager) ReleaseSurfaces();
}

// Images are given back as they were taken: once by each page the tags
// filled and once by each frame of an animation. A back page cloned from the
// current one shares its images, and the clone of an animation shares its
// frames, without taking them again; giving those back a second time would
// let the manager drop or recycle an image that another layer still shows.
void CVelmoraLayer::ReleaseSurfaces() {
    if (GetKind() == kContainer) {
        if (const auto mask = GetMask()) m_surfaceManager->Release(mask.get());
        return;
    }
    std::vector<ISurface*> uses;   // one entry per use to give back
    std::vector<ILayer*> frames;   // frames already counted
    const auto countPage = [&](ILayer& page, ILayer* shared) {
        auto* animation = dynamic_cast<CAnimationLayer*>(&page);
        if (!animation) {
            CountOwnImages(page, shared, uses);
            return;
        }
        for (const auto& entry : animation->GetFrames()) {
            ILayer* frame = entry.second.get();
            if (!frame || std::find(frames.begin(), frames.end(), frame) != frames.end()) continue;
            frames.push_back(frame);
            CountOwnImages(*frame, nullptr, uses);
        }
    };
    ILayer& current = *GetPage(GetCurrentPageIndex());
    countPage(current, nullptr);
    if (GetBackPageIndex() != GetCurrentPageIndex()) countPage(*GetPage(GetBackPageIndex()), &current);
    for (ISurface* image : uses) m_surfaceManager->Release(image);
}

void CVelmoraLayer::ReleaseBackPageImages() {
    if (!m_surfaceManager || GetBackPageIndex() == GetCurrentPageIndex()) return;
    ILayer& back = *GetPage(GetBackPageIndex());
    if (dynamic_cast<CAnimationLayer*>(&back)) return;  // its frames keep their images
    std::vector<ISurface*> uses;
    CountOwnImages(back, GetPage(GetCurrentPageIndex()).get(), uses);
    for (ISurface* image : uses) m_surfaceManager->Release(image);
}

std::unique_ptr<IDisplayObject> CVelmoraLayer::Clone(bool deep) {
    if (!deep) return std::make_unique<CVelmoraLayer>(GetRenderer(), m_surfaceManager);
    return std::unique_ptr<CVelmoraLayer>(new CVelmoraLayer(*this));
}

// A hidden page, or one scaled to nothing, does not advance its movie.
void CVelmoraLayer::UpdateVideo(ILayer& page) {
    if (!m_video || !page.GetVisible() || !(page.GetScaleX() > 0.0f) || !(page.GetScaleY() > 0.0f)) return;
    m_video->Update();
    AddChangeFlags(kChangeContent);
}

void CVelmoraLayer::Render(const CMatrix2D& parent, float parentAlpha) {
    UpdateVideo(*GetPage(GetCurrentPageIndex()));
    CLayerSet::Render(parent, parentAlpha);
}

void CVelmoraLayer::RenderBackPage(const CMatrix2D& parent, float alpha) {
    UpdateVideo(*GetPage(GetBackPageIndex()));
    CLayerSet::RenderBackPage(parent, alpha);
}

std::shared_ptr<ILayer> CVelmoraLayer::PrepareBackPage() {
    if (m_singlePage) return GetPage(GetCurrentPageIndex());
    return CLayerSet::PrepareBackPage();
}

bool CVelmoraLayer::HasChanges(bool back) { return m_video != nullptr || CLayerSet::HasChanges(back); }

void CVelmoraLayer::SetHandlerEnabled(int kind, bool enabled) {
    if (GetKind() != kContainer) {
        CLayerSet::SetHandlerEnabled(kind, enabled);
        return;
    }
    for (auto& entry : GetChildren()) entry.second->SetHandlerEnabled(kind, enabled);
    if (&GetBackChildren() != &GetChildren()) {
        for (auto& entry : GetBackChildren()) entry.second->SetHandlerEnabled(kind, enabled);
    }
}

void CVelmoraLayer::CollectNamedLayers(const std::string& path, NameMap& out) {
    auto node = std::dynamic_pointer_cast<CVelmoraLayer>(FindLayer(path));
    if (!node) return;
    out[path] = node;
    if (node->GetKind() == kContainer) node->CollectChildren(out, path + ".");
}

void CVelmoraLayer::CollectChildren(NameMap& out, const std::string& prefix) {
    for (const auto& entry : GetBackChildren()) {
        auto child = std::dynamic_pointer_cast<CVelmoraLayer>(entry.second);
        if (!child) continue;  // the tree holds only script nodes; anything else has no name to give
        const std::string name = prefix + entry.first;
        out[name] = child;
        if (child->GetKind() == kContainer) child->CollectChildren(out, name + ".");
    }
}

void CVelmoraLayer::SetProperties(const CScriptBlock::Attributes& attributes) {
    SetLayerPropertiesFromTag(PrepareBackPage(), attributes);
}

// The ids are walked in a copy: a tween's finish action may add to or stop this node's tweens.
void CVelmoraLayer::StopTweens() {
    const std::set<uint32_t> ids = m_tweenIds;
    for (uint32_t id : ids) StopTween(id);
    m_tweenIds.clear();
}

void CVelmoraLayer::FinishTweens() {
    const std::set<uint32_t> ids = m_tweenIds;
    for (uint32_t id : ids) FinishTween(id);
    m_tweenIds.clear();
}

bool CVelmoraLayer::IsTweened() const {
    return std::any_of(m_tweenIds.begin(), m_tweenIds.end(), IsTweenRunning);
}

bool CVelmoraLayer::IsVideoPlaying() { return m_video && m_video->IsPlaying(); }

void CVelmoraLayer::SuspendDragging(bool suspend) {
    if (GetKind() == kContainer) {
        for (const auto& entry : GetBackChildren()) {
            if (auto child = std::dynamic_pointer_cast<CVelmoraLayer>(entry.second)) child->SuspendDragging(suspend);
        }
        return;
    }
    const auto apply = [&](int index) {
        ILayer& page = *GetPage(index);
        if (suspend && page.GetDraggable()) {
            m_dragSuspended[index] = true;
            page.SetDraggable(false);
        } else if (!suspend && m_dragSuspended[index]) {
            m_dragSuspended[index] = false;
            page.SetDraggable(true);
        }
    };
    apply(GetCurrentPageIndex());
    if (GetBackPageIndex() != GetCurrentPageIndex()) apply(GetBackPageIndex());
}

}  // namespace velmora
