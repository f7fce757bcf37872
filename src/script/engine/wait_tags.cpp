// The tags that make the script wait: "@" for a click, "wait" for a time, a
// sound effect, a video or the text's effects. Both reveal the text printed
// since the last wait; the per-frame update ends the waits.
#include "resources/number_parsing.h"
#include "script/engine/velmora.h"
#include "sound/sound_manager.h"
#include "sound/sound_player.h"

namespace velmora {

namespace {
bool Has(const CScriptBlock& tag, const char* key) { return tag.GetAttributes().count(key) != 0; }
int32_t Integer(const CScriptBlock& tag, const char* key) { return Atoi32(tag.GetAttribute(key).c_str()); }
}  // namespace

const CTextLayer::TweenList& CVelmora::CurrentTweens(const TweenLists& lists) const {
    const auto found = lists.find(m_messageLayer);
    return found == lists.end() ? m_immediateTweens : found->second;
}

void CVelmora::RevealNewText(bool withEffect) {
    if (CLinkableTextLayer* text = GetMessageText())
        text->TweenNewChars(withEffect ? CurrentTweens(m_revealTweens) : m_immediateTweens, true);
}

void CVelmora::TagClickWait(CScriptBlock&, bool) {
    RevealNewText(!IsSkipping());
    SetState(kStateClickWait);
}

void CVelmora::TagWait(CScriptBlock& tag, bool) {
    // A replayed wait must not leave a deadline or a flag behind for the
    // waits that follow the load.
    if (m_caret.m_status == kStateLoading) return;
    const int32_t input = Has(tag, "input") ? Integer(tag, "input") : 0;
    if (input == 2 && IsSkipping()) return;
    if (Has(tag, "se")) {
        const std::string& id = tag.GetAttribute("se");
        const auto channel = m_soundEffectIds.find(id);
        if (channel == m_soundEffectIds.end()) return;  // never played under that id: no wait
        if (Has(tag, "time")) {
            // Counted from the effect's start, not from now.
            uint32_t start = 0;
            if (m_soundEffectManager) {
                const auto& channels = m_soundEffectManager->GetChannels();
                const auto object = channels.find(static_cast<uint32_t>(channel->second));
                if (object != channels.end() && object->second.m_player) start = object->second.m_player->GetStartTime();
            }
            if (start == 0) return;
            m_caret.m_timed = true;
            m_caret.m_deadline = start + static_cast<uint32_t>(Integer(tag, "time"));
        } else {
            m_caret.m_soundWait = true;
            m_caret.m_soundEffectId = id;
            m_caret.m_soundEffectChannel = channel->second;
        }
    } else if (Has(tag, "video")) {
        m_caret.m_videoWait = true;
        m_caret.m_videoLayer = tag.GetAttribute("video");
    } else {
        switch (Has(tag, "scenario") ? Integer(tag, "scenario") : 0) {
        case 1:
            m_caret.m_revealWait = true;
            RevealNewText(true);  // the effect plays even while skipping: the wait is for it
            break;
        case 2: m_caret.m_outWait = true; break;
        default:
            m_caret.m_timed = true;
            m_caret.m_deadline = m_frameTime + static_cast<uint32_t>(Integer(tag, "time"));
            RevealNewText(!IsSkipping());
            break;
        }
    }
    SetState(input == 1 ? kStateClickWait : kStateWait);
}

}  // namespace velmora
