// The message text tags: text, line and page breaks, the whole-page effects,
// ruby groups and the switches of the page's links. They act on the text
// layer of the current message layer and keep themselves in its page record.
#include <string>
#include <utility>

#include "save/save_data.h"
#include "engine/velmora.h"
#include "script/velmora_variables.h"
#include "engine/tags/tag_attributes.h"
#include "engine/tags/tag_table.h"
#include "text/back_log.h"

namespace velmora {

namespace {
const TagEntry kMessageTags[] = {
    {"print", &CVelmora::TagPrint, "data"},
    {"rt", &CVelmora::TagRt, "omitblankline:switch"},
    {"rp", &CVelmora::TagRp, "backlog:switch"},
    {"scein", &CVelmora::TagScein, ""},
    {"sceout", &CVelmora::TagSceout, ""},
    {"ruby", &CVelmora::TagRuby, "text"},
    {"/ruby", &CVelmora::TagEndRuby, ""},
    {"link", &CVelmora::TagLink, "file label call:switch handler type color:color shadowcolor:color outlinecolor:color"},
    {"/link", &CVelmora::TagEndLink, ""},
    {"linkreset", &CVelmora::TagLinkreset, ""},
    {"linkenable", &CVelmora::TagLinkreset, ""},
    {"linkdisable", &CVelmora::TagLinkdisable, ""},
};

// Both at level 1, where the guide has game makers look: the text is not
// drawn as written (dropped, or its rest waits for a click on a new page).
constexpr char kTooWide[] = "このシナリオブロックは単体で一行に収まらないため無視されます。(%s)";
constexpr char kOverflowed[] = "メッセージレイヤーがあふれました。(%s)";
constexpr char kRubyTwice[] = "rubyタグは二重にできません。";
constexpr char kNoRubyToClose[] = "対になるrubyタグが見つかりません。";
// A face that a game names but no font opens: its text would vanish without a word.
constexpr char kFaceUnusable[] = "指定されたフォントは見つからないか、非対応形式です。(%s)";
// The same face, there to be opened, where its memory could not be had.
constexpr char kFaceWithoutMemory[] = "メモリが足りないため、フォントを開けません。(%s)";

void ReportUnusableFace(CVelmora& engine, const CScriptBlock& tag, CTextLayer& text) {
    bool lackedMemory = false;
    const std::string face = text.TakeUnusableFace(lackedMemory);
    if (!face.empty()) engine.ReportScriptError(1, tag, lackedMemory ? kFaceWithoutMemory : kFaceUnusable, face.c_str());
}
}  // namespace

TagTable MessageTags() { return kMessageTags; }

int32_t CVelmora::CurrentOverflow() const {
    const auto found = m_fontProperties.find(m_messageLayer);
    return found == m_fontProperties.end() || found->second.empty() ? m_defaultFontProperty.overflow
                                                                    : found->second.back().overflow;
}

// The turned page takes at least the rest's first unit, so this ends: a
// unit that no empty page could hold was refused as too wide (-1) instead.
void CVelmora::QueueRestOnNewPage(CScriptBlock rest) {
    m_caret.m_pendingTags.emplace_back("@", 0);
    m_caret.m_pendingTags.emplace_back("rp", 0);
    m_caret.m_pendingTags.push_back(std::move(rest));
}

void CVelmora::TagPrint(CScriptBlock& tag, bool replay) {
    const std::string data = ReadAttribute(tag, "data");
    if (m_inRuby) {
        m_rubyBase += data;  // "/ruby" prints the group
    } else if (m_debugSkipTarget == 0) {  // a debug skip shows no text, but keeps it for the rebuild
        CLinkableTextLayer* text = GetMessageText();
        const char* resume = data.c_str();
        const int32_t result = text->Print(data.c_str(), &resume);
        ReportUnusableFace(*this, tag, *text);
        if (result == CTextLayer::kUnitTooWide || result == CTextLayer::kPageFull) {
            const size_t printed = static_cast<size_t>(resume - data.c_str());
            if (result == CTextLayer::kUnitTooWide) {
                ReportScriptError(1, tag, kTooWide, resume);  // it and the rest of the text are dropped
            } else {
                ReportScriptError(1, tag, kOverflowed, resume);
                m_variables->SetInt("s.overflowed", 1);
                if (CurrentOverflow() == 0) {
                    CScriptBlock rest = tag;
                    rest.SetAttribute("data", data.substr(printed));
                    QueueRestOnNewPage(std::move(rest));
                }
            }
            CScriptBlock shown = tag;  // a load rebuilds the page with what it showed
            shown.SetAttribute("data", data.substr(0, printed));
            return RecordTag(shown, replay);
        }
    }
    RecordTag(tag, replay);
}

void CVelmora::TagRt(CScriptBlock& tag, bool replay) {
    const bool omitBlankLine = HasAttribute(tag, "omitblankline") && ToBool(ReadAttribute(tag, "omitblankline"));
    GetMessageText()->NewLine(omitBlankLine);
    RecordTag(tag, replay);
}

void CVelmora::TagRp(CScriptBlock& tag, bool replay) {
    CLinkableTextLayer* text = GetMessageText();
    if (!replay) {
        const bool toBackLog = HasAttribute(tag, "backlog") ? ReadBool(tag, "backlog") : IsBackLogWriting();
        if (toBackLog)
            m_backLog->AddPage(*text, m_saveData->GetFontStacks()[m_messageLayer],
                               m_saveData->GetPageTags()[m_messageLayer], IsBackLogIncludingFonts(),
                               m_variables->GetString("s.backlog.annotation"));
        m_saveData->BreakPage(m_messageLayer, m_fontProperties[m_messageLayer], text->GetOpenIndents());
    }
    if (IsSkipping())
        text->StopAllTweens();
    else
        text->TweenAllChars(CurrentTweens(m_secondTweens));
}

void CVelmora::TagScein(CScriptBlock& tag, bool replay) {
    CLinkableTextLayer* text = GetMessageText();
    text->FinishInTweensAndReset();
    text->TweenNewChars(CurrentTweens(m_sceneInTweens), false);
    RecordTag(tag, replay);
}

void CVelmora::TagSceout(CScriptBlock& tag, bool replay) {
    CLinkableTextLayer* text = GetMessageText();
    text->FinishInTweensAndReset();
    text->TweenNewChars(CurrentTweens(m_sceneOutTweens), false);
    RecordTag(tag, replay);
}

void CVelmora::TagRuby(CScriptBlock& tag, bool replay) {
    if (m_inRuby) {
        ReportScriptError(1, tag, kRubyTwice);  // the open group keeps its texts
    } else {
        m_inRuby = true;
        m_rubyBase.clear();
        m_rubyText = ReadAttribute(tag, "text");
    }
    RecordTag(tag, replay);
}

void CVelmora::TagEndRuby(CScriptBlock& tag, bool replay) {
    if (!m_inRuby) return ReportScriptError(1, tag, kNoRubyToClose);
    CLinkableTextLayer* text = GetMessageText();
    const int32_t result = text->PutText(m_rubyBase.c_str(), m_rubyText.c_str());
    ReportUnusableFace(*this, tag, *text);
    if (result == CTextLayer::kUnitTooWide) {
        ReportScriptError(1, tag, kTooWide, m_rubyBase.c_str());
        m_inRuby = false;
        // Recorded all the same: a load closes the group as the game did,
        // or the text after it would be taken into the group and not shown.
        return RecordTag(tag, replay);
    }
    if (result == CTextLayer::kPageFull) {
        ReportScriptError(1, tag, kOverflowed, m_rubyBase.c_str());
        m_variables->SetInt("s.overflowed", 1);
        if (CurrentOverflow() == 0) {
            QueueRestOnNewPage(tag);  // the group stays open for the queued copy
            return;
        }
    }
    m_inRuby = false;
    RecordTag(tag, replay);
}

void CVelmora::TagLink(CScriptBlock& tag, bool replay) {
    if (!HasAttribute(tag, "file")) tag.SetAttribute("file", m_caret.m_file);  // the recorded copy carries it
    const std::string type = HasAttribute(tag, "type") ? ReadAttribute(tag, "type") : "0";
    // The text layer belongs to the engine's stage, so the engine outlives the callback.
    // A link whose place is missing says so and leaves the page's links answering.
    CLinkableTextLayer::ClickCallback onClick = [this, event = tag] { return DispatchEvent(event); };
    CLinkableTextLayer* text = GetMessageText();
    if (type == "0") {
        text->BeginLink(std::move(onClick), nullptr, nullptr);
    } else if (type == "1") {
        const CLinkableTextLayer::Colors colors{ReadColor(tag, "color"), ReadColor(tag, "shadowcolor"),
                                                ReadColor(tag, "outlinecolor")};
        text->BeginLinkWithColors(std::move(onClick), nullptr, nullptr, colors);
    }
    RecordTag(tag, replay);  // also a link of an unknown type, which opens nothing
}

void CVelmora::TagEndLink(CScriptBlock& tag, bool replay) {
    GetMessageText()->EndLink();
    RecordTag(tag, replay);
}

// Never recorded: they switch the links that the page already has.
void CVelmora::TagLinkreset(CScriptBlock&, bool) { GetMessageText()->EnableLinks(); }

void CVelmora::TagLinkdisable(CScriptBlock&, bool) { GetMessageText()->DisableLinks(); }

}  // namespace velmora
