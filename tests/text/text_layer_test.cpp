// The text layer's own style: defaults with the face in the layer's charset.
#include "text/text_layer.h"

#include <gtest/gtest.h>

#include "resources/string_helpers.h"
#include "text/font_test_files.h"

namespace velmora {
namespace {

TEST(TextLayerDefaultsTest, TheDefaultFaceIsInTheLayersCharset) {
    const struct { int32_t charset; const std::string& face; } kCases[] = {
        {kCharsetShiftJis, test::kGothicShiftJis}, {kCharsetUtf8, test::kGothicUtf8}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.charset);
        test::CCharsetScope charset(c.charset);
        const CLinkableTextLayer layer(nullptr, nullptr);
        EXPECT_EQ(layer.GetProperty().face, c.face);
        EXPECT_EQ(layer.GetProperty().rubyface, c.face);
        EXPECT_EQ(layer.GetProperty().size, 24u);
    }
}

}  // namespace
}  // namespace velmora
