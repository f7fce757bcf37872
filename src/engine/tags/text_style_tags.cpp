// The text style tags: the tween lists that reveal, turn, show and hide the
// text, the line-breaking tables of the current text layer, and the
// click-wait glyph of the current message layer.
#include <string>

#include "display/easing.h"
#include "display/layer_set.h"
#include "save/save_data.h"
#include "engine/velmora.h"
#include "engine/tags/tag_attributes.h"
#include "engine/tags/tag_table.h"
#include "text/back_log.h"

namespace velmora {

namespace {
// Each entry's name and attribute list must match a script exactly. The kinds after ":" make the
// engine check "randomdelay", "nest" and "homing" as switches, and it reports any attribute not
// listed.
const TagEntry kTextStyleTags[] = {
    {"scetween", &CVelmora::TagScetween, "mode type param diff time msec delay randomdelay:switch ease"},
    {"prohibit", &CVelmora::TagProhibit, "head foot"},
    {"indent", &CVelmora::TagIndent, "pair range nest:switch"},
    {"wordparts", &CVelmora::TagWordparts, "parts"},
    {"glyph", &CVelmora::TagGlyph, "layer rplayer left top rpleft rptop homing:switch"},
};

// Any ease name the registry does not know runs linearly, as "none" does.
constexpr int32_t kUnknownEase = 31;

// Properties 0 to 5, glyph by glyph and then whole blocks; anything else makes no tween.
const char* const kParams[] = {"left", "top", "alpha", "xscale", "yscale", "rotate"};
// Kept in the same order as kParams, so index i names the same property. A match here also sets
// the entire flag; for example, "entirealpha" gives param 2 with entire true.
const char* const kEntireParams[] = {"entireleft",   "entiretop",    "entirealpha",
                                     "entirexscale", "entireyscale", "entirerotate"};
// Equals the number of names in kParams. It serves as the loop bound and as the value meaning that
// param named nothing.
constexpr int32_t kNoParam = 6;
// Indices into kParams whose diff must be rescaled from script units.
enum : int32_t { kParamAlpha = 2, kParamXScale = 3, kParamYScale = 4 };

// The set drops repeated characters, and text is split by the engine's charset rather than by
// byte. Empty text gives an empty set.
CTextLayer::StringSet CharacterSet(const std::string& text, int32_t charset) {
    CTextLayer::StringSet set;
    for (std::string& character : SplitCharacters(text, charset)) set.insert(std::move(character));
    return set;
}
// Fills one CTweenInfo from a "scetween add" tag. The type only decides the out flag.
CTextLayer::CTweenInfo ParseTweenInfo(CScriptBlock& tag, const std::string& type) {
    CTextLayer::CTweenInfo info;
    const std::string param = ReadAttribute(tag, "param");
    // A param matching neither table stays 6, which makes no tween.
    info.param = kNoParam;
    for (int32_t i = 0; i < kNoParam; ++i) {
        if (param == kParams[i]) info.param = i;
        if (param == kEntireParams[i]) info.param = i, info.entire = true;
    }
    const int ease = FindEaseType(ReadAttribute(tag, "ease"));
    // Only an unknown name is mapped; a known ease index passes through unchanged.
    info.ease = ease == kUnknownEaseName ? kUnknownEase : ease;
    info.diff = static_cast<float>(ReadFloat(tag, "diff"));
    // For example, diff 255 becomes 1.0 and diff 128 about 0.5.
    if (info.param == kParamAlpha) info.diff /= 255.0f;  // the property is 0..1
    if (info.param == kParamXScale || info.param == kParamYScale) info.diff /= 100.0f;  // 1.0 = 100 %
    // "time" wins over "msec". With neither given, the tween takes 0.
    info.time = HasAttribute(tag, "time")   ? ReadInteger(tag, "time")
                : HasAttribute(tag, "msec") ? ReadInteger(tag, "msec")
                                            : 0;
    info.delay = ReadInteger(tag, "delay");
    info.randomdelay = HasAttribute(tag, "randomdelay") && ToBool(ReadAttribute(tag, "randomdelay"));
    info.yoyo = 0;
    // Only the four "in"-style types give false. "out", "hide", the backlog "_out" types and any
    // other type give true.
    info.out = !(type == "in" || type == "show" || type == "backlog_down_in" || type == "backlog_up_in");
    return info;
}
}  // namespace

// The array converts through TagTable's template constructor, which takes its size (5) from the
// array type.
TagTable TextStyleTags() { return kTextStyleTags; }

// Maps a type to the list it edits. The first four lists belong to the current message layer, and
// the backlog ones to the back log. Any other type gives nullptr, so "scetween" then does nothing.
CTextLayer::TweenList* CVelmora::FindTweenList(const std::string& type) {
    if (type == "in") return &m_revealTweens[m_messageLayer];
    if (type == "out") return &m_secondTweens[m_messageLayer];
    if (type == "show") return &m_sceneInTweens[m_messageLayer];
    if (type == "hide") return &m_sceneOutTweens[m_messageLayer];
    if (type == "backlog_down_in") return &m_backLog->GetTweens(CBackLog::kDownIn);
    if (type == "backlog_down_out") return &m_backLog->GetTweens(CBackLog::kDownOut);
    if (type == "backlog_up_in") return &m_backLog->GetTweens(CBackLog::kUpIn);
    if (type == "backlog_up_out") return &m_backLog->GetTweens(CBackLog::kUpOut);
    return nullptr;
}

// Not recorded: the lists are saved with the whole state.
void CVelmora::TagScetween(CScriptBlock& tag, bool) {
    const std::string mode = ReadAttribute(tag, "mode");
    const std::string type = ReadAttribute(tag, "type");
    // "init" empties the list and "add" appends to it. Any other mode is ignored.
    if (mode == "init") {
        if (CTextLayer::TweenList* list = FindTweenList(type)) list->clear();
    } else if (mode == "add") {
        // Parsed before the list is looked up, so an unknown type parses and is then dropped.
        const CTextLayer::CTweenInfo info = ParseTweenInfo(tag, type);
        if (CTextLayer::TweenList* list = FindTweenList(type)) list->push_back(info);
    }
}

void CVelmora::TagProhibit(CScriptBlock& tag, bool replay) {
    GetMessageText()->SetProhibitChars(CharacterSet(ReadAttribute(tag, "head"), m_charset),
                                       CharacterSet(ReadAttribute(tag, "foot"), m_charset));
    // A load applies the tables again but must not record the tag a second time.
    if (replay) return;
    RecordTag(tag, replay);
    // One slot per message layer, so only the latest "prohibit" is kept for a load.
    m_saveData->GetPendingProhibitTags()[m_messageLayer] = tag;
}

void CVelmora::TagIndent(CScriptBlock& tag, bool replay) {
    const std::vector<std::string> characters = SplitCharacters(ReadAttribute(tag, "pair"), m_charset);
    CTextLayer::IndentPairs pairs;
    // Characters are taken two at a time as opener and closer. For example, "「」（）" maps 「 to 」 and
    // （ to ）. An odd last character is ignored.
    for (size_t i = 0; i + 1 < characters.size(); i += 2) pairs[characters[i]] = characters[i + 1];  // a later pair wins
    // Without "range" the value is 0. Without "nest" it is off.
    const int32_t range = HasAttribute(tag, "range") ? ReadInteger(tag, "range") : 0;
    const bool nest = HasAttribute(tag, "nest") && ToBool(ReadAttribute(tag, "nest"));
    GetMessageText()->SetIndent(pairs, range, nest);
    if (replay) return;
    RecordTag(tag, replay);
    m_saveData->GetPendingLayoutTags()[m_messageLayer] = tag;
}

void CVelmora::TagWordparts(CScriptBlock& tag, bool replay) {
    GetMessageText()->SetWordParts(CharacterSet(ReadAttribute(tag, "parts"), m_charset));
    if (replay) return;
    RecordTag(tag, replay);
    m_saveData->GetPendingLayoutTags()[m_messageLayer] = tag;  // shares the slot of "indent"
}

// Not recorded: the glyph settings are saved with the whole state.
void CVelmora::TagGlyph(CScriptBlock& tag, bool) {
    // A reference, so the changes below stay in the current message layer's settings.
    CGlyphInfo& glyph = m_glyphs[m_messageLayer];
    // A name with no stage layer is skipped without an error.
    const auto hide = [this](const std::string& name) {
        if (const auto layer = FindStageLayer(name)) layer->SetVisible(false);
    };
    // Leaving out "layer" turns the line glyph off but keeps the previous layer name.
    glyph.m_lineGlyph = HasAttribute(tag, "layer");
    if (glyph.m_lineGlyph) {
        glyph.m_lineLayer = ReadAttribute(tag, "layer");
        hide(glyph.m_lineLayer);
    }
    // Left and top change only when given; otherwise the earlier position stays.
    if (HasAttribute(tag, "left")) glyph.m_linePosition.SetX(ReadInteger(tag, "left"));
    if (HasAttribute(tag, "top")) glyph.m_linePosition.SetY(ReadInteger(tag, "top"));
    if (HasAttribute(tag, "rplayer")) {
        glyph.m_pageGlyph = true;
        glyph.m_pageLayer = ReadAttribute(tag, "rplayer");
        if (HasAttribute(tag, "rpleft")) glyph.m_pagePosition.SetX(ReadInteger(tag, "rpleft"));
        if (HasAttribute(tag, "rptop")) glyph.m_pagePosition.SetY(ReadInteger(tag, "rptop"));
        hide(glyph.m_pageLayer);
    } else {
        glyph.m_pageGlyph = glyph.m_lineGlyph;
        glyph.m_pageLayer = glyph.m_lineLayer;
        glyph.m_pagePosition = glyph.m_linePosition;
    }
    // Homing keeps its earlier value unless the tag gives it.
    if (HasAttribute(tag, "homing")) glyph.m_homing = ToBool(ReadAttribute(tag, "homing"));
}

}  // namespace velmora
