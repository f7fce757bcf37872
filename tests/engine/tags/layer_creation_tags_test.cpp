// "lyc", "lydel", "animedel" and "lyrename": the tree they leave and the
// layer record that rebuilds it.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "display/tween.h"
#include "display/tween_registry.h"
#include "graphics/jpg.h"
#include "graphics/surface.h"
#include "graphics/surface_manager.h"
#include "layer_tag_fixture.h"
#include "platform/file_system.h"
#include "text/text_layer.h"

namespace velmora::test {
namespace {

TEST_F(LayerTagTest, LycMakesALayerFromAPictureAnchoredAtItsCentre) {
    EXPECT_EQ(Run("lyc", {{"id", "bg"}, {"file", "red.png"}, {"width", "9"}, {"height", "9"}, {"color", "00ff00"}}),
              "");
    const auto page = Page("bg");
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->GetSurface(), nullptr);
    EXPECT_EQ(page->GetSurface()->GetWidth(), 4);  // the picture wins over the rectangle
    EXPECT_EQ(page->GetSurface()->GetPixel({0, 0}), 0xFFFF0000u);
    EXPECT_FLOAT_EQ(page->GetAnchorX(), 2.0f);
    EXPECT_FLOAT_EQ(page->GetAnchorY(), 1.0f);
    EXPECT_EQ(Recorded("bg"), "[lyc color=\"00ff00\" file=\"red.png\" height=\"9\" id=\"bg\" width=\"9\"]");

    // A mask of the picture's size goes with it.
    EXPECT_EQ(Run("lyc", {{"id", "fg"}, {"file", "red.png"}, {"mask", "mask.png"}}), "");
    ASSERT_NE(Page("fg")->GetMask(), nullptr);
    EXPECT_EQ(Page("fg")->GetMask()->GetFormat(), kFormat8Bit);
}

TEST_F(LayerTagTest, LycFillsARectangleWhoseColourLengthChoosesTheFormat) {
    const struct {
        const char* color;
        int format;
        uint32_t pixel;  // 0xAARRGGBB
    } kCases[] = {
        {"ff8000", kFormatOpaque, 0xFFFF8000u},     {"0xff8000", kFormatOpaque, 0xFFFF8000u},
        {"0X00ff00", kFormatOpaque, 0xFF00FF00u},   {"80ff8000", kFormatAlpha, 0x80FF8000u},
        {"0x80ff8000", kFormatAlpha, 0x80FF8000u},  {"ff80", kFormatAlpha, 0x0000FF80u},
        {"zzzzzz", kFormatOpaque, 0xFF000000u},     // no hexadecimal digits: black, and named
        {"0", kFormatAlpha, 0x00000000u},           // transparent black
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.color);
        const std::string log =
            Run("lyc", {{"id", "box"}, {"file", "none.png"}, {"width", "3"}, {"height", "2"}, {"color", c.color}});
        EXPECT_EQ(log.empty(), c.color != std::string("zzzzzz")) << log;
        const auto surface = Page("box")->GetSurface();
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(surface->GetFormat(), c.format);
        EXPECT_EQ(surface->GetWidth(), 3);
        EXPECT_EQ(surface->GetHeight(), 2);
        EXPECT_EQ(surface->GetPixel({2, 1}), c.pixel);
    }
}

TEST_F(LayerTagTest, AFailedLycReportsAndLeavesTheOldLayerAndRecord) {
    ASSERT_EQ(Run("lyc", {{"id", "bg"}, {"file", "blue.png"}}), "");
    const auto old = Node("bg");
    const std::string record = Recorded("bg");
    CSurfaceManager& surfaces = *Stage().GetSurfaceManager();
    const Attributes kFailures[] = {
        {{"id", "bg"}, {"file", "none.png"}, {"width", "3"}, {"color", "ffffff"}},  // no height
        {{"id", "bg"}, {"file", "none.png"}, {"height", "3"}, {"color", "ffffff"}},
        {{"id", "bg"}, {"file", "none.png"}, {"width", "3"}, {"height", "3"}},
        {{"id", "bg"}, {"file", "red.png"}, {"mask", "none.png"}},
        {{"id", "bg"}, {"file", "red.png"}, {"mask", "blue.png"}},  // not 8-bit
    };
    for (const Attributes& attributes : kFailures) {
        EXPECT_TRUE(Has(Run("lyc", attributes), kNoPicture));
        EXPECT_EQ(Node("bg"), old);
        EXPECT_EQ(Recorded("bg"), record);
    }
    // The pictures of the failed tags were given back: only the old layer's picture is in use.
    const auto& live = surfaces.GetLiveSurfaces();
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live.begin()->first, "blue.png");
}

