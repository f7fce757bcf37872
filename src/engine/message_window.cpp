// Hiding the message window and the back-log: how the player's keys and the
// "exec" requests open them, and how their states end.
#include "stage/stage.h"
#include "graphics/velmora_layer.h"
#include "engine/velmora.h"
#include "engine/tags/tag_table.h"
#include "shell/velmora_key_config.h"
#include "text/back_log.h"

namespace velmora {

// Gives the text layer of the named text layer set, or null when no set has that name; OpenBackLog
// passes that null on to the back-log's Open.
std::shared_ptr<CLinkableTextLayer> CVelmora::FindNamedTextLayer(const std::string& name) {
    const auto& sets = m_stage->GetTextLayerSets();
    const auto found = sets.find(name);
    return found == sets.end() ? nullptr : found->second.textLayer;
}

// The back-log replays a voice through the tag table's "seplay" handler, so replay does nothing
// when no such tag is registered; the margins are read from the stage at each call.
std::shared_ptr<CBackLog> CVelmora::MakeBackLog() {
    CBackLog::SHost host;
    host.playVoice = [this](CScriptBlock& voice) {
        const auto handler = m_tags.find("seplay");
        if (handler != m_tags.end()) (this->*handler->second->handler)(voice, true);  // replaying: nothing is recorded
    };
    host.stageMargins = [this] { return FloatPoint(m_stage->GetMarginX(), m_stage->GetMarginY()); };
    return std::make_shared<CBackLog>(m_stage->GetRenderer(), m_stage->GetCurrentTextLayer().get(), std::move(host));
}

// Used both for the hidden state and for the back-log: dragging stops, each named layer fades out
// over a second, and the message text loses its links and plays the scene-out tweens.
void CVelmora::HideMessageText(const std::set<std::string>& hiddenLayers) {
    m_stage->GetRootLayer()->SuspendDragging(true);
    for (const std::string& name : hiddenLayers) HideLayerByName(name);
    if (CLinkableTextLayer* text = GetMessageText()) {
        text->DisableLinks();
        text->FinishInTweensAndReset();
        text->TweenNewChars(CurrentTweens(m_sceneOutTweens), false);
    }
    HideGlyph();
}

// The request is cleared first, so the next pass of the loop does not hide the window a second
// time.
CVelmora::Flow CVelmora::HideMessageWindow(bool& again) {
    m_hideRequest = false;
    SetState(kStateHidden);
    HideMessageText(m_hideLayers);
    again = true;
    return Flow::kLoop;
}

CVelmora::Flow CVelmora::OpenBackLog(bool& again) {
    m_backLogRequest = false;
    again = true;
    // The request is already cleared, so a failed open stays failed until a new request comes; the
    // state does not change then.
    if (m_backLog->Open(FindNamedTextLayer(m_backLogLayer))) return Flow::kLoop;  // no layer or no page
    SetState(kStateBackLog);
    HideMessageText(m_backLogHideLayers);
    const std::string indicator = GetBackLogIndicator();
    if (!indicator.empty()) ShowLayerByName(indicator);
    return Flow::kLoop;
}

void CVelmora::ShowMessageText(const std::set<std::string>& hiddenLayers) {
    m_stage->GetRootLayer()->SuspendDragging(false);
    for (const std::string& name : hiddenLayers) ShowLayerByName(name);
    if (CLinkableTextLayer* text = GetMessageText()) {
        text->EnableLinks();
        text->FinishInTweensAndReset();
        text->TweenNewChars(CurrentTweens(m_sceneInTweens), false);
    }
}

// RestorePreviousState goes back to the state that SetState(kStateHidden) replaced, and the same
// m_hideLayers fade back in.
void CVelmora::ShowMessageWindow() {
    RestorePreviousState();
    ShowMessageText(m_hideLayers);
}

void CVelmora::CloseBackLog() {
    RestorePreviousState();
    ShowMessageText(m_backLogHideLayers);
    const std::string indicator = GetBackLogIndicator();
    if (!indicator.empty()) HideLayerByName(indicator);
    m_backLog->Close();
}

// Empty when the current message layer has no icon or its icon is disabled; both open and close
// look it up afresh.
std::string CVelmora::GetBackLogIndicator() const {
    const auto icon = m_backLogIcons.find(m_messageLayer);
    return icon != m_backLogIcons.end() && icon->second.m_enabled ? icon->second.m_layer : std::string();
}

// While hidden, every frame ends here, so the script does not advance until the show-message key
// is clicked.
CVelmora::Flow CVelmora::TestHidden() {
    if (m_keyConfig->IsActionClicked(CVelmoraKeyConfig::kShowMessage)) ShowMessageWindow();
    return Flow::kEndFrame;
}

CVelmora::Flow CVelmora::TestBackLog() {
    // The close key wins over scrolling in the same frame.
    if (!m_keyConfig->IsActionClicked(CVelmoraKeyConfig::kCloseBackLog)) {
        const bool back = m_keyConfig->IsActionClicked(CVelmoraKeyConfig::kScrollBackLogUp);
        const bool forward = m_keyConfig->IsActionClicked(CVelmoraKeyConfig::kScrollBackLogDown);
        if (!m_backLog->Scroll(back, forward)) return Flow::kEndFrame;
    }
    // Closed by its key, by paging past the newest page, or with no layer to show it on.
    CloseBackLog();
    return Flow::kEndFrame;
}

}  // namespace velmora
