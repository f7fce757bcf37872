// Building the stage: the renderer choice, what the stage owns, and the
// message-layer sets.
#include "stage/stage.h"

#include "display/tween_registry.h"
#include "graphics/gdi_renderer.h"
#include "graphics/gpu_renderer.h"
#include "graphics/image_loaders.h"
#include "graphics/jpg.h"
#include "graphics/png.h"
#include "graphics/psd_loader.h"
#include "graphics/surface.h"
#include "graphics/surface_manager.h"
#include "graphics/velmora_layer.h"
#include "graphics/video.h"
#include "resources/dynamic_variables.h"
#include "resources/file_factory.h"
#include "shell/game_window.h"
#include "stage/game_video_host.h"
#include "text/font_renderer.h"
#include "text/freetype_font.h"
#include "text/rendered_font.h"
#include "text/system_font.h"
#include "text/text_layer.h"

namespace velmora {

namespace {

platform::HWND HandleOf(CGameWindow* window) { return window ? window->GetHandle() : nullptr; }

// The "fsr" switch of the command line, else the setting.
bool IsSoftwareRenderForced() {
    CDynamicVariables::StringMap arguments;
    const CDynamicVariables& settings = *CDynamicVariables::GetInstance();
    if (!settings.GetStringMap("ApplicationArguments", arguments) && arguments.count("fsr")) return true;
    return settings.GetBool("ini.ForceSoftwareRender");
}

// Null when no GPU device can be had: its message box said why, and the
// software renderer takes its place.
std::shared_ptr<IGraphicsRenderer> StartGpuRenderer(platform::HWND window) {
    if (!window) return nullptr;  // nothing to draw on: no device is worth making
    auto renderer = std::make_shared<CGpuRenderer>();
    if (renderer->Initialize(window)) return nullptr;
    return renderer;
}

}  // namespace

CStage::CStage(CGameWindow* window) : m_window(window) {
    if (!IsSoftwareRenderForced()) m_renderer = StartGpuRenderer(HandleOf(window));
    if (!m_renderer) {
        auto software = std::make_shared<CGdiRenderer>();
        // A failure leaves a 0 x 0 back buffer, which the layout tolerates.
        (void)software->Initialize(HandleOf(window));
        m_renderer = software;
    }
    Build();
}

CStage::CStage(CGameWindow* window, std::shared_ptr<IGraphicsRenderer> renderer)
    : m_window(window), m_renderer(std::move(renderer)) {
    Build();
}

void CStage::FollowWindow() {
    if (auto* gpu = dynamic_cast<CGpuRenderer*>(m_renderer.get())) {
        (void)gpu->Resize(HandleOf(m_window), 0, false);  // a failure was shown; frames go on
    } else if (auto* software = dynamic_cast<CGdiRenderer*>(m_renderer.get())) {
        (void)software->Resize();  // a window of no size keeps no back buffer: nothing is drawn
    }
    if (m_transitionMode != kNoTransition) m_backPageDirty = true;
    UpdateLayout();
}

int CStage::GetFeatureLevel() const {
    auto* gpu = dynamic_cast<CGpuRenderer*>(m_renderer.get());
    return gpu ? gpu->GetFeatureLevel() : 0;
}

void CStage::Build() {
    m_softwareRenderer = dynamic_cast<CGdiRenderer*>(m_renderer.get()) != nullptr;
    m_screenCopy = std::make_shared<CSurface>();
    const CDynamicVariables& settings = *CDynamicVariables::GetInstance();
    m_logicalWidth = settings.GetInt("ini.Width");
    m_logicalHeight = settings.GetInt("ini.Height");
    if (m_logicalWidth == 0) m_logicalWidth = m_renderer->GetWidth();
    if (m_logicalHeight == 0) m_logicalHeight = m_renderer->GetHeight();
    m_sideCut = settings.GetBool("ini.SideCut");
    CreateScalingSurfaces();

    m_fileFactory = std::make_shared<CVelmoraPackFileFactory>();
    m_imageLoaders = std::make_shared<CImageLoaders>(m_fileFactory);
    (void)m_imageLoaders->AddLoader(std::make_shared<CPng>());
    (void)m_imageLoaders->AddLoader(std::make_shared<CJpg>());
    (void)m_imageLoaders->AddLoader(std::make_shared<CPsdLoader>(true));  // documents saved over white
    m_surfaceManager =
        std::make_shared<CSurfaceManager>(m_renderer, m_imageLoaders, settings.GetInt("ini.SurfaceCacheSize"));
    m_rootLayer = std::make_shared<CVelmoraLayer>(m_renderer, m_surfaceManager);

    m_transitionLayer = m_renderer->CreateLayer();
    // The rule surface has the logical size (and pixels of 0) from the
    // start, so that a rule image of another size is tiled into it rather
    // than refused.
    m_ruleSurface = m_renderer->CreateSurface();
    (void)m_ruleSurface->Create(m_logicalWidth, m_logicalHeight, kFormat8Bit, 0);
    std::shared_ptr<ISurface> transitionSurface = m_renderer->CreateSurface();
    m_transitionLayer->SetSurface(transitionSurface);
    // A logical screen of no size has no transition surface; the transition then draws nothing.
    (void)transitionSurface->Create(m_logicalWidth, m_logicalHeight, kFormatOpaque, kSurfaceRenderTarget);

    m_sideSurface = m_renderer->CreateSurface();
    for (std::shared_ptr<ILayer>& side : m_sideLayers) {
        side = m_renderer->CreateLayer();
        side->SetSurface(m_sideSurface);
    }
    const std::string sidePicture = settings.GetString("ini.SidePicture");
    if (!sidePicture.empty()) {
        m_sidePicture = std::make_shared<CSurface>();
        if (m_imageLoaders->LoadFile(m_sidePicture, sidePicture, EImageUse::kPicture)) m_sidePicture.reset();  // the bars stay black
    }
    UpdateLayout();
    m_video = std::make_shared<CVideo>(m_window ? std::make_unique<CGameVideoHost>(*m_window) : nullptr);
    CreateTextLayerSet("", 0);
    m_powerSaving = settings.GetInt("ini.PowerSaving");
    m_checkSkippedFrames = IsSkippedFrameCheckAsked();
}

CStage::~CStage() { StopTextLayerTweens(); }

void CStage::StopTextLayerTweens() {
    for (const auto& set : m_textLayerSets) {
        const auto tweens = m_textLayerTweens.find(set.first);
        if (tweens == m_textLayerTweens.end()) continue;
        for (uint32_t id : tweens->second) StopTween(id);
    }
}

void CStage::CreateTextLayerSet(const std::string& name, int attach) {
    const auto found = m_textLayerSets.find(name);
    if (found != m_textLayerSets.end()) {
        STextLayerSet& set = found->second;
        if (attach != 0 && set.attached) {
            m_rootLayer->SetChild(name, nullptr);
            // The current page keeps showing the old layer until the next
            // flip; the set goes on with a copy of it.
            std::unique_ptr<IDisplayObject> copy = set.textLayer->Clone(true);
            if (auto* text = dynamic_cast<CLinkableTextLayer*>(copy.get())) {
                copy.release();
                set.textLayer.reset(text);
            }
        }
        if (attach > 0) {
            set.attached = true;
            m_rootLayer->SetChild(name, MakeTextLayerNode(set.textLayer));
        } else if (attach < 0) {
            set.attached = false;
        }
        m_currentTextLayer = set.textLayer;
        return;
    }
    // The fonts are tried in this order: game-data faces, pre-rendered faces, system faces.
    const CFontRenderer::FontList fonts{MakeFreeTypeFont(m_fileFactory),
                                        std::make_shared<CRenderedFont>(m_imageLoaders, m_fileFactory),
                                        std::make_shared<CSystemFont>()};
    auto textLayer = MakeLinkableTextLayer(MakeFontRenderer(fonts, m_renderer), m_renderer);
    if (attach >= 1) m_rootLayer->SetChild(name, MakeTextLayerNode(textLayer));
    m_textLayerSets[name] = STextLayerSet{textLayer, attach >= 1};
    m_currentTextLayer = textLayer;
}

// A message layer in the tree has no back page: what the script changes shows at once.
std::shared_ptr<CVelmoraLayer> CStage::MakeTextLayerNode(const std::shared_ptr<CLinkableTextLayer>& textLayer) {
    return std::make_shared<CVelmoraLayer>(m_renderer, m_surfaceManager, textLayer, true);
}

void CStage::CollectLayerNames(const std::string& path, std::vector<std::string>* names) {
    CVelmoraLayer::NameMap removed;
    m_rootLayer->CollectNamedLayers(path, removed);
    if (names) {
        for (const auto& entry : removed) names->push_back(entry.first);
    }
    m_rootLayer->SetChild(path, nullptr);
}

}  // namespace velmora
