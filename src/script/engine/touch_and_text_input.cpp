// The engine's touch and text-input objects: the long-press switch, the
// "ime" input's and text field's lifetime, and the dialog's frame.
#include "graphics/stage/stage.h"
#include "resources/float_to_int.h"
#include "script/engine/velmora.h"
#include "shell/ime/ime.h"
#include "shell/velmora_touch.h"
#include "shell/widgets/dialog.h"
#include "shell/widgets/text_field.h"

namespace velmora {

void CVelmora::SwitchLongPress() {
    m_touch->SetLongPressEnabled(m_autoModeAllowed && m_caret.m_status == kStateClickWait);
}

void CVelmora::SetIme(std::unique_ptr<CIme> ime) { m_ime = std::move(ime); }

void CVelmora::SetTextField(std::unique_ptr<CTextField> field) {
    if (m_textField) m_stage->RemoveOverlay(m_textField.get());
    m_textField = std::move(field);
    if (m_textField && m_textField->GetLayer()) m_stage->AddOverlay(m_textField.get(), m_textField->GetLayer());
}

void CVelmora::CloseInputs() {
    SetIme(nullptr);
    SetTextField(nullptr);
    if (!m_dialog->IsOpen()) return;
    m_dialog->Destroy();
    m_stage->RemoveOverlay(m_dialog.get());
    m_touch->SetSuspended(false);  // the "dialog" tag suspended it
}

// The input object is still inside its own Enter handling: it goes when the next frame starts.
void CVelmora::OnTextInputClosed() {
    PostTask([this] { m_ime.reset(); });
    PostTask([this] { SetTextField(nullptr); });
    m_caret.m_textInputWait = false;  // the wait is over
    RestorePreviousState();
}

void CVelmora::UpdateTextInput() {
    m_dialog->Update();
    if (!m_textField) return;
    PlaceTextField();
    m_textField->Update();
}

// The text field's rectangle of the logical screen in window pixels, each value truncated
// (one beyond int32 gives INT32_MIN, as the processor's conversion does).
IntRect CVelmora::ScaledTextFieldRect() const {
    const float scale = m_stage->GetScale(), marginX = m_stage->GetMarginX(), marginY = m_stage->GetMarginY();
    return IntRect(TruncateToInt32(static_cast<float>(m_textFieldRect.GetLeft()) * scale + marginX),
                   TruncateToInt32(static_cast<float>(m_textFieldRect.GetTop()) * scale + marginY),
                   TruncateToInt32(static_cast<float>(m_textFieldRect.GetWidth()) * scale),
                   TruncateToInt32(static_cast<float>(m_textFieldRect.GetHeight()) * scale));
}

void CVelmora::PlaceTextField() {
    if (!m_textField) return;
    const IntRect rect = ScaledTextFieldRect();
    CTextField& field = *m_textField;
    if (field.GetX() == rect.GetLeft() && field.GetY() == rect.GetTop() && field.GetClientWidth() == rect.GetWidth() &&
        field.GetClientHeight() == rect.GetHeight())
        return;
    // A field exists only once shown, so this cannot fail; the text stays.
    (void)field.Show(rect.GetLeft(), rect.GetTop(), rect.GetWidth(), rect.GetHeight(), std::string());
}

}  // namespace velmora