// A black RGB PSD: every row of its three channels a PackBits run of zeros.
std::string BlackPsd(uint32_t width, uint32_t height) {
    std::string psd = "8BPS";
    const auto put = [&psd](uint64_t value, int bytes) {
        for (int i = bytes - 1; i >= 0; --i) psd += static_cast<char>(value >> (8 * i));
    };
    put(1, 2);  // version
    put(0, 6);  // reserved
    put(3, 2);  // channels
    put(height, 4);
    put(width, 4);
    put(8, 2);  // depth
    put(3, 2);  // RGB
    for (int section = 0; section < 3; ++section) put(0, 4);  // no colour data, resources or layers
    put(1, 2);                                  // PackBits
    const uint32_t runs = (width + 127) / 128;  // 0x81 0x00: 128 zeros
    for (uint32_t row = 0; row < 3 * height; ++row) put(2 * runs, 2);  // each row's byte count
    for (uint64_t run = 0; run < uint64_t{3} * height * runs; ++run) psd += std::string("\x81\x00", 2);
    return psd;
}

// A picture whose pixels cannot get their memory says so, whichever loader
// reads it, rather than blaming the file ("a PNG that does not decode").
TEST_F(LayerTagTest, APictureWithoutMemoryForItsPixelsSaysSo) {
    if (const char* why = WhyAddressSpaceCannotBeLimited()) GTEST_SKIP() << why;
    // 64 MiB of pixels, taken by mmap as any block beyond malloc's largest
    // threshold is: no memory that earlier tests gave back can serve them.
    constexpr int kSide = 4096;
    WriteImage("big.png", kSide, kSide, kFormatOpaque, 0xFF000000u);
    {
        const auto black = MakeImage(kSide, kSide, kFormatOpaque, [](int, int) { return 0xFF000000u; });
        std::vector<uint8_t> jpeg(8u << 20);
        const uint32_t size = CJpg().Save(*black, jpeg.data(), static_cast<int>(jpeg.size()), 50);
        ASSERT_GT(size, 0u);
        Write("big.jpg", std::string(reinterpret_cast<const char*>(jpeg.data()), size));
    }
    Write("big.psd", BlackPsd(kSide, kSide));
    const char* const kNames[] = {"big.png", "big.jpg", "big.psd"};
    for (const char* name : kNames) {
        SCOPED_TRACE(name);
        const std::string end = RunInFreshChild([&] {
            if (!LimitAddressSpaceGrowth(8u << 20)) return 2;  // room for the file and the decoder, not the pixels
            const std::string line =
                std::string(kNoPicture) + "\"" + name + "\" is there, but there is not enough memory to load it)";
            return Has(Run("lyc", {{"id", "bg"}, {"file", name}}), line.c_str()) ? 0 : 1;
        });
        EXPECT_EQ(end, "exit 0");
    }
    for (const char* name : kNames)
        EXPECT_EQ(Run("lyc", {{"id", "bg"}, {"file", name}}), "") << "with its memory, " << name;
}

