// What a message box shows, laid out and drawn without a window: the text
// wrapped to a width, and its buttons in a bar below.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sdl/message_box_face.h"
#include "platform/window_types.h"

namespace velmora::platform {

class MessageBoxPicture {
public:
    struct Button {
        int32_t id;  // IDOK, IDCANCEL
        std::u32string label;
        int32_t x, y, width, height;
    };

    // Lays out and draws the text, wrapped so that the box is at most
    // maxWidth wide (lines past maxHeight are left out), and the buttons of
    // type (MB_OK or MB_OKCANCEL, with MB_DEFBUTTON2 the second is the
    // default). True when no face can be opened.
    [[nodiscard]] bool Make(const std::string& text, uint32_t type, int32_t maxWidth, int32_t maxHeight);

    const BoxPicture& GetPicture() const { return m_picture; }
    const std::vector<std::u32string>& GetLines() const { return m_lines; }
    const std::vector<Button>& GetButtons() const { return m_buttons; }
    MessageBoxFace& GetFace() { return m_face; }
    int32_t ButtonAt(int32_t x, int32_t y) const;  // the button's id, or 0
    int32_t GetDefaultButton() const { return m_defaultButton; }  // Enter
    // Escape and the window's close button: Cancel where there is one, as Windows does.
    int32_t GetCancelButton() const;

private:
    std::u32string CancelLabel() const;
    void Wrap(const std::u32string& text, int32_t width);  // into m_lines
    void Draw(int32_t width, int32_t textHeight);

    MessageBoxFace m_face;
    std::vector<std::u32string> m_lines;
    std::vector<Button> m_buttons;
    BoxPicture m_picture;
    int32_t m_defaultButton = IDOK;
};

}  // namespace velmora::platform
