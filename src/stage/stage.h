// The stage: the owner of everything on the screen. It chooses the renderer,
// holds the image loaders, the surface manager, the script's root layer, the
// transition layer, the letterbox bars, the widgets and the message-layer
// sets, maps the game's logical screen onto the window with one uniform
// scale and a centring margin, and runs the update and render passes.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "display/matrix_2d.h"

namespace velmora {

class CFileFactory;
class CGameWindow;
class CImageLoaders;
class CLinkableTextLayer;
class CSurface;
class CSurfaceManager;
class CVelmoraLayer;
class CVideo;
class IDisplayObject;
class IGraphicsRenderer;
class ILayer;
class ISurface;

class CStage {
public:
    enum : int { kNoTransition = 0, kCrossFade = 1, kRuleTransition = 2 };  // transition modes
    // Power saving: 1 draws only when something changed, 2 draws once and
    // then behaves as 1, any other value draws every frame. A frame that
    // would show the picture the window already shows is skipped under
    // every value but 2.
    enum : int { kDrawWhenChanged = 1, kDrawOnce = 2 };
    struct STextLayerSet {
        std::shared_ptr<CLinkableTextLayer> textLayer;
        bool attached = false;  // hangs in the root layer's tree, which draws it
    };
    using TextLayerSets = std::map<std::string, STextLayerSet>;  // "" is the default message layer
    using TweenIdSets = std::map<std::string, std::set<uint32_t>>;  // tween numbers
    using Widgets = std::map<std::string, std::shared_ptr<IDisplayObject>>;
    // The engine's own controls (text field, input dialog), drawn over everything in window pixels, by owner.
    using Overlays = std::map<const void*, std::shared_ptr<ILayer>>;

    // Chooses the renderer for the window (null: a renderer without a back buffer).
    explicit CStage(CGameWindow* window);
    // On a renderer the caller has chosen and initialised.
    CStage(CGameWindow* window, std::shared_ptr<IGraphicsRenderer> renderer);
    CStage(const CStage&) = delete;
    CStage& operator=(const CStage&) = delete;
    virtual ~CStage();  // StopTextLayerTweens

    // Scale, margins, matrices, letterbox bars and the mouse mapping from the
    // renderer's size and the logical size.
    virtual void UpdateLayout();
    // The renderer's back buffer takes the window's client size, and the
    // layout follows (the window was resized or went full screen).
    void FollowWindow();
    virtual void Update();      // nothing while a transition runs
    virtual void Render();      // draws and presents, unless nothing changed, power saving or a movie says not to
    // The picture changed in a way no root can report (the window lost it,
    // the layout moved everything): the next frame is drawn, and whole.
    void RequestRedraw() { m_redrawWhole = true; }
    // The checking mode of skipped frames (VELMORA_CHECK_SKIPPED_FRAMES set
    // and not "0"): every frame the render pass skips, and every frame the
    // renderer drew only in part, is drawn in full all the same, into a
    // target of the mode's own, and compared with the picture the window
    // shows. A difference calls report, once for each picture shown. The
    // stage, its roots and the window are left as the mode found them, so a
    // game shows the same pictures with it on or off.
    bool IsCheckingSkippedFrames() const { return m_checkSkippedFrames; }
    void SetSkippedFrameReport(std::function<void()> report) { m_skippedFrameReport = std::move(report); }
    virtual void Invalidate();  // ends a transition with a flip; the next frame is drawn
    virtual void SetTransitionStep(int step) { m_transitionStep = step; }
    // The screen copy without its letterbox margins, scaled to the size; empty without a copy.
    virtual std::shared_ptr<CSurface> CaptureScaled(int width, int height);
    // Creates or re-selects the message-layer set of that name and makes it the
    // current message layer: attach > 0 puts it into the root layer's tree,
    // attach < 0 takes it out, 0 leaves it where it is.
    virtual void CreateTextLayerSet(const std::string& name, int attach);
    // Removes the layer at the dotted path from the root layer, appending to
    // names (when given) the full name of every layer that goes with it.
    virtual void CollectLayerNames(const std::string& path, std::vector<std::string>* names);
    // Stops the tweens started on each message-layer set (numbers no longer registered are ignored).
    virtual void StopTextLayerTweens();

