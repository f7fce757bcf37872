// The "var" operations that report facts: time, the screen and the window,
// message and back-log contents, layers, sounds, files, the command line and
// the installed fonts.
#include <set>
#include <zlib.h>

#include "graphics/layer_properties.h"
#include "stage/stage.h"
#include "graphics/velmora_layer.h"
#include "platform/window_placement.h"
#include "resources/clock.h"
#include "resources/dynamic_variables.h"
#include "resources/file.h"
#include "resources/pack_file.h"
#include "resources/string_helpers.h"
#include "save/save_data.h"
#include "script/velmora_variables.h"
#include "shell/game_window.h"
#include "shell/platform_helpers.h"
#include "sound/sound_manager.h"
#include "engine/tags/tag_attributes.h"
#include "engine/tags/var_tag.h"
#include "text/back_log.h"
#include "text/text_link.h"

namespace velmora {

namespace {

// Files are checksummed in 1 MiB pieces, so one call holds at most one block in memory, whatever
// the file's size.
constexpr size_t kCrcBlock = 1048576;  // bytes read at a time

// For example, Indexed("f", 2) gives "f.2".
std::string Indexed(const std::string& name, size_t index) { return name + "." + std::to_string(index); }

void Date(SVarRequest& r) {
    // A given "unixtime" is read as an integer and cast to uint32; otherwise the current time is
    // used.
    const uint32_t time = HasAttribute(r.tag, "unixtime") ? static_cast<uint32_t>(ReadInteger(r.tag, "unixtime"))
                                                          : static_cast<uint32_t>(GetTime());
    int32_t year, month, day, hour, minute, second;
    SplitLocalTime(year, month, day, hour, minute, second, time);
    // With name "d" this writes d.year, d.month, d.day, d.hour, d.minute and d.second.
    r.target.SetInt(r.name + ".year", year);
    r.target.SetInt(r.name + ".month", month);
    r.target.SetInt(r.name + ".day", day);
    r.target.SetInt(r.name + ".hour", hour);
    r.target.SetInt(r.name + ".minute", minute);
    r.target.SetInt(r.name + ".second", second);
}

// The time is cast to int32_t for the script variable.
void UnixTime(SVarRequest& r) { r.target.SetInt(r.name, static_cast<int32_t>(GetTime())); }
// Scripts branch on this name; they were written for one system.
void Os(SVarRequest& r) { r.target.SetString(r.name, "windows"); }
void ScreenWidth(SVarRequest& r) { r.target.SetInt(r.name, r.engine.GetStage().GetWidth()); }
void ScreenHeight(SVarRequest& r) { r.target.SetInt(r.name, r.engine.GetStage().GetHeight()); }
// Without a game window this writes 0, as it does when the window is not full screen.
void FullScreen(SVarRequest& r) { r.target.SetInt(r.name, r.window && r.window->IsFullScreen() ? 1 : 0); }
void Minimize(SVarRequest& r) {
    // 1 when the window is iconic (minimized). 0 when it is not, or when there is no window.
    r.target.SetInt(r.name, r.window && platform::IsIconic(r.window->GetHandle()) ? 1 : 0);
}

// A tag as name, then ",key,value" per attribute in key order, with every
// "," inside a value written "\,".
std::string CommaText(const CScriptBlock& tag, int32_t charset) {
    std::string text = tag.GetName();
    // Attributes follow the order GetAttributes gives. For example, font with color "a,b" gives
    // "font,color,a\,b".
    for (const auto& [key, value] : tag.GetAttributes()) text += "," + key + "," + ReplaceString(value, ",", "\\,", charset);
    return text;
}

// D.0, D.1, ...: the fonts' text forms (when given), then the tags' comma texts; D.size their count.
void WriteFontsAndTags(SVarRequest& r, const std::deque<CFontProperty>* fonts, const std::vector<CScriptBlock>& tags) {
    // One counter runs through fonts and then tags. With 2 fonts and 3 tags, D.0 and D.1 are
    // fonts, D.2 to D.4 are tags, and D.size is 5.
    size_t i = 0;
    if (fonts)
        for (const CFontProperty& font : *fonts) r.target.SetString(Indexed(r.name, i++), font.ToString());
    for (const CScriptBlock& tag : tags)
        r.target.SetString(Indexed(r.name, i++), CommaText(tag, r.engine.GetCharset()));
    r.target.SetInt(r.name + ".size", static_cast<int32_t>(i));
}

void MessageTags(SVarRequest& r) {
    const std::string id = ReadAttribute(r.tag, "id");
    CSaveData& save = r.engine.GetSaveData();
    const auto page = save.GetPageTags().find(id);
    // An id with no recorded page writes nothing at all, not even D.size.
    if (page == save.GetPageTags().end()) return;
    const std::deque<CFontProperty>* fonts = nullptr;
    // Fonts are listed only when "allfont" is on and a font stack was saved for that id.
    if (IsOn(r.tag, "allfont")) {
        const auto found = save.GetFontStacks().find(id);
        if (found != save.GetFontStacks().end()) fonts = &found->second;
    }
    WriteFontsAndTags(r, fonts, page->second);
}

// Measures of the stage's current text layer, truncated; nothing without one.
void MessageLayerMeasure(SVarRequest& r, float (CTextLayer::*measure)()) {
    // The cast truncates toward zero: a width of 123.9 becomes 123. Without a current text layer
    // the variable is left unchanged.
    if (CTextLayer* text = r.engine.GetStage().GetCurrentTextLayer().get())
        r.target.SetInt(r.name, static_cast<int32_t>((text->*measure)()));
}
void MessageLayerWidth(SVarRequest& r) { MessageLayerMeasure(r, &CTextLayer::GetTextWidth); }
void MessageLayerHeight(SVarRequest& r) { MessageLayerMeasure(r, &CTextLayer::GetTextHeight); }
void MessageLayerLineWidth(SVarRequest& r) { MessageLayerMeasure(r, &CTextLayer::GetLastLineWidth); }

void BackLogSize(SVarRequest& r) {
    r.target.SetInt(r.name, static_cast<int32_t>(r.engine.GetBackLog().GetPages().size()));
}

void BackLogTags(SVarRequest& r) {
    CBackLog& backLog = r.engine.GetBackLog();
    // An unsigned conversion, so any negative page fails the bound check below.
    const auto page = static_cast<uint32_t>(ReadInteger(r.tag, "page"));  // unsigned: -1 is past every page
    // A page past the end writes nothing, not even the size.
    if (page >= backLog.GetPages().size()) return;
    WriteFontsAndTags(r, IsOn(r.tag, "allfont") ? &backLog.GetPageFonts()[page] : nullptr,
                      backLog.GetPageTags()[page]);
}

void WriteLayerInfo(const std::shared_ptr<CLayerSet>& node, CVariables& target, const std::string& prefix) {
    // Only the back page is described; a layer set without one adds nothing under the prefix.
    if (const std::shared_ptr<ILayer> page = node->GetBackPage()) GetLayerInfo(page, target, prefix);
}

void LayerInfo(SVarRequest& r) {
    const std::string prefix = r.name + ".";
    const std::shared_ptr<CVelmoraLayer>& root = r.engine.GetStage().GetRootLayer();
    // With "id" only that layer is written, directly under "name.". An id that is not found writes
    // nothing.
    if (HasAttribute(r.tag, "id")) {
        if (const auto node = root->FindLayer(ReadAttribute(r.tag, "id"))) WriteLayerInfo(node, r.target, prefix);
        return;
    }
    const bool byName = ReadAttribute(r.tag, "style") == "map";
    const auto& children = root->GetBackChildren();  // where new layers wait for the next flip, as FindLayer sees them
    r.target.SetInt(prefix + "size", static_cast<int32_t>(children.size()));
    size_t i = 0;
    for (const auto& [name, child] : children) {
        // Children are keyed by position, or by their own name when style is "map". For children
        // "bg" and "chara" of L: L.size 2, L.0.id "bg", L.1.id "chara"; with map, L.bg.id "bg".
        const std::string childPrefix = prefix + (byName ? name : std::to_string(i)) + ".";
        r.target.SetString(childPrefix + "id", name);
        WriteLayerInfo(child, r.target, childPrefix);
        ++i;
    }
}

void WriteSoundInfo(CVariables& target, const std::string& prefix, CSoundManager& manager, uint32_t channel) {
    // IsPlaying is stored as an integer, 1 or 0.
    target.SetInt(prefix + ".playing", manager.IsPlaying(channel));
    target.SetInt(prefix + ".gain", manager.GetGain(channel));
    target.SetInt(prefix + ".pan", manager.GetPan(channel));
}

void SoundInfo(SVarRequest& r) {
    const auto& ids = r.engine.GetSoundEffectIds();
    CSoundManager& effects = r.engine.GetSoundEffectManager();
    if (HasAttribute(r.tag, "id")) {
        const auto found = ids.find(ReadAttribute(r.tag, "id"));
        // An unknown effect id still writes name.playing as 0, so a script can test it.
        if (found == ids.end()) return r.target.SetInt(r.name + ".playing", 0);
        return WriteSoundInfo(r.target, r.name, effects, found->second);
    }
    // Without "id" the music channel is written under the name itself. Each effect follows under
    // name.0, name.1 and so on, with name.size as the count.
    WriteSoundInfo(r.target, r.name, r.engine.GetMusicManager(), r.engine.GetMusicChannel());
    r.target.SetInt(r.name + ".size", static_cast<int32_t>(ids.size()));
    size_t i = 0;
    for (const auto& [id, channel] : ids) {
        const std::string prefix = Indexed(r.name, i++);
        r.target.SetString(prefix + ".id", id);
        WriteSoundInfo(r.target, prefix, effects, channel);
    }
}

// With "save" on, a file of the save folder is found first; the packs (and
// loose files of the game folder) answer otherwise. The current folder never changes.
void FileExists(SVarRequest& r) {
    const std::string file = ReadAttribute(r.tag, "file");
    bool found = false;
    if (IsOn(r.tag, "save")) {
        const std::string folder = CDynamicVariables::GetInstance()->GetString("SaveDataPath");
        CFile saved;
        // Open returns zero on success. An empty SaveDataPath makes the file name relative.
        found = !saved.Open(folder.empty() ? file : folder + "/" + file);
    }
    CVelmoraPackFile packed;
    // The packs are tried only when the save folder did not find the file, or "save" was off.
    if (!found) found = !packed.Open(file);
    r.target.SetInt(r.name, found ? 1 : 0);
}

void FileUpdateTime(SVarRequest& r) {
    const std::string file = ReadAttribute(r.tag, "file");
    const std::string format = ReadAttribute(r.tag, "format");
    // A zero return means the formatted date was written. Otherwise the "noexist" text replaces
    // it.
    if (!r.target.FormatFileDate(r.name, file, format)) return;
    r.target.SetString(r.name, ReadAttribute(r.tag, "noexist"));
}

void FileCrc(SVarRequest& r) {
    CVelmoraPackFile file;
    // A file that cannot be opened gives an empty string instead of a checksum.
    if (file.Open(ReadAttribute(r.tag, "file"))) return r.target.SetString(r.name, "");
    std::vector<unsigned char> block(kCrcBlock);
    // The checksum starts from zlib's initial CRC-32 value and is updated block by block until
    // Read returns 0.
    uLong crc = crc32(0, Z_NULL, 0);
    for (uint64_t got; (got = file.Read(block.data(), block.size())) != 0;)
        crc = crc32(crc, block.data(), static_cast<uInt>(got));
    // The CRC is passed as int32_t, with "zerox" and "caps" forwarded to FormatHex as flags.
    r.target.SetString(r.name, FormatHex(static_cast<int32_t>(crc), IsOn(r.tag, "zerox"), IsOn(r.tag, "caps")));
}

void ExeParameter(SVarRequest& r) {
    CDynamicVariables::StringMap arguments;
    // A nonzero return means no argument map, so nothing is written.
    if (CDynamicVariables::GetInstance()->GetStringMap("ApplicationArguments", arguments)) return;
    for (const auto& [name, value] : arguments) r.target.SetString(r.name + "." + name, value);
}

// Vertical faces carry an "@" before their family name; this host has none.
void Fonts(SVarRequest& r) {
    std::set<std::string> names;
    EnumInstalledFonts(names, true, IsOn(r.tag, "monospace"), true);
    const bool vertical = IsOn(r.tag, "vertical");
    size_t i = 0;
    for (const std::string& name : names) {
        // A test for a leading "@": with "vertical" on only those names are kept, and with it off
        // only the rest.
        if ((name.rfind('@', 0) == 0) != vertical) continue;
        // The counter grows only for kept names, so the indices stay contiguous and name.size
        // equals their number.
        r.target.SetString(Indexed(r.name, i++), r.engine.Utf8ToScript(name));
    }
    r.target.SetInt(r.name + ".size", static_cast<int32_t>(i));
}

// Both "file_exists" and "file_exist" run FileExists.
const SVarOperation kSystemOperations[] = {
    {"date", Date},
    {"unixtime", UnixTime},
    {"os", Os},
    {"screen_width", ScreenWidth},
    {"screen_height", ScreenHeight},
    {"fullscreen", FullScreen},
    {"minimize", Minimize},
    {"get_message_layer_width", MessageLayerWidth},
    {"get_message_layer_height", MessageLayerHeight},
    {"get_message_layer_line_width", MessageLayerLineWidth},
    {"get_message_tags", MessageTags},
    {"get_backlog_size", BackLogSize},
    {"get_backlog_tags", BackLogTags},
    {"get_layer_info", LayerInfo},
    {"get_sound_info", SoundInfo},
    {"file_exists", FileExists},
    {"file_exist", FileExists},
    {"file_update_time", FileUpdateTime},
    {"file_crc", FileCrc},
    {"get_exe_parameter", ExeParameter},
    {"get_font", Fonts},
};

}  // namespace

const SVarOperation* SystemVarOperations(size_t& count) {
    // Reports all 21 entries of the table.
    count = std::size(kSystemOperations);
    return kSystemOperations;
}

}  // namespace velmora
