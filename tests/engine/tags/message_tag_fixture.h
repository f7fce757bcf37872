// An engine whose message layers print with the fixture face of round
// metrics: "あ" is 20 px wide, "A" 10 px, lines are 30 px high (a 10 px ruby
// row over a 20 px base row), in a text box of 100 x 90: five "あ" to a
// line, three lines to a page.
#pragma once
#include <filesystem>
#include <string>

#include "stage/stage.h"
#include "layer_tag_fixture.h"
#include "save/save_data.h"
#include "text/text_layer.h"

namespace velmora::test {

class MessageTagTest : public LayerTagTest {
protected:
    void SetUp() override {
        LayerTagTest::SetUp();
        std::filesystem::copy_file(std::string(VELMORA_FIXTURES) + "/text/metrics.ttf", m_folder.Path() + "/metrics.ttf");
        Run("fontdefault", {{"face", "metrics.ttf"}, {"rubyface", "metrics.ttf"}, {"size", "20"}, {"rubysize", "10"},
                            {"width", "100"}, {"height", "90"}});
        Run("fontinit", {});
        Engine().GetSaveData().ClearRecordedTags();
    }
    CTextLayer& Text() { return *Stage().GetCurrentTextLayer(); }
    // The page record of a message layer as text, oldest first.
    std::string Page(const std::string& layer = "") {
        std::string text;
        for (const CScriptBlock& tag : Engine().GetSaveData().GetPageTags()[layer]) text += tag.ToString();
        return text;
    }
    std::string Pending() {
        std::string text;
        for (const CScriptBlock& tag : Engine().GetCaret().m_pendingTags) text += tag.ToString();
        return text;
    }
    static std::string Repeat(const std::string& piece, int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += piece;
        return text;
    }
};

}  // namespace velmora::test