// A filled rectangle that cannot be made says why: memory it cannot get,
// or a size no picture may have; after a file that gave no picture, both
// causes are given. A rectangle without a file is not blamed on a file.
TEST_F(LayerTagTest, ARectangleThatCannotBeMadeSaysWhy) {
    const auto said = [](const std::string& log, const std::string& cause) {
        return Has(log, (std::string(kNoPicture) + cause + ")\n").c_str());
    };
    EXPECT_TRUE(said(Run("lyc", {{"id", "box"}, {"width", "20000"}, {"height", "2"}, {"color", "ff0000"}}),
                     "a rectangle of 20000 x 2: beyond the largest picture, 16384 pixels a side and 33554432 in all"));
    EXPECT_TRUE(said(Run("lyc", {{"id", "box"}, {"file", "none.png"}, {"width", "-1"}, {"height", "2"}, {"color", "ff0000"}}),
                     "no file \"none.png\" in the packs nor loose in the game folder; a rectangle of -1 x 2: "
                     "a side below 0"));
    if (const char* why = WhyAddressSpaceCannotBeLimited()) GTEST_SKIP() << why;
    const Attributes large = {{"id", "box"}, {"width", "4096"}, {"height", "4096"}, {"color", "ff0000"}};
    const std::string end = RunInFreshChild([&] {
        if (!LimitAddressSpaceGrowth(8u << 20)) return 2;  // 64 MiB of pixels do not fit
        return said(Run("lyc", large),
                    "a rectangle of 4096 x 4096: there is not enough memory for it")
                   ? 0
                   : 1;
    });
    EXPECT_EQ(end, "exit 0");
    EXPECT_EQ(Run("lyc", large), "");
}

// A name's lookup costs what its length does, and a [lyc] one lookup's:
// through 2,000 real folders named in another case, whose last file is
// missing, twice the folders take twice the work (a walk from the root for
// each folder took four times as much), and the whole [lyc] (the nine names
// the image loaders try, each as a loose file and in the folder packs, then
// why none loaded) costs about one walk down the folders (it walked them
// some twenty times, 0.45 to 1.2 s); a name longer than a path may be is not
// looked for at all, its line saying so (where the line, cut at 16 KiB, still
// shows it). Unbounded, 20,000 folders took more than a minute.
TEST_F(LayerTagTest, ALycOfALongNameIsAnsweredAtOnce) {
    const auto folders = [](const char* folder, int count) {
        std::string name;
        for (int i = 0; i < count; ++i) name += folder;
        return name;
    };
    for (int depth = 1; depth <= 2000; ++depth) std::filesystem::create_directory(folders("a/", depth));
    const auto started = std::chrono::steady_clock::now();
    const uint64_t walked = platform::NameLookupWork();
    EXPECT_EQ(platform::ResolvePathCase(folders("A/", 2000)), folders("a/", 2000));
    const uint64_t walk = platform::NameLookupWork() - walked;
    const auto work = [this](const std::string& name, const char* cause) {
        SCOPED_TRACE(name.size());
        const uint64_t before = platform::NameLookupWork();
        EXPECT_TRUE(Has(Run("lyc", {{"id", "a"}, {"file", name.c_str()}}), cause));
        return platform::NameLookupWork() - before;
    };
    const uint64_t half = work(folders("A/", 1000) + "x.png", "(no file \"");
    const uint64_t whole = work(folders("A/", 2000) + "x.png", "(no file \"");
    EXPECT_LT(whole, 3 * half);
    EXPECT_LT(whole, walk + walk / 2);
    // So does every other tag that tries several names for its file and then
    // says why none was there: a sound's extensions, a script's ".iet".
    const struct {
        const char* tag;
        const char* cause;
    } kOthers[] = {{"anime", "(no file \""}, {"seplay", "(no file \""}, {"macroadd", "(no file \""},
                   {"call", "(no script \""}};
    for (const auto& other : kOthers) {
        SCOPED_TRACE(other.tag);
        const std::string name = folders("A/", 2000) + "x";
        const uint64_t before = platform::NameLookupWork();
        EXPECT_TRUE(Has(Run(other.tag, {{"id", "1"}, {"mode", "init"}, {"file", name.c_str()}}), other.cause));
        EXPECT_LT(platform::NameLookupWork() - before, walk + walk / 2);
    }
    EXPECT_EQ(work(folders("a/", 2100) + "x.png",
                   "(its name is 4205 bytes long, more than the 4095 a file's name may have)"),
              0u);
    EXPECT_EQ(work(folders("a/", 20000) + "x.png", "..."), 0u);  // a line cut before its cause
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 5.0);
}