    std::shared_ptr<IGraphicsRenderer> GetRenderer() const { return m_renderer; }
    const std::shared_ptr<CFileFactory>& GetFileFactory() const { return m_fileFactory; }
    const std::shared_ptr<CImageLoaders>& GetImageLoaders() const { return m_imageLoaders; }
    const std::shared_ptr<CSurfaceManager>& GetSurfaceManager() const { return m_surfaceManager; }
    const std::shared_ptr<CVelmoraLayer>& GetRootLayer() const { return m_rootLayer; }
    void SetRootLayer(std::shared_ptr<CVelmoraLayer> root) { m_rootLayer = std::move(root); }
    const std::shared_ptr<ILayer>& GetTransitionLayer() const { return m_transitionLayer; }
    const std::shared_ptr<ISurface>& GetRuleSurface() const { return m_ruleSurface; }
    void SetRuleSurface(std::shared_ptr<ISurface> surface) { m_ruleSurface = std::move(surface); }
    int GetTransitionMode() const { return m_transitionMode; }
    void SetTransitionMode(int mode) { m_transitionMode = mode; }
    int GetTransitionStep() const { return m_transitionStep; }
    int GetTransitionVague() const { return m_transitionVague; }
    void SetTransitionVague(int vague) { m_transitionVague = vague; }
    void SetBackPageDirty() { m_backPageDirty = true; }
    float GetScale() const { return m_scale; }
    float GetMarginX() const { return m_marginX; }
    float GetMarginY() const { return m_marginY; }
    const CMatrix2D& GetLayoutMatrix() const { return m_layoutMatrix; }
    TextLayerSets& GetTextLayerSets() { return m_textLayerSets; }
    TweenIdSets& GetTextLayerTweens() { return m_textLayerTweens; }
    const std::shared_ptr<CLinkableTextLayer>& GetCurrentTextLayer() const { return m_currentTextLayer; }
    Widgets& GetWidgets() { return m_widgets; }
    const Overlays& GetOverlays() const { return m_overlays; }
    void AddOverlay(const void* owner, std::shared_ptr<ILayer> layer) { m_overlays[owner] = std::move(layer); }
    void RemoveOverlay(const void* owner) { m_overlays.erase(owner); }
    void SetAvoidLayer(std::shared_ptr<ILayer> layer) { m_avoidLayer = std::move(layer); }
    const std::shared_ptr<ILayer>& GetAvoidLayer() const { return m_avoidLayer; }
    int GetPowerSaving() const { return m_powerSaving; }
    void SetPowerSaving(int value) { m_powerSaving = value; }
    const std::shared_ptr<CVideo>& GetVideo() const { return m_video; }
    void SetVideo(std::shared_ptr<CVideo> video) { m_video = std::move(video); }  // another player (tests)
    CGameWindow* GetGameWindow() const { return m_window; }
    bool IsSoftwareRenderer() const { return m_softwareRenderer; }
    // The GPU renderer's Direct3D feature level; 0 for the software renderer.
    int GetFeatureLevel() const;
    int GetWidth() const { return m_logicalWidth; }
    int GetHeight() const { return m_logicalHeight; }
    const std::shared_ptr<ILayer>& GetSideLayer(int index) const { return m_sideLayers[index ? 1 : 0]; }
    const std::shared_ptr<ISurface>& GetSideSurface() const { return m_sideSurface; }
    // The takess tag's copy of the back buffer, with the margins current when it was taken.
    const std::shared_ptr<CSurface>& GetScreenCopy() const { return m_screenCopy; }
    void SetScreenCopyMargins(float x, float y) { m_screenCopyMarginX = x, m_screenCopyMarginY = y; }

    // Image scaling (the GPU renderer at feature level 11_0 only): while the
    // sharpness is 0 or more, a window larger than the logical screen shows
    // the scene drawn at the logical size and enlarged by the renderer's
    // scaler. Setting a sharpness of 0 or more sets the pass up first: true
    // when that fails (the software renderer has none), and nothing changes.
    // A negative sharpness switches scaling off.
    [[nodiscard]] virtual bool SetSharpness(float sharpness);
    float GetSharpness() const { return m_sharpness; }
    const CMatrix2D& GetRenderMatrix() const { return m_renderMatrix; }
    const std::shared_ptr<ISurface>& GetScalingSource() const { return m_scalingSource; }
    const std::shared_ptr<ILayer>& GetScalingOutputLayer() const { return m_scalingOutputLayer; }
    const std::vector<std::shared_ptr<ISurface>>& GetScalingChain() const { return m_scalingChain; }
    const CMatrix2D& GetScalingLayerMatrix() const { return m_scalingLayerMatrix; }

private:
    void Build();  // construction after the renderer is chosen
    std::shared_ptr<CVelmoraLayer> MakeTextLayerNode(const std::shared_ptr<CLinkableTextLayer>& textLayer);
    void CollectRoots(std::vector<IDisplayObject*>& roots);
    bool SceneChanged();  // since the last drawn frame: other roots, or a root's change bits
    bool MustDraw();      // whether this frame shows anything new
    // Every root, into the target (null: the back buffer), without presenting;
    // whole where the renderer may otherwise draw the back buffer only where
    // it changed. True when the back buffer was drawn in part.
    bool DrawFrame(ISurface* target, bool whole);
    void StartFrame(ISurface* target, bool whole);  // a cleared target, or the back buffer's frame
    void RenderRoot(IDisplayObject& root, const CMatrix2D& matrix);  // drawn, its changes taken
    void PresentFrame();
    static bool IsSkippedFrameCheckAsked();  // by the environment; stage_frame_check.cpp
    void CheckSkippedFrame();
    void CheckFrameDrawnInPart();
    // The picture the window shows against the same frame drawn whole into the mode's target.
    void CheckShownPicture(const std::function<void(ISurface& target)>& drawWhole);
    void RenderTransition();  // the back page into the transition layer, which goes over the current page
    void FitBars(float margin, bool fitWidth, int rendererWidth, int rendererHeight);
    void CreateScalingSurfaces();  // construction, for the GPU renderer at feature level 11_0
    void FitScalingOutput(float margin, bool fitWidth, bool fitHeight);
    bool IsScaling() const;        // this frame is drawn at the logical size and enlarged

