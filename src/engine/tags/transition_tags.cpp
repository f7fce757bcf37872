// Bringing the back pages to the screen and capturing it: "flip" at once,
// "trans" at once, by a cross-fade or through a rule image while the script
// waits; "takess" copies the screen and "savess" writes that copy, scaled,
// as a PNG file into the save folder. None of them is recorded.
#include <memory>
#include <string>

#include "display/layer.h"
#include "display/tween.h"
#include "display/tween_registry.h"
#include "display/graphics_renderer.h"
#include "graphics/image_loaders.h"
#include "stage/stage.h"
#include "graphics/surface.h"
#include "graphics/surface_manager.h"
#include "platform/picture_size.h"
#include "resources/replacing_file.h"
#include "engine/velmora.h"
#include "engine/tags/save_folder_png.h"
#include "engine/tags/tag_attributes.h"
#include "engine/tags/tag_table.h"

namespace velmora {

namespace {
constexpr char kNoMemoryForCapture[] = "there is no memory for a picture of this width and height";
constexpr char kNoMemoryForScreenCopy[] = "the screen is not copied, since there is not enough memory for its copy";

const TagEntry kTransitionTags[] = {
    {"flip", &CVelmora::TagFlip, ""},
    {"trans", &CVelmora::TagTrans, "type time rule vague input"},
    {"takess", &CVelmora::TagTakess, ""},
    {"savess", &CVelmora::TagSavess, "file width height"},
};
}  // namespace

TagTable TransitionTags() { return kTransitionTags; }

void CVelmora::TagFlip(CScriptBlock&, bool) {
    if (m_debugSkipTarget == 0) m_stage->Invalidate();
}

void CVelmora::TagTrans(CScriptBlock& tag, bool) {
    if (m_debugSkipTarget != 0) return;
    const std::string type = ReadAttribute(tag, "type");
    const int32_t time = ReadInteger(tag, "time");
    std::unique_ptr<ITween> tween;
    if (type == "0") {
        return ShowBackPages();
    } else if (type == "1") {
        m_stage->SetTransitionMode(CStage::kCrossFade);
        const std::shared_ptr<ILayer> capture = m_stage->GetTransitionLayer();
        const std::weak_ptr<ILayer> weak = capture;  // the stage owns it, not the tween
        auto fade = std::make_unique<TTween<float>>(
            [weak](float alpha) {
                if (const auto held = weak.lock()) held->SetAlpha(alpha);
            },
            0.0f, 1.0f, time, 0);
        fade->SetOnFinish([this] { OnTransitionDone(); });
        tween = std::move(fade);
        capture->SetAlpha(0.0f);
    } else if (type == "2") {
        const std::shared_ptr<ISurface> rule = m_stage->GetRenderer()->CreateSurface();
        if (m_stage->GetImageLoaders()->LoadFile(rule, ReadAttribute(tag, "rule"), EImageUse::kMask))
            return ReportScriptError(1, tag, "エクスターナルトランジション用のルール画像が読み込めません。");
        if (rule->GetFormat() != kFormat8Bit)
            return ReportScriptError(1, tag, "エクスターナルトランジション用のルール画像のフォーマットがグレースケールではありません。");
        if (rule->GetWidth() == m_stage->GetWidth() && rule->GetHeight() == m_stage->GetHeight()) {
            m_stage->SetRuleSurface(rule);
        } else if (auto* target = dynamic_cast<CSurface*>(m_stage->GetRuleSurface().get())) {
            target->MarkDirty();
            target->FillTiled(*rule);
        }
        const int32_t vague = ReadInteger(tag, "vague");
        m_stage->SetTransitionMode(CStage::kRuleTransition);
        m_stage->SetTransitionVague(vague);
        m_stage->SetTransitionStep(-vague);
        const std::weak_ptr<CStage> stage = m_stage;  // the engine owns it, not the tween
        auto steps = std::make_unique<TTween<int>>(
            [stage](int step) {
                if (const auto held = stage.lock()) held->SetTransitionStep(step);
            },
            -vague, vague + 255, time);
        steps->SetOnFinish([this] { OnTransitionDone(); });
        tween = std::move(steps);
    } else {
        return;  // no transition: the back pages wait for a "flip"
    }
    StopTween(m_transitionTween);  // a transition started from an event replaces the running one
    m_transitionTween = RegisterTween(std::move(tween));

    const std::string input = HasAttribute(tag, "input") ? ReadAttribute(tag, "input") : std::string();
    const bool cut = input == "2" ? IsSkipping() : input != "0";  // a click or skipping may end it
    if (cut) {
        EnterRunState(kStateTransition);
    } else {
        EnterRunState(kStateWait);
        if (m_caret.m_status == kStateWait) m_caret.m_tween = m_transitionTween;  // not while loading
    }
}

void CVelmora::ShowBackPages() {
    m_stage->Invalidate();
    if (m_caret.m_status == kStateLoading) return;
    EnterRunState(kStateWait);
    m_caret.m_timed = true;  // a condition: a save taken meanwhile resumes after it
    m_caret.SetDeadline(m_frameTime);  // over at the next frame's test, after the frame is drawn
}

void CVelmora::TagTakess(CScriptBlock& tag, bool) {
    // A copy that fails must not leave an older one for savess to write:
    // either renderer fails only for want of memory for the copy.
    const std::shared_ptr<CSurface>& copy = m_stage->GetScreenCopy();
    (void)copy->Create(0, 0, kFormatOpaque, 0);
    m_stage->GetRenderer()->CaptureBackBuffer(copy);
    m_stage->SetScreenCopyMargins(m_stage->GetMarginX(), m_stage->GetMarginY());
    if (copy->GetWidth() <= 0) ReportScriptError(1, tag, kNoMemoryForScreenCopy);
}

void CVelmora::TagSavess(CScriptBlock& tag, bool) {
    const int32_t width = HasAttribute(tag, "width") ? ReadInteger(tag, "width") : m_stage->GetWidth();
    const int32_t height = HasAttribute(tag, "height") ? ReadInteger(tag, "height") : m_stage->GetHeight();
    // A size beyond the largest picture is as wrong as one below 1 (and no surface could hold it).
    if (width < 1 || height < 1)
        return ReportScriptError(1, tag, "不正なパラメータです。 (%d x %d: a side below 1)", width, height);
    if (!platform::IsPictureSizeAllowed(width, height))
        return ReportScriptError(1, tag, "不正なパラメータです。 (%d x %d: beyond the largest picture, %d pixels a side and %lld in all)",
                                 width, height, platform::kMaxPictureSide,
                                 static_cast<long long>(platform::kMaxPicturePixels));
    if (m_stage->GetScreenCopy()->GetWidth() <= 0)
        return ReportScriptError(1, tag, "takessタグを実行せずにsavessタグが実行されました。");
    const std::shared_ptr<CSurface> shot = m_stage->CaptureScaled(width, height);
    if (!shot) return ReportScriptError(1, tag, kNoMemoryForCapture);
    const std::string file = ReadAttribute(tag, "file");
    std::string failure;  // a file that cannot be made is skipped, with the reason in the log
    if (SavePngToSaveFolder(*shot, file, m_charset, failure))
        ReportScriptError(1, tag, kCannotWriteFileFormat, failure.c_str());
    m_stage->GetSurfaceManager()->RemoveByName(file);  // a cached picture of the name must not hide the new file
}

}  // namespace velmora