TEST_F(LayerTagTest, LycReplacesAWholeSubtreeAndItsRecords) {
    ASSERT_EQ(Run("lyc", {{"id", "scene.chara"}, {"file", "blue.png"}}), "");  // "scene" becomes a container
    ASSERT_NE(Node("scene"), nullptr);
    EXPECT_EQ(Node("scene")->GetKind(), CLayerSet::kContainer);
    // A single layer holds no children: there is no place for the layer, and no record.
    EXPECT_TRUE(Has(Run("lyc", {{"id", "scene.chara.face"}, {"file", "blue.png"}}), kNotFound));
    EXPECT_EQ(Node("scene.chara.face"), nullptr);
    EXPECT_EQ(Recorded("scene.chara.face"), "-");
    EXPECT_TRUE(Stage().GetSurfaceManager()->GetLiveSurfaces().count("blue.png"));  // the layer "scene.chara" shows
    ASSERT_EQ(Run("lyc", {{"id", "scene"}, {"file", "red.png"}}), "");
    EXPECT_EQ(Node("scene")->GetKind(), CLayerSet::kSingleLayer);
    EXPECT_EQ(Node("scene.chara"), nullptr);
    EXPECT_EQ(Recorded("scene.chara"), "-");
    EXPECT_EQ(Recorded("scene"), "[lyc file=\"red.png\" id=\"scene\"]");
}

TEST_F(LayerTagTest, DuringADebugSkipLycMakesAnEmptyLayerAndStillRecords) {
    Engine().SetDebugSkipTarget(5);
    ASSERT_EQ(Run("lyc", {{"id", "bg"}, {"file", "red.png"}}), "");
    Engine().SetDebugSkipTarget(0);
    const auto page = Page("bg");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetSurface(), nullptr);
    EXPECT_FLOAT_EQ(page->GetWidth(), 0.0f);
    EXPECT_TRUE(Stage().GetSurfaceManager()->GetLiveSurfaces().empty());  // nothing was loaded
    EXPECT_EQ(Recorded("bg"), "[lyc file=\"red.png\" id=\"bg\"]");
}

// A layer not there yet is said at level 2 only: titles delete such layers.
TEST_F(LayerTagTest, LydelTakesTheSubtreeAndItsRecordsAndNamesOnlyAtLevel2AMissingLayer) {
    for (const char* id : {"a.b", "a.c", "ab"}) ASSERT_EQ(Run("lyc", {{"id", id}, {"file", "blue.png"}}), "");
    Records()["a"] = {Tag("lyprop", {{"id", "a"}, {"left", "3"}})};
    EXPECT_NE(Run("lydel", {{"id", "nothing.here"}}).find("指定されたレイヤーが見つかりません。"), std::string::npos);
    Engine().SetDebug(2, 1);
    EXPECT_EQ(Run("lydel", {{"id", "nothing.here"}}), "");
    Engine().SetDebug(2, 3);
    EXPECT_EQ(Run("lydel", {{"id", "a"}}), "");
    for (const char* id : {"a", "a.b", "a.c"}) {
        EXPECT_EQ(Node(id), nullptr) << id;
        EXPECT_EQ(Recorded(id), "-") << id;
    }
    EXPECT_NE(Node("ab"), nullptr);
    EXPECT_NE(Recorded("ab"), "-");

    // "animedel" is the same; a replayed delete leaves the record alone.
    EXPECT_EQ(Run("animedel", {{"id", "ab"}}, true), "");
    EXPECT_EQ(Node("ab"), nullptr);
    EXPECT_NE(Recorded("ab"), "-");
    ASSERT_EQ(Run("lyc", {{"id", "ab"}, {"file", "blue.png"}}), "");
    EXPECT_EQ(Run("animedel", {{"id", "ab"}}), "");
    EXPECT_EQ(Recorded("ab"), "-");
}

