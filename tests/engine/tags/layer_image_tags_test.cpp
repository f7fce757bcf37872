// "lyedit", "lysave" and "lyshader": edits that the record repeats, PNG files
// confined to the save folder, and shader files.
#include <filesystem>

#include "graphics/surface.h"
#include "layer_tag_fixture.h"
#include "resources/dynamic_variables.h"

namespace velmora::test {
namespace {

constexpr char kNoSurface[] = "このレイヤーにはサーフェイスがありません。";

TEST_F(LayerTagTest, LyeditChangesThePictureAndIsRecordedWhenItWorks) {
    ASSERT_EQ(Run("lyc", {{"id", "bg"}, {"file", "red.png"}}), "");
    EXPECT_EQ(Run("lyedit", {{"id", "bg"}, {"mode", "negative"}}), "");
    EXPECT_EQ(Page("bg")->GetSurface()->GetPixel({0, 0}), 0xFF00FFFFu);
    EXPECT_EQ(Recorded("bg"), "[lyc file=\"red.png\" id=\"bg\"][lyedit id=\"bg\" mode=\"negative\"]");
    EXPECT_TRUE(Has(Run("lyedit", {{"id", "nothing"}, {"mode", "negative"}}), kNotFound));

    // A layer without a picture: the edit fails and is recorded only during a debug skip.
    Engine().SetDebugSkipTarget(4);
    ASSERT_EQ(Run("lyc", {{"id", "empty"}, {"file", "red.png"}}), "");
    EXPECT_TRUE(Has(Run("lyedit", {{"id", "empty"}, {"mode", "gray"}}), kNoSurface));
    Engine().SetDebugSkipTarget(0);
    EXPECT_TRUE(Has(Run("lyedit", {{"id", "empty"}, {"mode", "sepia"}}), kNoSurface));
    EXPECT_EQ(Recorded("empty"), "[lyc file=\"red.png\" id=\"empty\"][lyedit id=\"empty\" mode=\"gray\"]");

    ReplayIntoNewEngine();
    EXPECT_EQ(Page("bg")->GetSurface()->GetPixel({0, 0}), 0xFF00FFFFu);
    EXPECT_EQ(Page("empty")->GetSurface()->GetPixel({0, 0}), 0xFF4C4C4Cu);  // red turned grey
}

TEST_F(LayerTagTest, LysaveWritesThePictureIntoTheSaveFolderOnly) {
    CDynamicVariables::GetInstance()->SetString("SaveDataPath", m_folder.Path() + "/save");
    ASSERT_EQ(Run("lyc", {{"id", "rgba"}, {"file", "red.png"}}), "");
    ASSERT_EQ(Run("lyc", {{"id", "rgb"}, {"width", "3"}, {"height", "5"}, {"color", "00ff00"}}), "");
    EXPECT_EQ(Run("lysave", {{"id", "rgba"}, {"file", "shot"}}), "");
    EXPECT_EQ(Run("lysave", {{"id", "rgb"}, {"file", "box.dat"}}), "");  // any extension is kept

    // Read back through the engine's own loader: sizes, pixels and formats.
    ASSERT_EQ(Run("lyc", {{"id", "back1"}, {"file", "save/shot.png"}}), "");
    ASSERT_EQ(Run("lyc", {{"id", "back2"}, {"file", "save/box.dat"}}), "");
    const auto rgba = Page("back1")->GetSurface();
    const auto rgb = Page("back2")->GetSurface();
    ASSERT_NE(rgba, nullptr);
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(rgba->GetFormat(), kFormatAlpha);
    EXPECT_EQ(rgba->GetWidth(), 4);
    EXPECT_EQ(rgba->GetPixel({3, 1}), 0xFFFF0000u);
    EXPECT_EQ(rgb->GetFormat(), kFormatOpaque);
    EXPECT_EQ(rgb->GetHeight(), 5);
    EXPECT_EQ(rgb->GetPixel({2, 4}), 0xFF00FF00u);
    EXPECT_EQ(std::filesystem::exists(m_folder.Path() + "/save/box.dat.png"), false);

    // Names that leave the save folder, or that the engine would run, write nothing and say why.
    for (const char* name : {"../escape", "sub/../../escape", "/tmp/velmora-escape", "..\\escape"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Has(Run("lysave", {{"id", "rgb"}, {"file", name}}),
                        "書き込み先ファイルが作成できません。 (its name leaves the folder it belongs to)"));
    }
    EXPECT_TRUE(Has(Run("lysave", {{"id", "rgb"}, {"file", "patch.pfs"}}),
                    "書き込み先ファイルが作成できません。 (the engine would mount it as a pack)"));
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path() + "/escape.png"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/velmora-escape.png"));
    // Only the two files: no temporary file stays behind.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path() + "/save")) files += entry.is_regular_file();
    EXPECT_EQ(files, 2u);

    EXPECT_TRUE(Has(Run("lysave", {{"id", "nothing"}, {"file", "x"}}), kNotFound));
    Engine().SetDebugSkipTarget(4);
    ASSERT_EQ(Run("lyc", {{"id", "empty"}, {"file", "red.png"}}), "");
    Engine().SetDebugSkipTarget(0);
    EXPECT_TRUE(Has(Run("lysave", {{"id", "empty"}, {"file", "x"}}), kNoSurface));
    EXPECT_EQ(Recorded("rgb").find("lysave"), std::string::npos);
}

TEST_F(LayerTagTest, LyshaderReadsItsFile) {
    Write("glow.hlsl", "float4 main() : SV_Target { return 1; }");
    EXPECT_EQ(Run("lyshader", {{"id", "glow"}, {"file", "glow.hlsl"}}), "");  // the software renderer takes any text
    EXPECT_TRUE(Has(Run("lyshader", {{"id", "glow"}, {"file", "none.hlsl"}}), "指定されたファイルが見つかりません。"));
    EXPECT_EQ(Recorded("glow"), "-");
}

}  // namespace
}  // namespace velmora::test
