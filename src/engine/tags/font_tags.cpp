// The font and message-layer tags: the default font, each message layer's
// stack of fonts, and the stack of current message layers.
#include <string>

#include "stage/stage.h"
#include "graphics/velmora_layer.h"
#include "text/font_property.h"
#include "save/save_data.h"
#include "engine/velmora.h"
#include "script/velmora_variables.h"
#include "engine/tags/tag_attributes.h"
#include "engine/tags/tag_table.h"

namespace velmora {

namespace {
const TagEntry kFontTags[] = {
    {"fontdefault", &CVelmora::TagFontdefault, VELMORA_FONT_ATTRIBUTES},
    {"fontinit", &CVelmora::TagFontinit, ""},
    {"font", &CVelmora::TagFont, VELMORA_FONT_ATTRIBUTES " stack:switch"},
    {"/font", &CVelmora::TagEndFont, ""},
    {"chgmsg", &CVelmora::TagChgmsg, "id layered:switch stack:switch"},
    {"/chgmsg", &CVelmora::TagEndChgmsg, ""},
};

constexpr char kNoFontToClose[] = "対になるfontタグが見つかりません。";
constexpr char kNoLayerToReturnTo[] = "対になるchgmsgタグが見つかりません。現在のメッセージレイヤーは %s です。";
constexpr char kLayerChanged[] = "メッセージレイヤーが %s に変更されました。";

// Only the layer's part of a font: the text layer knows no "overflow".
void ApplyFont(CLinkableTextLayer* text, const CFontProperty& font) {
    if (text) text->GetProperty() = static_cast<const CTextLayer::CProperty&>(font);
}

// "stack" behind a presence test: absent means true.
bool Stacks(CScriptBlock& tag) { return !HasAttribute(tag, "stack") || ToBool(ReadAttribute(tag, "stack")); }

// The message layer stands in the layer tree as the layer of its name.
bool InLayerTree(CStage& stage, const std::string& name) {
    const auto set = stage.GetTextLayerSets().find(name);
    if (set == stage.GetTextLayerSets().end() || !set->second.attached) return false;
    const auto node = stage.GetRootLayer()->FindLayer(name);
    return node && node->GetBackPage() == set->second.textLayer;
}
}  // namespace

TagTable FontTags() { return kFontTags; }

// The text on screen keeps its font until "fontinit" or a new message layer.
void CVelmora::TagFontdefault(CScriptBlock& tag, bool) { m_defaultFontProperty.ParseTag(tag.GetAttributes()); }

void CVelmora::TagFontinit(CScriptBlock& tag, bool replay) {
    // The page's record carries the default font it went back to: the
    // back-log and a load replay the page in it, long after the default has
    // changed. A recorded tag without it takes the default in force.
    CFontProperty font = m_defaultFontProperty;
    if (replay && !tag.GetAttributes().empty()) {
        font = CFontProperty();
        font.ParseTag(tag.GetAttributes());
    }
    ApplyFont(GetMessageText(), font);
    m_fontProperties[m_messageLayer] = FontStack{font};
    CScriptBlock recorded = tag;
    for (const auto& [key, value] : font.ToAttributes()) recorded.SetAttribute(key, value);
    RecordTag(recorded, replay);
}

void CVelmora::TagFont(CScriptBlock& tag, bool replay) {
    CLinkableTextLayer* text = GetMessageText();
    CFontProperty font;
    if (text) static_cast<CTextLayer::CProperty&>(font) = text->GetProperty();
    font.ParseTag(tag.GetAttributes());
    ApplyFont(text, font);
    FontStack& stack = m_fontProperties[m_messageLayer];
    if (stack.empty() || Stacks(tag)) {
        if (stack.size() >= kMaxStackDepth) stack.erase(stack.begin() + 1);
        stack.push_back(font);
    } else {
        stack.back() = font;  // "stack" "0": the top changes in place, "overflow" too
    }
    RecordTag(tag, replay);
}

void CVelmora::TagEndFont(CScriptBlock& tag, bool replay) {
    FontStack& stack = m_fontProperties[m_messageLayer];
    if (stack.size() <= 1) return ReportScriptError(3, tag, kNoFontToClose);  // the bottom font stays
    stack.pop_back();
    ApplyFont(GetMessageText(), stack.back());
    RecordTag(tag, replay);
}

void CVelmora::SwitchMessageLayer(const std::string& name, int attach) {
    // The glyph of a click wait belongs to the layer it was shown on.
    HideGlyph();
    m_messageLayer = name;
    m_stage->CreateTextLayerSet(name, attach);
}

void CVelmora::AnnounceMessageLayer(const CScriptBlock& tag) {
    m_variables->SetString("s.current_message_layer", m_messageLayer);
    ReportScriptError(3, tag, kLayerChanged, m_messageLayer.c_str());
}

void CVelmora::TagChgmsg(CScriptBlock& tag, bool) {
    if (Stacks(tag)) {
        if (m_messageLayerStack.size() >= kMaxStackDepth) m_messageLayerStack.pop_front();
        m_messageLayerStack.push_back(m_messageLayer);
    }
    const std::string name = HasAttribute(tag, "id") ? ReadAttribute(tag, "id") : std::to_string(m_random());
    int attach = 0;
    if (HasAttribute(tag, "layered")) {
        attach = ToBool(ReadAttribute(tag, "layered")) ? 1 : -1;
        // Out of the layer tree, its layer tags are no longer replayed on load.
        if (attach < 0) m_saveData->GetLayerTags().erase(name);
        // Already there, it stays as it is: placed again, a copy would take
        // its place and show nothing new until the next flip.
        if (attach > 0 && InLayerTree(*m_stage, name)) attach = 0;
    }
    SwitchMessageLayer(name, attach);
    if (m_fontProperties.count(name) == 0) {
        ApplyFont(GetMessageText(), m_defaultFontProperty);
        const FontStack& stack = m_fontProperties[name] = FontStack{m_defaultFontProperty};
        m_saveData->GetFontStacks()[name] = stack;
    }
    AnnounceMessageLayer(tag);
}

void CVelmora::TagEndChgmsg(CScriptBlock& tag, bool) {
    if (m_messageLayerStack.empty()) return ReportScriptError(3, tag, kNoLayerToReturnTo, m_messageLayer.c_str());
    const std::string name = m_messageLayerStack.back();
    m_messageLayerStack.pop_back();
    SwitchMessageLayer(name, 0);
    AnnounceMessageLayer(tag);
}

}  // namespace velmora
