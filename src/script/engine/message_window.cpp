// Hiding the message window and the back-log: how the player's keys and the
// "exec" requests open them, and how their states end.
#include "script/engine/velmora.h"
#include "shell/velmora_key_config.h"
#include "text/back_log.h"

namespace velmora {

std::shared_ptr<CTextLayer> CVelmora::FindNamedTextLayer(const std::string&) { return nullptr; }

void CVelmora::HideMessageText() {
    if (CLinkableTextLayer* text = GetMessageText()) {
        text->DisableLinks();
        text->FinishInTweensAndReset();
        text->TweenNewChars(CurrentTweens(m_sceneOutTweens), false);
    }
    HideGlyph();
}

CVelmora::Flow CVelmora::HideMessageWindow(bool& again) {
    m_hideRequest = false;
    SetState(kStateHidden);
    HideMessageText();
    again = true;
    return Flow::kLoop;
}

CVelmora::Flow CVelmora::OpenBackLog(bool& again) {
    m_backLogRequest = false;
    again = true;
    if (m_backLog->Open(FindNamedTextLayer(m_backLogLayer))) return Flow::kLoop;  // no layer or no page
    SetState(kStateBackLog);
    HideMessageText();
    return Flow::kLoop;
}

void CVelmora::ShowMessageText() {
    if (CLinkableTextLayer* text = GetMessageText()) {
        text->EnableLinks();
        text->FinishInTweensAndReset();
        text->TweenNewChars(CurrentTweens(m_sceneInTweens), false);
    }
}

void CVelmora::ShowMessageWindow() {
    RestorePreviousState();
    ShowMessageText();
}

void CVelmora::CloseBackLog() {
    RestorePreviousState();
    ShowMessageText();
    m_backLog->Close();
}

CVelmora::Flow CVelmora::TestHidden() {
    if (m_keyConfig->IsActionClicked(CVelmoraKeyConfig::kShowMessage)) ShowMessageWindow();
    return Flow::kEndFrame;
}

CVelmora::Flow CVelmora::TestBackLog() {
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
