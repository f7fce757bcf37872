// The node of the script's layer tree: a two-page layer set that also knows
// the surface manager its images came from (to give them back when it dies),
// an optional movie that drives its page, the tweens that animate it, and a
// switch that suspends dragging while the message window is hidden; and the
// one-off pixel edits (colour filters, an image drawn over) of its images.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

#include "display/layer_set.h"
#include "resources/script_block.h"

namespace velmora {

class CSurfaceManager;
class ISurface;
class IVideoLayer;

class CVelmoraLayer : public CLayerSet {
public:
    // Every node below one, under its dotted path.
    using NameMap = std::unordered_map<std::string, std::shared_ptr<CVelmoraLayer>>;

    // A container: the stage's root, group nodes and clones.
    CVelmoraLayer(std::shared_ptr<IGraphicsRenderer> renderer, std::shared_ptr<CSurfaceManager> surfaceManager);
    // A single layer around page (an image, animation or character layer).
    CVelmoraLayer(std::shared_ptr<IGraphicsRenderer> renderer, std::shared_ptr<CSurfaceManager> surfaceManager,
                  std::shared_ptr<ILayer> page);
    // singlePage: property changes go to the page at once, never to a back page (message layers).
    CVelmoraLayer(std::shared_ptr<IGraphicsRenderer> renderer, std::shared_ptr<CSurfaceManager> surfaceManager,
                  std::shared_ptr<ILayer> page, bool singlePage);
    // A single layer whose page shows what video plays into its surface.
    CVelmoraLayer(std::shared_ptr<IGraphicsRenderer> renderer, std::shared_ptr<CSurfaceManager> surfaceManager,
                  std::shared_ptr<ILayer> page, std::shared_ptr<IVideoLayer> video);
    // Stops the node's tweens and gives its images back to the surface manager as often as they
    // were taken: once per page the tags filled, once per animation frame, never for a clone's share.
    ~CVelmoraLayer() override;

    // A new container on the same renderer and manager; deep shares this node's pages, children and video.
    std::unique_ptr<IDisplayObject> Clone(bool deep) override;
    // A visible, not flattened page advances its video first.
    void Render(const CMatrix2D& parent, float parentAlpha) override;
    void RenderBackPage(const CMatrix2D& parent, float alpha) override;
    std::shared_ptr<ILayer> PrepareBackPage() override;  // the current page for a single-page node
    bool HasChanges(bool back) override;                 // always while a video is attached
    // A container passes it to its children, never to its own page.
    void SetHandlerEnabled(int kind, bool enabled) override;

    // out[path] = the node at path, and every node below it as path.name...
    virtual void CollectNamedLayers(const std::string& path, NameMap& out);
    // out[prefix + name] = every node below this one, from the back child maps.
    virtual void CollectChildren(NameMap& out, const std::string& prefix);
    virtual void CollectChildren(NameMap& out) { CollectChildren(out, std::string()); }
    virtual std::shared_ptr<IVideoLayer> GetVideo() { return m_video; }
    // Tag attributes in script units, applied to the page that the next flip shows.
    virtual void SetProperties(const CScriptBlock::Attributes& attributes);
    virtual void AddTween(uint32_t id) { m_tweenIds.insert(id); }
    virtual void StopTweens();    // ids that already ended are ignored
    virtual void FinishTweens();
    virtual bool IsTweened() const;  // a tween of the node still runs
    virtual bool IsVideoPlaying();
    // True takes dragging away from the draggable pages below; false gives it back to those.
    virtual void SuspendDragging(bool suspend);

    // Changes the pixels of the node's image, or of every frame of its
    // animation, by "mode" (see ApplyColorFilter). An image that other layers
    // share through the surface manager is copied first. result: empty on
    // success, else the message the script sees.
    virtual void Edit(std::string& result, const CScriptBlock::Attributes& attributes);
    // One edit of one 32-bit surface: "mode" is exactly "negative", "gray",
    // "sepia", "add", "multiply" (with "color") or "blend" (the image "file"
    // at "left", "top"); any other mode succeeds and changes nothing.
    virtual void ApplyColorFilter(std::string& result, const std::shared_ptr<ISurface>& surface,
                                  const CScriptBlock::Attributes& attributes);

    float GetPropertyAlpha() const { return m_propertyAlpha; }  // 0..1
    // The property tag's word is newer than any alpha kept at a hiding.
    void SetPropertyAlpha(float alpha) {
        m_propertyAlpha = alpha;
        m_hiddenAlpha.reset();
    }
    // Hiding the layer with the message window or the back-log keeps the
    // alpha it shows (a tween may have set it, not the property tag), the
    // first hiding's until it is shown again; showing it fades back to that
    // alpha, or to the property alpha when nothing was kept.
    void KeepHiddenAlpha() {
        if (!m_hiddenAlpha) m_hiddenAlpha = GetAlpha();
    }
    float TakeShownAlpha() {
        const float alpha = m_hiddenAlpha.value_or(m_propertyAlpha);
        m_hiddenAlpha.reset();
        return alpha;
    }

private:
    CVelmoraLayer(const CVelmoraLayer&) = default;  // Clone's: shares the pages, children, video and tween ids
    CVelmoraLayer& operator=(const CVelmoraLayer&) = delete;
    // Advances the video into page, when page is shown at all.
    void UpdateVideo(ILayer& page);
    void ReleaseSurfaces();
    // The back page's uses of images that the current page does not show
    // too, given back: setting the node's surface replaces both pages' images.
    void ReleaseBackPageImages();
    // Edits the image that owner (this node, or a frame of its animation when
    // isFrame) shows, unless edited already holds it. True when the edit must
    // stop: result then holds the message, if any.
    bool EditImageOf(ILayer& owner, bool isFrame, std::set<ISurface*>& edited,
                     const CScriptBlock::Attributes& attributes, std::string& result);
    // The surface owner shows that this node may change: image itself when no
    // other layer uses it, else a copy that replaces it in owner. Null, with
    // result set, when the copy cannot be made.
    std::shared_ptr<ISurface> MakePrivate(ILayer& owner, const std::shared_ptr<ISurface>& image, std::string& result);
    void BlendImage(std::string& result, ISurface& surface, const CScriptBlock::Attributes& attributes);

    float m_propertyAlpha = 1.0f;  // the alpha the property tag last gave: showing fades back to it
    std::optional<float> m_hiddenAlpha;  // what the layer showed when it was hidden, until shown
    std::shared_ptr<CSurfaceManager> m_surfaceManager;
    std::shared_ptr<IVideoLayer> m_video;
    bool m_singlePage = false;
    std::set<uint32_t> m_tweenIds;        // ascending: stopped in that order
    std::array<bool, 2> m_dragSuspended{};  // by page index: the page was draggable when suspended
};

}  // namespace velmora