    // Members in construction order; released in the reverse.
    std::shared_ptr<CFileFactory> m_fileFactory;
    std::shared_ptr<CImageLoaders> m_imageLoaders;
    std::shared_ptr<CSurfaceManager> m_surfaceManager;
    std::shared_ptr<CVelmoraLayer> m_rootLayer;  // the script's named layers: a container with two pages
    std::shared_ptr<ILayer> m_transitionLayer;  // the back page, drawn over the current page
    std::shared_ptr<ISurface> m_ruleSurface;    // 8-bit, the logical size
    int m_transitionMode = kNoTransition;
    int m_transitionStep = 0;
    int m_transitionVague = 32;
    bool m_backPageDirty = true;  // the back page must be drawn into the transition layer again
    float m_scale = 1.0f;         // window pixels per logical pixel
    float m_marginX = 0.0f;       // window position of the logical screen's corner; negative when cut
    float m_marginY = 0.0f;
    TextLayerSets m_textLayerSets;
    TweenIdSets m_textLayerTweens;  // tweens started on a message layer, by its name
    std::shared_ptr<CLinkableTextLayer> m_currentTextLayer;
    Widgets m_widgets;
    Overlays m_overlays;
    std::shared_ptr<ILayer> m_avoidLayer;
    int m_powerSaving = 0;
    bool m_changedBeforeUpdate = false;  // the update pass consumed changes not yet drawn
    bool m_redraw = false;      // a frame is drawn even when no root changed (a flip)
    bool m_redrawWhole = true;  // and drawn whole: the picture changed outside the roots (the layout, the window)
    std::vector<IDisplayObject*> m_roots;        // the next frame's, kept to spare an allocation a frame
    std::vector<IDisplayObject*> m_drawnRoots;   // those the last drawn frame drew; compared, never followed
    bool m_checkSkippedFrames = false;
    std::function<void()> m_skippedFrameReport;
    bool m_shownCaptured = false;                // m_shown holds the picture the window shows
    bool m_shownReported = false;                // the mode reported a difference from m_shown
    std::shared_ptr<ISurface> m_shown;           // the checking mode's pictures
    std::shared_ptr<ISurface> m_drawn;
    std::shared_ptr<ISurface> m_checkTarget;     // a render target of the renderer's kind
    std::shared_ptr<CVideo> m_video;
    CGameWindow* m_window;  // borrowed
    bool m_softwareRenderer = false;
    std::shared_ptr<IGraphicsRenderer> m_renderer;
    int m_logicalWidth = 0;
    int m_logicalHeight = 0;
    bool m_sideCut = false;  // the logical screen overflows the window instead of leaving bars
    std::shared_ptr<ILayer> m_sideLayers[2];   // the first stays at (0, 0); the layout moves the second
    std::shared_ptr<ISurface> m_sideSurface;   // one bar, shown by both side layers
    std::shared_ptr<CSurface> m_sidePicture;   // tiled into the bars; empty when none
    CMatrix2D m_layoutMatrix;                  // logical to window pixels
    CMatrix2D m_renderMatrix;                  // what the roots are drawn with
    const CMatrix2D m_identityMatrix;          // window pixels, or logical pixels off screen
    std::shared_ptr<CSurface> m_screenCopy;
    float m_screenCopyMarginX = 0.0f;
    float m_screenCopyMarginY = 0.0f;
    std::shared_ptr<ISurface> m_scalingSource;       // the scene at the logical size, to be enlarged
    std::shared_ptr<ILayer> m_scalingOutputLayer;    // shows the enlarged scene in window pixels
    std::vector<std::shared_ptr<ISurface>> m_scalingChain;  // intermediates of a scaling above 2, kept
    CMatrix2D m_scalingLayerMatrix;                  // the centring translation
    float m_sharpness = -1.0f;                       // negative: scaling off
};

}  // namespace velmora
