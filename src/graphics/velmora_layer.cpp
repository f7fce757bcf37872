// The script's layer nodes: construction, the video step of the render
// passes, name collection, tweens, dragging suspension and giving images back.
#include "graphics/velmora_layer.h"

#include <algorithm>
#include <vector>

#include "display/tween_registry.h"
#include "graphics/layer_properties.h"
#include "graphics/surface_manager.h"
#include "graphics/video_layer.h"

namespace velmora {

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

// A back page is a clone that shares its surfaces with the current page, and
// animation frames may share theirs: each distinct surface goes back once, as
// it was taken once, so that the manager's count of another user stays right.
void CVelmoraLayer::ReleaseSurfaces() {
    std::vector<ISurface*> held;
    const auto hold = [&held](const std::shared_ptr<ISurface>& surface) {
        if (surface && std::find(held.begin(), held.end(), surface.get()) == held.end()) {
            held.push_back(surface.get());
        }
    };
    const auto holdPage = [&hold](ILayer& page) {
        hold(page.GetSurface());
        hold(page.GetMask());
    };
    if (GetKind() == kContainer) {
        hold(GetMask());
    } else {
        holdPage(*GetPage(GetCurrentPageIndex()));
        if (GetBackPageIndex() != GetCurrentPageIndex()) holdPage(*GetPage(GetBackPageIndex()));
    }
    for (ISurface* surface : held) m_surfaceManager->Release(surface);
}

std::unique_ptr<IDisplayObject> CVelmoraLayer::Clone(bool deep) {
    auto clone = std::make_unique<CVelmoraLayer>(GetRenderer(), m_surfaceManager);
    if (deep) {
        clone->CopyFrom(*this);
        clone->m_propertyAlpha = m_propertyAlpha;
        clone->m_video = m_video;
        clone->m_singlePage = m_singlePage;
        clone->m_tweenIds = m_tweenIds;
        clone->m_dragSuspended = m_dragSuspended;
    }
    return clone;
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
