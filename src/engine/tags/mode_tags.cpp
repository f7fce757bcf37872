// The reading modes: auto mode, skipping, already-read marks, hiding the
// message window and the back-log settings, and "exec", which starts a mode
// or window action as the player's key would. Settings live in the engine and
// are saved with the whole state, so none of these tags records itself.
#include <set>
#include <string>
#include <vector>

#include "stage/stage.h"
#include "graphics/velmora_layer.h"
#include "platform/window_placement.h"
#include "resources/float_to_int.h"
#include "engine/velmora.h"
#include "script/velmora_variables.h"
#include "shell/game_window.h"
#include "shell/velmora_touch.h"
#include "text/back_log.h"
#include "engine/tags/tag_attributes.h"
#include "engine/tags/tag_table.h"

namespace velmora {

namespace {
const TagEntry kModeTags[] = {
    {"automode", &CVelmora::TagAutomode, "allow:switch layer stopbyclick:switch stopbystop:switch syncse"},
    {"skip", &CVelmora::TagSkip, "allow:switch unread:switch"},
    {"alreadyread", &CVelmora::TagAlreadyread, "mode:switch"},
    {"hide", &CVelmora::TagHide, "allow:switch window"},
    {"backlog", &CVelmora::TagBacklog, "allow:switch messagelayer layer hide includefont:switch clear:switch"},
    {"backloglayer", &CVelmora::TagBackloglayer,
     "id bind:switch write:switch includefont:switch clear get_page_size get_displayed_page_min get_displayed_page_max get_scroll_max "
     "page get_page_annotation get_page_offset set_margin_top set_margin_middle set_margin_bottom"},
    {"writebacklog", &CVelmora::TagWritebacklog, "mode:switch"},
    {"exec", &CVelmora::TagExec, "command mode:switch"},
};

enum : size_t { kBackLogWrite = 0, kBackLogIncludeFont = 1 };  // m_backLogFlags, as IsBackLogWriting reads it

// A present attribute that is not "0"; absence counts as false.
bool IsSet(const CScriptBlock& tag, const char* key) {
    return HasAttribute(tag, key) && tag.GetAttribute(key) != "0";
}
// "backloglayer" also takes the empty text as false.
bool IsFilled(const std::string& value) { return !value.empty() && value != "0"; }

constexpr char kMessageLayerInHideList[] =
    "\"%s\" names no layer of the scene, so it does not hide: a message layer is one only when made with "
    "\"chgmsg layered=1\", and is then listed by its plain name";
constexpr char kUnknownLayerInHideList[] =
    "\"%s\" names no layer of the scene yet, so nothing hides under that name until a layer is made with it: "
    "is it spelt as its \"lyc\" gave it?";
}  // namespace

TagTable ModeTags() { return kModeTags; }

void CVelmora::TagAutomode(CScriptBlock& tag, bool /*replay*/) {
    CIconInfo& icon = m_autoModeIcons[m_messageLayer];
    icon.m_enabled = HasAttribute(tag, "layer");
    if (icon.m_enabled) icon.m_layer = ReadAttribute(tag, "layer");  // switched off, the name stays
    if (HasAttribute(tag, "stopbyclick")) m_autoModeStopByClick = ReadBool(tag, "stopbyclick");
    if (HasAttribute(tag, "stopbystop")) m_autoModeStopByStop = ReadBool(tag, "stopbystop");
    if (HasAttribute(tag, "syncse")) m_autoModeSyncSounds = ReadList(tag, "syncse", m_charset);
    if (!ReadBool(tag, "allow")) {
        SetAutoMode(false, false);
        m_touch->SetLongPressEnabled(false);
        m_autoModeAllowed = false;
    } else {
        m_autoModeAllowed = true;
    }
}

void CVelmora::TagSkip(CScriptBlock& tag, bool /*replay*/) {
    if (!ReadBool(tag, "allow")) {
        SetCommandSkip(false, false);
        SetControlSkip(false);
        m_skipAllowed = false;
    } else {
        m_skipAllowed = true;
    }
    if (HasAttribute(tag, "unread")) m_unreadSkipAllowed = ReadBool(tag, "unread");
}

void CVelmora::TagAlreadyread(CScriptBlock& tag, bool /*replay*/) { m_alreadyReadTracking = ReadBool(tag, "mode"); }

// A "~name" (the form other tags take for a message layer) is not a path of
// the scene: kept, as the list is what the tag gives, but said. A plain name
// of no layer yet may be made later, so it is only a warning.
std::set<std::string> CVelmora::ReadHideList(CScriptBlock& tag, const char* key) {
    const std::vector<std::string> list = ReadList(tag, key, m_charset);
    for (const std::string& name : list) {
        if (name.empty() || FindStageLayer(name)) continue;
        if (name[0] == '~')
            ReportScriptError(1, tag, kMessageLayerInHideList, name.c_str());
        else
            ReportScriptError(2, tag, kUnknownLayerInHideList, name.c_str());
    }
    return {list.begin(), list.end()};
}

void CVelmora::TagHide(CScriptBlock& tag, bool /*replay*/) {
    m_hideAllowed = ReadBool(tag, "allow");
    if (HasAttribute(tag, "window")) m_hideLayers = ReadHideList(tag, "window");
}

void CVelmora::TagBacklog(CScriptBlock& tag, bool /*replay*/) {
    m_backLogAllowed = ReadBool(tag, "allow");
    if (HasAttribute(tag, "includefont")) m_backLogFlags[kBackLogIncludeFont] = ReadBool(tag, "includefont");
    if (HasAttribute(tag, "messagelayer")) {
        m_backLogLayer = ReadAttribute(tag, "messagelayer");
        if (m_stage->GetTextLayerSets().count(m_backLogLayer) == 0) {
            m_stage->CreateTextLayerSet(m_backLogLayer, 0);
            m_stage->CreateTextLayerSet(m_messageLayer, 0);  // the current message layer stays current
        }
    }
    CIconInfo& icon = m_backLogIcons[m_messageLayer];
    icon.m_enabled = HasAttribute(tag, "layer");
    if (icon.m_enabled) icon.m_layer = ReadAttribute(tag, "layer");
    if (HasAttribute(tag, "hide")) m_backLogHideLayers = ReadHideList(tag, "hide");
    if (HasAttribute(tag, "clear") && ReadBool(tag, "clear")) m_backLog->Clear();  // even while a view shows it
}

void CVelmora::TagBackloglayer(CScriptBlock& tag, bool /*replay*/) {
    if (HasAttribute(tag, "id")) m_backLogLayer = ReadAttribute(tag, "id");
    if (HasAttribute(tag, "write")) m_backLogFlags[kBackLogWrite] = IsFilled(ReadAttribute(tag, "write"));
    if (HasAttribute(tag, "includefont"))
        m_backLogFlags[kBackLogIncludeFont] = IsFilled(ReadAttribute(tag, "includefont"));
    if (HasAttribute(tag, "bind")) {
        if (!IsFilled(ReadAttribute(tag, "bind"))) {
            m_stage->GetRootLayer()->SetChild(m_backLogLayer, nullptr);
            m_backLog->Close();
        } else if (!m_backLog->GetPages().empty()) {  // without pages there is nothing to scroll
            m_backLog->ResetViews();
            m_stage->GetRootLayer()->SetChild(
                m_backLogLayer,
                std::make_shared<CVelmoraLayer>(m_stage->GetRenderer(), m_stage->GetSurfaceManager(), m_backLog, true));
        }
    }
    CBackLog& backLog = *m_backLog;
    if (HasAttribute(tag, "clear") && backLog.GetFirstShown() == -1) backLog.Clear();  // not while pages show
    const auto pageCount = static_cast<int32_t>(backLog.GetPages().size());
    const auto setInt = [&](const char* key, int32_t value) {
        if (HasAttribute(tag, key)) m_variables->SetInt(ReadAttribute(tag, key), value);
    };
    setInt("get_page_size", pageCount);
    setInt("get_displayed_page_min", backLog.GetFirstShown());
    setInt("get_displayed_page_max", backLog.GetLastShown());
    setInt("get_scroll_max", TruncateToInt32(backLog.GetScrollLimit()));
    if (HasAttribute(tag, "page")) {
        const int32_t page = ReadInteger(tag, "page");
        if (page >= 0 && page < pageCount) {
            const CBackLog::CPage& chosen = backLog.GetPages()[static_cast<size_t>(page)];
            if (HasAttribute(tag, "get_page_annotation"))
                m_variables->SetString(ReadAttribute(tag, "get_page_annotation"), chosen.annotation);
            setInt("get_page_offset", TruncateToInt32(chosen.offset));
        }
    }
    // The margins come after the queries, which still see the old ones' layout.
    if (HasAttribute(tag, "set_margin_top")) backLog.SetMarginTop(static_cast<float>(ReadFloat(tag, "set_margin_top")));
    if (HasAttribute(tag, "set_margin_middle"))
        backLog.SetMarginMiddle(static_cast<float>(ReadFloat(tag, "set_margin_middle")));
    if (HasAttribute(tag, "set_margin_bottom"))
        backLog.SetMarginBottom(static_cast<float>(ReadFloat(tag, "set_margin_bottom")));
}

void CVelmora::TagWritebacklog(CScriptBlock& tag, bool /*replay*/) {
    m_backLogFlags[kBackLogWrite] = IsSet(tag, "mode");  // no "mode": writing off
}

void CVelmora::TagExec(CScriptBlock& tag, bool /*replay*/) {
    switch (ReadChoice(tag, "command", {"rclick", "automode", "skip", "hide", "backlog", "fullscreen", "minimize"})) {
    case 0: return RequestAtNextFrame(m_rightClickRequest);
    case 1: return SetAutoMode(!HasAttribute(tag, "mode") || ReadBool(tag, "mode"), true);
    case 2: return SetCommandSkip(HasAttribute(tag, "mode") ? ReadBool(tag, "mode") : !m_commandSkip, true);
    case 3: return RequestAtNextFrame(m_hideRequest);
    case 4: return RequestAtNextFrame(m_backLogRequest);
    case 5: return OnMaximize(false);  // the full-screen switch, whatever "s.enablemaximizedwindow" says
    case 6:
        if (!m_window) return;
        (void)platform::ShowWindow(m_window->GetHandle(), platform::IsIconic(m_window->GetHandle())
                                                              ? platform::SW_RESTORE
                                                              : platform::SW_MINIMIZE);
        return;
    default: return;
    }
}

// The request is served at the next click wait or stop; the script goes on after one frame.
void CVelmora::RequestAtNextFrame(bool& request) {
    request = true;
    m_caret.m_timed = true;
    m_caret.SetDeadline(m_frameTime);
    EnterRunState(kStateWait);
}

}  // namespace velmora