TEST_F(LayerTagTest, LyrenameMovesTheSubtreeWithItsRecords) {
    for (const char* id : {"a.c", "a.d", "b.old"}) ASSERT_EQ(Run("lyc", {{"id", id}, {"file", "blue.png"}}), "");
    const auto moving = Node("a.c");
    EXPECT_EQ(Run("lyrename", {{"id", "a"}, {"to", "b"}}), "");
    EXPECT_EQ(Node("a"), nullptr);
    EXPECT_EQ(Node("b.c"), moving);
    EXPECT_EQ(Node("b.old"), nullptr);  // the layers at "to" were replaced
    EXPECT_EQ(Recorded("b.c"), "[lyc file=\"blue.png\" id=\"b.c\"]");
    EXPECT_EQ(Recorded("b.d"), "[lyc file=\"blue.png\" id=\"b.d\"]");
    EXPECT_EQ(Recorded("a.c"), "-");
    EXPECT_EQ(Recorded("b.old"), "-");  // and a load must not bring them back
    EXPECT_EQ(Recorded("lyrename"), "-");

    // Into its own subtree: the lists leave before any arrives.
    EXPECT_EQ(Run("lyrename", {{"id", "b"}, {"to", "b.c"}}), "");
    EXPECT_EQ(Node("b.c.c"), moving);
    EXPECT_EQ(Recorded("b.c.c"), "[lyc file=\"blue.png\" id=\"b.c.c\"]");
    EXPECT_EQ(Recorded("b.c.d"), "[lyc file=\"blue.png\" id=\"b.c.d\"]");
    EXPECT_EQ(Recorded("b.c"), "-");

    EXPECT_TRUE(Has(Run("lyrename", {{"id", "nothing"}, {"to", "x"}}), kNotFound));
    // A single layer holds no children: the layer stays where it was.
    ASSERT_EQ(Run("lyc", {{"id", "single"}, {"file", "blue.png"}}), "");
    EXPECT_TRUE(Has(Run("lyrename", {{"id", "b"}, {"to", "single.x"}}), kNotFound));
    EXPECT_EQ(Node("b.c.c"), moving);
    EXPECT_EQ(Recorded("b.c.c"), "[lyc file=\"blue.png\" id=\"b.c.c\"]");
}

TEST_F(LayerTagTest, LyrenameMovesAMessageLayerOnlyWhereItWasRecorded) {
    Stage().CreateTextLayerSet("msg", 1);
    Stage().CreateTextLayerSet("plain", 1);
    Stage().CreateTextLayerSet("", 0);
    Stage().GetTextLayerTweens()["msg"] = {7};
    Records()["msg"] = {Tag("lyprop", {{"id", "msg"}, {"left", "1"}})};
    Engine().GetSaveData().GetPageTags()["msg"] = {Tag("print", {{"text", "hi"}})};
    EXPECT_EQ(Run("lyrename", {{"id", "msg"}, {"to", "talk"}}), "");
    EXPECT_EQ(Stage().GetTextLayerSets().count("msg"), 0u);
    EXPECT_EQ(Stage().GetTextLayerSets().count("talk"), 1u);
    EXPECT_EQ(Stage().GetTextLayerTweens().count("talk"), 1u);
    EXPECT_EQ(Engine().GetSaveData().GetPageTags().count("talk"), 1u);
    EXPECT_EQ(Recorded("talk"), "[lyprop id=\"talk\" left=\"1\"]");

    EXPECT_EQ(Run("lyrename", {{"id", "plain"}, {"to", "moved"}}), "");
    EXPECT_NE(Node("moved"), nullptr);
    EXPECT_EQ(Stage().GetTextLayerSets().count("plain"), 1u);  // no record: the name stays
}

TEST_F(LayerTagTest, TheRecordRebuildsTheTreeInANewEngine) {
    ASSERT_EQ(Run("lyc", {{"id", "bg"}, {"file", "red.png"}}), "");
    ASSERT_EQ(Run("lyc", {{"id", "g.box"}, {"width", "2"}, {"height", "2"}, {"color", "ff0000"}}), "");
    ASSERT_EQ(Run("lyc", {{"id", "gone"}, {"file", "blue.png"}}), "");
    ASSERT_EQ(Run("lyrename", {{"id", "g"}, {"to", "h"}}), "");
    ASSERT_EQ(Run("lydel", {{"id", "gone"}}), "");
    ReplayIntoNewEngine();
    ASSERT_NE(Page("bg"), nullptr);
    EXPECT_EQ(Page("bg")->GetSurface()->GetWidth(), 4);
    ASSERT_NE(Page("h.box"), nullptr);
    EXPECT_EQ(Page("h.box")->GetSurface()->GetPixel({1, 1}), 0xFFFF0000u);
    EXPECT_EQ(Node("gone"), nullptr);
    EXPECT_EQ(Node("g"), nullptr);
}

}  // namespace
}  // namespace velmora::test
