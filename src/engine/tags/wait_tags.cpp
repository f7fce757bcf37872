// The tags that make the script wait: "@" for a click, "wait" for a time, a
// sound effect, a video or the text's effects. Both reveal the text printed
// since the last wait; the per-frame update ends the waits.
#include "engine/velmora.h"
#include "sound/sound_manager.h"
#include "sound/sound_player.h"
#include "engine/tags/tag_attributes.h"
#include "engine/tags/tag_table.h"

namespace velmora {

namespace {
const TagEntry kWaitTags[] = {
    {"@", &CVelmora::TagClickWait, ""},
    {"wait", &CVelmora::TagWait, "time se video scenario input"},
};
}  // namespace

TagTable WaitTags() { return kWaitTags; }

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
    const int32_t input = HasAttribute(tag, "input") ? ReadInteger(tag, "input") : 0;
    if (input == 2 && IsSkipping()) return;
    if (HasAttribute(tag, "se")) {
        const std::string id = ReadAttribute(tag, "se");
        const auto channel = m_soundEffectIds.find(id);
        if (channel == m_soundEffectIds.end()) return;  // never played under that id: no wait
        if (HasAttribute(tag, "time")) {
            // Counted from the effect's start, not from now.
            uint32_t start = 0;
            if (m_soundEffectManager) {
                const auto& channels = m_soundEffectManager->GetChannels();
                const auto object = channels.find(static_cast<uint32_t>(channel->second));
                if (object != channels.end() && object->second.m_player) start = object->second.m_player->GetStartTime();
            }
            if (start == 0) return;
            m_caret.m_timed = true;
            m_caret.SetDeadline(start + static_cast<uint32_t>(ReadInteger(tag, "time")));
        } else {
            m_caret.m_soundWait = true;
            m_caret.m_soundEffectId = id;
            m_caret.m_soundEffectChannel = channel->second;
        }
    } else if (HasAttribute(tag, "video")) {
        m_caret.m_videoWait = true;
        m_caret.m_videoLayer = ReadAttribute(tag, "video");
        m_movieWaitTag = tag;  // what a wait that ends unplayed reports
    } else {
        switch (HasAttribute(tag, "scenario") ? ReadInteger(tag, "scenario") : 0) {
        case 1:
            m_caret.m_revealWait = true;
            RevealNewText(true);  // the effect plays even while skipping: the wait is for it
            break;
        case 2: m_caret.m_outWait = true; break;
        default:
            m_caret.m_timed = true;
            m_caret.SetDeadline(m_frameTime + static_cast<uint32_t>(ReadInteger(tag, "time")));
            RevealNewText(!IsSkipping());
            break;
        }
    }
    SetState(input == 1 ? kStateClickWait : kStateWait);
}

}  // namespace velmora
