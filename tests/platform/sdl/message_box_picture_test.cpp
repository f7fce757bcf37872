// The message box's picture, drawn without a window: Japanese text in real
// glyphs, wrapping to the width it is given, and the buttons it is asked for.
#include "platform/sdl/message_box_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "scoped_environment.h"
#include "temp_folder.h"

namespace velmora::platform {
namespace {

const char kStartupError[] =
    "起動スクリプトの読み込みに失敗しました。\n\nパックファイルパス: /game/velmora <NG>\n"
    "パッチファイル状況: \nホームディレクトリ: /game\nセーブディレクトリ: /game\n起動スクリプトパス: main.iet\n";

// Dark pixels in the rows of the given line of text.
int32_t InkInLine(MessageBoxPicture& box, size_t line) {
    const BoxPicture& picture = box.GetPicture();
    const int32_t height = box.GetFace().GetLineHeight();
    const int32_t top = 16 + static_cast<int32_t>(line) * height;  // below the margin
    int32_t ink = 0;
    for (int32_t y = top; y < top + height && y < picture.height; ++y)
        for (int32_t x = 0; x < picture.width; ++x)
            if ((picture.pixels[static_cast<size_t>(y) * picture.width + x] & 0xFF) < 0x80) ++ink;
    return ink;
}

TEST(MessageBoxPictureTest, JapaneseTextIsDrawnInRealGlyphs) {
    MessageBoxPicture box;
    ASSERT_FALSE(box.Make(kStartupError, MB_ICONERROR, 960, 900)) << "no Japanese font through fontconfig";
    MessageBoxFace& face = box.GetFace();
    for (char32_t c : DecodeUtf8(std::string("起動エラー") + kStartupError))
        if (c != U'\n') {
            EXPECT_TRUE(face.HasGlyph(c)) << "U+" << std::hex << static_cast<uint32_t>(c);
        }

    // Seven lines as written (the closing newline makes none), each with ink but the empty one.
    ASSERT_EQ(box.GetLines().size(), 7u);
    EXPECT_EQ(box.GetLines()[0], DecodeUtf8("起動スクリプトの読み込みに失敗しました。"));
    for (size_t line = 0; line < box.GetLines().size(); ++line) {
        SCOPED_TRACE(line);
        if (line == 1) {
            EXPECT_EQ(InkInLine(box, line), 0);
        } else {
            EXPECT_GT(InkInLine(box, line), 50);
        }
    }

    // Different characters give different pictures: no missing-glyph boxes.
    BoxPicture first, second;
    first.Resize(40, 40, 0xFFFFFF);
    second.Resize(40, 40, 0xFFFFFF);
    face.Draw(first, 4, 30, U"起", 0);
    face.Draw(second, 4, 30, U"動", 0);
    EXPECT_NE(first.pixels, second.pixels);
}

// Every character of a call's name shows, thin strokes too: a failure box
// names calls such as "D3D11CreateDevice(NULL,D3D_DRIVER_TYPE_HARDWARE,…)",
// whose underscores the face's own hints rounded away at the box's size.
TEST(MessageBoxPictureTest, EveryPrintableAsciiCharacterLeavesInk) {
    MessageBoxPicture box;
    ASSERT_FALSE(box.Make("_", MB_OK, 600, 400)) << "no Japanese font through fontconfig";
    MessageBoxFace& face = box.GetFace();
    const int32_t size = face.GetLineHeight() * 2;
    for (char32_t c = U'!'; c <= U'~'; ++c) {
        BoxPicture picture;
        picture.Resize(size, size, 0xFFFFFF);
        face.Draw(picture, size / 4, face.GetAscent() + size / 4, std::u32string(1, c), 0);
        const bool inked = std::any_of(picture.pixels.begin(), picture.pixels.end(),
                                       [](uint32_t pixel) { return (pixel & 0xFFFFFF) != 0xFFFFFF; });
        EXPECT_TRUE(inked) << "'" << static_cast<char>(c) << "' draws nothing in " << face.GetFile();
    }
}

TEST(MessageBoxPictureTest, LongLinesWrapToTheWidthAndTheButtonsStayBelow) {
    const std::string path = "/a/rather/long/path/to/a/game/folder/that/goes/on/and/on/and/on/velmora.pfs";
    std::string sentence;
    for (int i = 0; i < 60; ++i) sentence += "あ";
    const struct {
        const char* name;
        std::string text;
    } kCases[] = {{"Latin words", "one two three four five six seven eight nine ten eleven twelve " + path},
                  {"Japanese without blanks", sentence}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        MessageBoxPicture box;
        ASSERT_FALSE(box.Make(c.text, MB_OK, 300, 900));
        EXPECT_LE(box.GetPicture().width, 300);
        EXPECT_GT(box.GetLines().size(), 1u);
        std::u32string joined;
        for (const auto& line : box.GetLines()) joined += line;
        std::u32string expected = DecodeUtf8(c.text);
        if (c.name[0] == 'L') {  // the blanks where lines broke are gone
            std::u32string withoutBlanks;
            for (char32_t ch : expected) if (ch != U' ') withoutBlanks += ch;
            std::u32string joinedWithoutBlanks;
            for (char32_t ch : joined) if (ch != U' ') joinedWithoutBlanks += ch;
            EXPECT_EQ(joinedWithoutBlanks, withoutBlanks);
        } else {
            EXPECT_EQ(joined, expected);
        }
    }
    // A text taller than the screen is cut, and the buttons still fit.
    std::string tall;
    for (int i = 0; i < 200; ++i) tall += "line\n";
    MessageBoxPicture box;
    ASSERT_FALSE(box.Make(tall, MB_OK, 600, 400));
    EXPECT_LE(box.GetPicture().height, 400);
    const auto& ok = box.GetButtons().at(0);
    EXPECT_LE(ok.y + ok.height, box.GetPicture().height);
}

TEST(MessageBoxPictureTest, ButtonsAreTheOnesAskedFor) {
    MessageBoxPicture okOnly;
    ASSERT_FALSE(okOnly.Make("text", MB_OK | MB_ICONERROR, 600, 400));
    ASSERT_EQ(okOnly.GetButtons().size(), 1u);
    EXPECT_EQ(okOnly.GetCancelButton(), IDOK);  // Escape closes an OK box with OK

    MessageBoxPicture both;
    ASSERT_FALSE(both.Make("text", MB_OKCANCEL, 600, 400));
    ASSERT_EQ(both.GetButtons().size(), 2u);
    EXPECT_EQ(both.GetDefaultButton(), IDOK);
    EXPECT_EQ(both.GetCancelButton(), IDCANCEL);
    for (const auto& button : both.GetButtons()) {
        EXPECT_EQ(both.ButtonAt(button.x + button.width / 2, button.y + button.height / 2), button.id);
        EXPECT_LE(button.x + button.width, both.GetPicture().width);
    }
    EXPECT_EQ(both.GetButtons()[1].label, DecodeUtf8("キャンセル"));
    EXPECT_EQ(both.ButtonAt(1, 1), 0);  // the text area
}

// A question whose safe answer is no: Enter answers Cancel, and the Cancel
// button is drawn as the default; an OK box has no second button to default to.
TEST(MessageBoxPictureTest, TheSecondButtonMayBeTheDefault) {
    MessageBoxPicture box;
    ASSERT_FALSE(box.Make("text", MB_OKCANCEL | MB_DEFBUTTON2 | MB_ICONWARNING, 600, 400));
    EXPECT_EQ(box.GetDefaultButton(), IDCANCEL);
    const auto& cancel = box.GetButtons().at(1);
    const auto& ok = box.GetButtons().at(0);
    const auto edge = [&box](const MessageBoxPicture::Button& b) {
        return box.GetPicture().pixels[static_cast<size_t>(b.y) * box.GetPicture().width + b.x] & 0xFFFFFF;
    };
    EXPECT_NE(edge(cancel), edge(ok));
    MessageBoxPicture single;
    ASSERT_FALSE(single.Make("text", MB_OK | MB_DEFBUTTON2, 600, 400));
    EXPECT_EQ(single.GetDefaultButton(), IDOK);
}

// Where fontconfig knows no font (an empty configuration), the box takes a
// face from the system's font folders: one with Japanese when there is one,
// else one that shows the English text, with "Cancel" in English; with no
// font at all there is no picture.
TEST(MessageBoxPictureTest, WithoutFontconfigTheFontFoldersGiveTheFace) {
    TempFolder folder;
    folder.Write("empty.conf", "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
    folder.Write("latin/fonts/.keep", "");
    folder.Write("none/fonts/.keep", "");
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                               folder.Path() + "/latin/fonts/DejaVuSans.ttf");
    const ScopedEnvironment config("FONTCONFIG_FILE", folder.Path() + "/empty.conf");
    const ScopedEnvironment userData("XDG_DATA_HOME", folder.Path() + "/none");
    const std::string text = "続けますか?\n\nContinue?";
    const struct {
        const char* folders;  // XDG_DATA_DIRS
        bool drawn, japanese;
        const char* cancel;
    } kCases[] = {{"/usr/local/share:/usr/share", true, true, "キャンセル"},
                  {"latin", true, false, "Cancel"},
                  {"none", false, false, ""}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.folders);
        const ScopedEnvironment shared(
            "XDG_DATA_DIRS", c.folders[0] == '/' ? std::string(c.folders) : folder.Path() + "/" + c.folders);
        MessageBoxPicture box;
        ASSERT_EQ(!box.Make(text, MB_OKCANCEL | MB_DEFBUTTON2, 600, 400), c.drawn);
        if (!c.drawn) continue;
        EXPECT_EQ(box.GetFace().HasGlyph(U'続'), c.japanese) << box.GetFace().GetFile();
        EXPECT_TRUE(box.GetFace().HasGlyph(U'C'));
        EXPECT_GT(InkInLine(box, 2), 50);  // "Continue?"
        EXPECT_EQ(box.GetButtons().at(1).label, DecodeUtf8(c.cancel));
    }
}

}  // namespace
}  // namespace velmora::platform
