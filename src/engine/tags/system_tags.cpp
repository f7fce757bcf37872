// The system tags: the window title, a web page in the browser, the key
// configuration, the mouse cursor, the right-click script, the avoid screen,
// autosave, a restart, a dialog, and text entry through the input method or
// a text field.
#include "stage/stage.h"
#include "platform/spawn.h"
#include "platform/cursor.h"
#include "platform/window_placement.h"
#include "save/save_data.h"
#include "engine/velmora.h"
#include "script/velmora_variables.h"
#include "shell/game_window.h"
#include "shell/ime/ime.h"
#include "shell/velmora_input.h"
#include "shell/velmora_key_config.h"
#include "shell/velmora_touch.h"
#include "shell/widgets/dialog.h"
#include "shell/widgets/text_field.h"
#include "engine/tags/tag_attributes.h"
#include "engine/tags/tag_table.h"

namespace velmora {

namespace {

const TagEntry kSystemTags[] = {
    {"caption", &CVelmora::TagCaption, "data"},
    {"openbrowser", &CVelmora::TagOpenbrowser, "url"},
    {"keyconfig", &CVelmora::TagKeyconfig, "role keys"},
    {"mouse", &CVelmora::TagMouse, "left top hide:switch autohide"},
    {"rclick", &CVelmora::TagRclick, "allow:switch file"},
    {"avoid", &CVelmora::TagAvoid, "file windowbutton"},
    {"autosave", &CVelmora::TagAutosave, "allow"},
    {"reset", &CVelmora::TagReset, ""},
    {"ime", &CVelmora::TagIme, "type left top width height default varname"},
    {"dialog", &CVelmora::TagDialog, "title message varname textfield textfieldsize"},
};

// The cursor shows while the system's display count is 0 or more.
void HideCursor() {
    while (platform::ShowCursor(false) >= 0) {
    }
}
void ShowCursorAgain() {
    while (platform::ShowCursor(true) < 0) {
    }
}

}  // namespace

TagTable SystemTags() { return kSystemTags; }

// The title is kept with the game's state, so that a load shows it again.
void CVelmora::TagCaption(CScriptBlock& tag, bool) {
    m_caption = ReadAttribute(tag, "data");
    ShowCaption();
}

void CVelmora::ShowCaption() {
    if (m_window) (void)platform::SetWindowText(m_window->GetHandle(), ScriptToUtf8(m_caption).c_str());
}

// The URL goes to the desktop's opener as one argument, never through a shell.
void CVelmora::TagOpenbrowser(CScriptBlock& tag, bool) {
    // As callShellExecute starts programs: none of our descriptors, and its
    // output away from our standard output, which carries only the log.
    int32_t exitCode = 0;
    (void)platform::RunProgram({"xdg-open", ReadAttribute(tag, "url")}, false, exitCode);  // failures are not reported
}

void CVelmora::TagKeyconfig(CScriptBlock& tag, bool) {
    if (!HasAttribute(tag, "role")) return ReportScriptError(1, tag, "roleパラメータが必要です。");
    const int32_t role = ReadInteger(tag, "role");
    m_keyConfig->ClearBinding(role);
    if (!HasAttribute(tag, "keys")) return;
    for (const std::string& key : ReadList(tag, "keys", m_charset)) m_keyConfig->AddBinding(role, ToInteger(key));
}

void CVelmora::TagMouse(CScriptBlock& tag, bool) {
    if (HasAttribute(tag, "left") && HasAttribute(tag, "top"))
        m_input->SetCursorPosition(static_cast<float>(ReadInteger(tag, "left")), static_cast<float>(ReadInteger(tag, "top")));
    if (HasAttribute(tag, "hide")) {
        m_mouseHidden = ReadBool(tag, "hide");
        m_mouseHidden ? HideCursor() : ShowCursorAgain();
    }
    if (HasAttribute(tag, "autohide")) {
        m_mouseAutoHideDelay = static_cast<uint32_t>(ReadInteger(tag, "autohide"));
        if (m_mouseAutoHideDelay != 0)
            m_lastMouseMove = m_frameTime;
        else
            ShowCursorAgain();
    }
}

void CVelmora::TagRclick(CScriptBlock& tag, bool) {
    m_rightClickAllowed = ReadBool(tag, "allow");
    if (HasAttribute(tag, "file")) m_rightClickFile = ReadAttribute(tag, "file");
}

void CVelmora::TagAvoid(CScriptBlock& tag, bool) {
    SetAvoidSettings(ReadAttribute(tag, "file"), ReadInteger(tag, "windowbutton"));
}

void CVelmora::TagAutosave(CScriptBlock& tag, bool) {
    const int choice = ReadChoice(tag, "allow", {"0", "1", "2"});
    if (choice != kNoChoice) m_autosaveMode = choice;
}

// Variables stay; the temporary ones go, and the boot script starts again.
void CVelmora::TagReset(CScriptBlock&, bool) {
    m_saveData->Save("", 0, true);
    if (Boot(true)) Log(1, "起動スクリプトを読み込めません。");
    m_variables->ClearTemporaries();
}

// A message with OK (and Cancel with "varname"), or with "textfield" an
// editable text holding the message; the script waits in state 9 until
// OnDialogClosed, which a failed Show calls at once.
void CVelmora::TagDialog(CScriptBlock& tag, bool) {
    if (m_debugSkipTarget != 0) return;
    const bool twoButtons = HasAttribute(tag, "varname"), inputMode = HasAttribute(tag, "textfield");
    SetDialogVariables(twoButtons ? ReadAttribute(tag, "varname") : std::string(),
                       inputMode ? ReadAttribute(tag, "textfield") : std::string(),
                       inputMode && HasAttribute(tag, "textfieldsize") ? ReadInteger(tag, "textfieldsize") : 0);
    m_input->Reset();
    m_touch->SetSuspended(true);
    EnterRunState(kStateDialog);
    // The text is cut to "textfieldsize" when the dialog closes: typing and pasting stop there already.
    m_dialog->SetTextLimit(static_cast<size_t>(std::max(m_dialogTextLimit, 0)));
    (void)m_dialog->Show(m_window, ScriptToUtf8(ReadAttribute(tag, "title")), ScriptToUtf8(ReadAttribute(tag, "message")),
                         twoButtons, inputMode,
                         [this](int32_t button, const std::string& text) { OnDialogClosed(button, text); });
    // An input panel is drawn over the scene until OnDialogClosed; a message has been answered already.
    if (m_dialog->IsOpen() && m_dialog->GetLayer()) m_stage->AddOverlay(m_dialog.get(), m_dialog->GetLayer());
}

// Text entry: with "type" "field" a text field over the logical rectangle,
// else the input method's entry into the current message layer. Either
// writes "varname" after each change and ends the wait on Enter; a new one,
// of either form, replaces what the last one left.
void CVelmora::TagIme(CScriptBlock& tag, bool) {
    const std::string variable = ReadAttribute(tag, "varname");
    auto onChange = [this, variable](const std::string& text) { SetVariableFromUtf8(variable, text); };
    const bool replacing = (m_ime || m_textField) && m_caret.m_status == kStateWait;
    if (HasAttribute(tag, "type") && ReadAttribute(tag, "type") == "field") {
        m_textFieldRect = TRect<int32_t>(ReadInteger(tag, "left"), ReadInteger(tag, "top"), ReadInteger(tag, "width"),
                                         ReadInteger(tag, "height"));
        auto field = std::make_unique<CTextField>(m_stage->GetRenderer());
        field->SetClock([this] { return m_frameTime; });  // Enter's first second counts in frames' time
        field->SetOnChange(onChange);
        field->SetOnEnter([this] { OnTextInputClosed(); });
        const IntRect rect = ScaledTextFieldRect();
        // Without a game window there is nothing to type into, and so nothing to wait for.
        if (field->Show(rect.GetLeft(), rect.GetTop(), rect.GetWidth(), rect.GetHeight(),
                        ScriptToUtf8(ReadAttribute(tag, "default"))))
            return;
        SetIme(nullptr);
        SetTextField(std::move(field));
    } else {
        auto ime = std::make_unique<CIme>();
        ime->SetOnChange(onChange);
        ime->SetOnEnter([this] { OnTextInputClosed(); });
        // Without a message layer there is nothing to type into, and so nothing to wait for.
        if (ime->Enable(m_stage->GetCurrentTextLayer(), ScriptToUtf8(ReadAttribute(tag, "default")))) return;
        SetTextField(nullptr);
        SetIme(std::move(ime));
    }
    if (replacing) return;  // a second "ime" keeps the state the first one returns to
    EnterRunState(kStateWait);
    if (m_caret.m_status == kStateWait) m_caret.m_textInputWait = true;  // not while loading
}

}  // namespace velmora
