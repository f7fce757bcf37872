// Run states: changing them with their hooks, saving and event blocks, the
// per-frame tests that end each wait, and the click-wait glyph.
#include "display/layer_set.h"
#include "display/tween_registry.h"
#include "stage/stage.h"
#include "graphics/velmora_layer.h"
#include "graphics/video.h"
#include "lua/lua.h"
#include "net/velmora_http.h"
#include "save/save_data.h"
#include "engine/velmora.h"
#include "script/velmora_variables.h"
#include "shell/game_window.h"
#include "shell/velmora_key_config.h"
#include "shell/widgets/dialog.h"
#include "sound/sound_manager.h"

namespace velmora {

namespace {
// A full-window movie whose next picture or sound could not get its memory.
const char kMovieWithoutMemory[] =
    "the movie stops here, since there is not enough memory for its next picture or its sound; the game goes on";
}  // namespace

// Nothing happens while loading, so a load's replay fires no hooks, saves or mode events.
// Otherwise EnterRunState records the new status first, and the switch then does what entering
// that state needs. The status read before the change lets a return to run tell whether a click
// wait was left.
void CVelmora::SetState(STATUS status) {
    if (m_caret.m_status == kStateLoading) return;
    const STATUS left = m_caret.m_status;
    EnterRunState(status);
    switch (status) {
    case kStateRun:
        // onClickWaitOut fires only when leaving a click wait. Every return to run then clears all
        // wait conditions and hides the click-wait glyph.
        if (left == kStateClickWait) CallHook(LuaHook::kOnClickWaitOut, "[Lua] onClickWaitOut %s: %s");
        ClearWait();
        HideGlyph();
        break;
    case kStateClickWait:
        // The Lua hook runs before the save. A click wait saves just as a stop does, through
        // SaveAtWait, which saves nothing while skipping.
        CallHook(LuaHook::kOnClickWaitIn, "[Lua] onClickWaitIn %s: %s");
        SaveAtWait();
        break;
    case kStateStopped: SaveAtWait(); break;
    case kStateHidden: (void)DispatchEvent(m_modeEvents[kHideIn]); break;
    case kStateBackLog: (void)DispatchEvent(m_modeEvents[kBackLogIn]); break;
    case kStateQuit:
        // Full screen is stored as 1; a windowed or missing window is stored as 0. The variable is
        // set before the save so that the save can hold it.
        m_variables->SetInt("s.status.fullscreenatexit", m_window && m_window->IsFullScreen() ? 1 : 0);
        m_saveData->Save("", false, true);
        break;
    default: break;
    }
}

// Sets the held previous status directly and skips EnterRunState, so m_loadUnwaited and the
// caret's wait fields stay as they are. Queued events are dispatched first, then the mode's own
// out event.
void CVelmora::RestorePreviousState() {
    const STATUS left = m_caret.m_status;
    m_caret.m_status = m_caret.m_previousStatus;
    SwitchLongPress();
    std::deque<CScriptBlock> queued;
    // The queue is swapped out before dispatching. Events queued during a dispatch then go into a
    // fresh m_queuedEvents rather than the deque being iterated. They are run back to front.
    queued.swap(m_queuedEvents);
    for (auto event = queued.rbegin(); event != queued.rend(); ++event) (void)DispatchEvent(*event);
    if (left == kStateHidden) (void)DispatchEvent(m_modeEvents[kHideOut]);
    if (left == kStateBackLog) (void)DispatchEvent(m_modeEvents[kBackLogOut]);
}

void CVelmora::SaveAtWait() {
    if (IsSkipping()) return;  // skipped text saves nothing
    // Autosave mode 2 saves under "autosave.dat"; every other mode passes an empty name.
    m_saveData->Save(m_autosaveMode == 2 ? "autosave.dat" : "", false, false);
}

// Drops the deadline and every wait TestWait checks: timed, reveal, out, sound, video, tween and
// text input.
void CVelmora::ClearWait() {
    m_caret.ClearDeadline();
    m_caret.m_timed = m_caret.m_revealWait = m_caret.m_outWait = m_caret.m_soundWait = false;
    m_caret.m_videoWait = false;
    m_caret.m_tween = 0;
    m_caret.m_textInputWait = false;
}

CLinkableTextLayer* CVelmora::GetMessageText() { return m_stage->GetCurrentTextLayer().get(); }

std::shared_ptr<CLayerSet> CVelmora::FindStageLayer(const std::string& name) {
    return m_stage->GetRootLayer()->FindLayer(name);
}

// False when no layer has that name or the layer is not a CVelmoraLayer, since the dynamic cast
// then yields null.
bool CVelmora::IsVideoLayerPlaying(const std::string& name) {
    const auto layer = std::dynamic_pointer_cast<CVelmoraLayer>(FindStageLayer(name));
    return layer && layer->IsVideoPlaying();
}

// True when the layer cannot advance because it is not reached from the root in the shown state.
// During a transition, being reached in the back state also counts as reached. The script error
// names which case applies, and returning true ends the video wait instead of holding it.
bool CVelmora::IsVideoLayerStill(const std::string& name) {
    using Reach = CLayerSet::Reach;
    CLayerSet& root = *m_stage->GetRootLayer();
    const Reach reach = root.Reaches(name, false);
    const bool transition = m_stage->GetTransitionMode() != CStage::kNoTransition;  // it draws the back state too
    if (reach == Reach::kReached || (transition && root.Reaches(name, true) == Reach::kReached)) return false;
    ReportScriptError(1, m_movieWaitTag,
                      reach == Reach::kNotInState
                          ? "動画レイヤーは裏ページにあって再生が進まないため、終了を待ちません。"
                          : "動画レイヤーは表示されておらず再生が進まないため、終了を待ちません。");
    return true;
}

// With no message layer the reveal counts as finished, so a reveal wait never blocks.
bool CVelmora::IsRevealFinished() {
    CLinkableTextLayer* text = GetMessageText();
    return !text || text->AreInTweensFinished();
}

// Only in auto mode. Ids with no recorded channel are skipped, and only an IsPlaying result of
// exactly 1 holds the wait.
bool CVelmora::IsSyncSoundPlayingOnce() {
    if (!m_autoMode || !m_soundEffectManager) return false;
    for (const std::string& id : m_autoModeSyncSounds) {
        const auto channel = m_soundEffectIds.find(id);
        // A looping effect would hold the wait for ever.
        if (channel != m_soundEffectIds.end() && m_soundEffectManager->IsPlaying(channel->second) == 1) return true;
    }
    return false;
}

// Checks run in a fixed order: a click or skip, then the glyph and auto-mode deadline, then the
// deadline itself, then just the first set wait flag among reveal, out, sound, video, tween and
// text input. An unfinished wait returns kEndFrame; an ended one switches to run and returns
// kLoop.
CVelmora::Flow CVelmora::TestWait(uint32_t now) {
    const bool clickWait = m_caret.m_status == kStateClickWait;
    if (clickWait && (m_keyConfig->IsActionClicked(CVelmoraKeyConfig::kAdvance) || IsSkipping())) {
        if (IsRevealFinished()) {
            // s.clickskip is set here only when IsWaitingOnCondition holds.
            if (m_caret.IsWaitingOnCondition()) m_variables->SetInt("s.clickskip", 1);
            SetState(kStateRun);
            return Flow::kLoop;
        }
        // The text is non-null here, because IsRevealFinished returned false and that needs a text
        // layer.
        GetMessageText()->FinishInTweens();  // the first click shows the whole text
        m_variables->SetInt("s.clickskip", 1);
    }
    if (clickWait && !m_caret.IsWaitingOnCondition() && IsRevealFinished()) {
        ShowGlyph();
        // m_hasDeadline keeps the deadline from moving later each frame. For example, with now
        // 1000 and s.automodewait 2000, the deadline is 3000. From that frame on, the wait ends
        // unless a sync sound is still playing.
        if (!m_caret.m_hasDeadline && m_autoMode)
            m_caret.SetDeadline(now + static_cast<uint32_t>(m_variables->GetInt("s.automodewait")));
    }
    if (m_caret.IsPastDeadline(now) && !IsSyncSoundPlayingOnce()) {
        SetState(kStateRun);
        return Flow::kLoop;
    }
    bool over = false;
    if (m_caret.m_revealWait) {
        over = IsRevealFinished();
    } else if (m_caret.m_outWait) {
        CLinkableTextLayer* text = GetMessageText();
        over = !text || text->AreOutTweensFinished();
    } else if (m_caret.m_soundWait) {
        // Ends when there is no manager or IsPlaying returns 0 for the saved channel.
        over = !m_soundEffectManager || m_soundEffectManager->IsPlaying(m_caret.m_soundEffectChannel) == 0;
    } else if (m_caret.m_videoWait) {
        over = !IsVideoLayerPlaying(m_caret.m_videoLayer) || IsVideoLayerStill(m_caret.m_videoLayer);
    } else if (m_caret.m_tween != 0) {
        over = !IsTweenRunning(m_caret.m_tween);  // also stopped with its layer, which no finish action tells
    } else if (m_caret.m_textInputWait) {
        over = !m_ime && !m_textField;  // a load closes it without an Enter
    }
    if (!over) return Flow::kEndFrame;
    SetState(kStateRun);
    return Flow::kLoop;
}

// A transition is left early only on advance or skip. The tween is finished and the stage
// invalidated before returning to the previous state.
CVelmora::Flow CVelmora::TestTransition() {
    if (!m_keyConfig->IsActionClicked(CVelmoraKeyConfig::kAdvance) && !IsSkipping()) return Flow::kEndFrame;
    FinishTween(m_transitionTween);
    m_stage->Invalidate();
    RestorePreviousState();
    m_variables->SetInt("s.clickskip", 1);
    return Flow::kLoop;
}

CVelmora::Flow CVelmora::TestVideo() {
    // A movie that lost its sound says so once, even when it ended meanwhile.
    switch (m_stage->GetVideo()->TakeSoundLoss()) {
    case CVideo::ESoundLoss::kNone: break;
    case CVideo::ESoundLoss::kUndecoded:
        ReportScriptError(1, m_movieWaitTag,
                          "the movie plays without its sound, since its sound track is in a form that is not decoded");
        break;
    case CVideo::ESoundLoss::kRefused:
        ReportScriptError(1, m_movieWaitTag, "the movie plays without its sound, since the sound device refused it");
        break;
    }
    if (!HasMovie()) {
        const CVideo& video = *m_stage->GetVideo();
        if (video.WasAborted())
            ReportScriptError(1, m_movieWaitTag, video.LackedMemory() ? kMovieWithoutMemory
                                                                      : "動画の次の画像が来ないため、再生を終えました。");
        RestorePreviousState();  // the movie ended: nothing is left to skip
        return Flow::kLoop;
    }
    // Skip mode 1 skips on advance or while skipping. Mode 2 skips on right click only. Any other
    // value never skips.
    const bool skipped = m_videoSkipMode == 1
                             ? m_keyConfig->IsActionClicked(CVelmoraKeyConfig::kAdvance) || IsSkipping()
                             : m_videoSkipMode == 2 && m_keyConfig->IsActionClicked(CVelmoraKeyConfig::kRightClick);
    if (skipped) {
        // The video is closed before the previous state returns, so the next TestVideo will not
        // run on it.
        m_stage->GetVideo()->Close();
        RestorePreviousState();
        m_variables->SetInt("s.clickskip", 1);
    }
    return Flow::kEndFrame;
}

CVelmora::Flow CVelmora::TestHttp() {
    // The result is stored in the frame the request ends; the script goes on
    // in the next one, as soon as the request is seen to be over.
    if (m_variables->GetInt("s.http.cancel") != 0) {
        // A non-zero s.http.cancel wins over polling; both paths restore the previous state.
        m_http->Cancel();  // the script gave up; "s.http.cancel" stays as it set it
    } else if (!m_http->Poll()) {
        return Flow::kEndFrame;
    }
    RestorePreviousState();
    return Flow::kLoop;
}

CVelmora::Flow CVelmora::TestDialog() {
    // The dialog's answer ends the wait; a dialog that went without one
    // (destroyed, or never shown) ends it as a cancel would.
    if (m_dialog->IsOpen()) return Flow::kEndFrame;
    // Passes 0 and an empty string to OnDialogClosed for a dialog that is no longer open.
    OnDialogClosed(0, std::string());
    return Flow::kLoop;
}

// Does nothing while a glyph is shown. The page glyph is chosen when the tag at the caret index,
// checked to be in range, is "rp"; otherwise the line glyph is used. A message layer with no entry
// uses a default CGlyphInfo.
void CVelmora::ShowGlyph() {
    if (!m_shownGlyph.empty()) return;
    const auto found = m_glyphs.find(m_messageLayer);
    const CGlyphInfo glyph = found == m_glyphs.end() ? CGlyphInfo() : found->second;
    const auto script = m_scripts.find(m_caret.m_file);
    const bool pageEnds = script != m_scripts.end() && m_caret.m_index >= 0 &&
                          static_cast<size_t>(m_caret.m_index) < script->second.size() &&
                          script->second[static_cast<size_t>(m_caret.m_index)]->GetName() == "rp";
    const bool shown = pageEnds ? glyph.m_pageGlyph : glyph.m_lineGlyph;
    const std::string& name = pageEnds ? glyph.m_pageLayer : glyph.m_lineLayer;
    if (!shown || name.empty()) return;
    // The name is recorded before the layer lookup, so HideGlyph still clears it when no such
    // layer exists.
    m_shownGlyph = name;
    const auto layer = FindStageLayer(name);
    if (!layer) return;
    layer->SetVisible(true);
    if (!glyph.m_homing) return;
    // A homing glyph moves from the root into the holder, which follows the end of the text.
    const TPoint<int32_t>& position = pageEnds ? glyph.m_pagePosition : glyph.m_linePosition;
    layer->SetX(static_cast<float>(position.GetX()));
    layer->SetY(static_cast<float>(position.GetY()));
    // The holder's child is named "", and HideGlyph finds it by that name. The root then drops its
    // own child, so the layer lives under the holder alone until it is hidden.
    m_glyphHolder->SetChild("", layer);
    m_glyphHolder->Flip();
    if (CLinkableTextLayer* text = GetMessageText()) text->AttachGlyph(m_glyphHolder);
    const auto& root = m_stage->GetRootLayer();
    root->SetChild(name, nullptr);
    root->Flip();
}

// Undoes ShowGlyph. For a homing glyph of the current message layer, it takes the layer from the
// holder, hides it, detaches the holder from the text and gives the layer back to the root under
// its name. Other glyphs are only hidden.
void CVelmora::HideGlyph() {
    if (m_shownGlyph.empty()) return;
    const auto found = m_glyphs.find(m_messageLayer);
    if (found != m_glyphs.end() && found->second.m_homing) {
        const auto& children = m_glyphHolder->GetChildren();
        const auto child = children.find("");
        if (child == children.end()) return;
        const std::shared_ptr<CLayerSet> layer = child->second;
        layer->SetVisible(false);
        m_glyphHolder->SetChild("", nullptr);
        m_glyphHolder->Flip();
        if (CLinkableTextLayer* text = GetMessageText()) text->AttachGlyph(nullptr);
        m_stage->GetRootLayer()->SetChild(m_shownGlyph, layer);
    } else if (const auto layer = FindStageLayer(m_shownGlyph)) {
        layer->SetVisible(false);
    }
    m_shownGlyph.clear();
}

}  // namespace velmora
