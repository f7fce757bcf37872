// PNG decoding and encoding through CPng, on hand-made and real images.
#include "graphics/png.h"

#include <gtest/gtest.h>

#include <cstring>

#include "graphics/image_test_files.h"
#include "temp_folder.h"

namespace velmora {
namespace {

// Every fixture is decoded and compared pixel by pixel. The grey cases at 2, 4, 8 and 16 bits
// expect the same four bytes, so every depth must land on one 0..255 scale.
TEST(PngTest, HandMadeImagesDecodeToTheirPixels) {
    const struct {
        const char* name;
        int width, height, format;
        std::vector<uint32_t> pixels;  // 0xAARRGGBB, or the grey byte
    } kCases[] = {
        {"rgba_2x2.png", 2, 2, kFormatAlpha, {0xFFFF0000, 0x8000FF00, 0x000000FF, 0x280A141E}},
        {"rgb16_2x1.png", 2, 1, kFormatOpaque, {0xFF12569A, 0xFFFF0080}},
        {"grey1_4x1.png", 4, 1, kFormat8Bit, {0, 255, 0, 255}},
        {"grey2_4x1.png", 4, 1, kFormat8Bit, {0, 85, 170, 255}},
        {"grey4_4x1.png", 4, 1, kFormat8Bit, {0, 85, 170, 255}},
        {"grey8_4x1.png", 4, 1, kFormat8Bit, {0, 85, 170, 255}},
        {"grey16_4x1.png", 4, 1, kFormat8Bit, {0, 85, 170, 255}},
        {"grey_alpha_2x1.png", 2, 1, kFormatAlpha, {0x64C8C8C8, 0xFF070707}},
        // A transparency chunk of grey or RGB: the value it names is clear.
        {"grey2_trns_4x1.png", 4, 1, kFormatAlpha, {0xFF000000, 0x00555555, 0xFFAAAAAA, 0xFFFFFFFF}},
        {"grey16_trns_4x1.png", 4, 1, kFormatAlpha, {0xFF000000, 0xFFAAAAAA, 0x00AAAAAA, 0xFFFFFFFF}},
        {"rgb_trns_2x1.png", 2, 1, kFormatAlpha, {0x00FF00FF, 0xFFE13B03}},
        {"rgb16_trns_2x1.png", 2, 1, kFormatAlpha, {0x0012569A, 0xFF12569A}},
        {"palette_trns_3x1.png", 3, 1, kFormatAlpha, {0x00FF0000, 0x4D00FF00, 0xFF0000FF}},
        {"palette_3x1.png", 3, 1, kFormatOpaque, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF}},
    };
    // Each case runs through a CPng built with the flag false and again with it true, so both read
    // paths must give identical surfaces; the trace says which path failed.
    for (const bool fromMemory : {false, true}) {
        CPng png(fromMemory);
        for (const auto& c : kCases) {
            SCOPED_TRACE(std::string(c.name) + (fromMemory ? " from memory" : " from the file"));
            const auto surface = Decode(png, Fixture(c.name));
            // ASSERT inside the loop returns from the whole test, so one failed decode stops every
            // later case and the second pass.
            ASSERT_TRUE(surface);
            EXPECT_EQ(surface->GetWidth(), c.width);
            EXPECT_EQ(surface->GetHeight(), c.height);
            EXPECT_EQ(surface->GetFormat(), c.format);
            EXPECT_EQ(Pixels(*surface), c.pixels);
        }
    }
}

// Only size and format are checked here; pixel values of these files are covered by the tests
// below.
TEST(PngTest, RealImagesFromDebianPackages) {
    const struct {
        const char* path;
        int width, height, format;
    } kCases[] = {
        {kPngTestPng, 91, 69, kFormatAlpha},        // interlaced RGBA
        {kPalettePng, 245, 61, kFormatAlpha},       // palette with transparency
        {kRgba16Png, 1052, 744, kFormatAlpha},      // 16-bit RGBA
        {kGreyPng, 2, 2, kFormat8Bit},              // grey
        {kLogoRgbaPng, 48, 48, kFormatAlpha},
        {kLogoRgbPng, 48, 48, kFormatOpaque},
        {kLogoPalettePng, 48, 48, kFormatOpaque},   // palette without transparency
        {kLogoGreyAlphaPng, 48, 48, kFormatAlpha},
    };
    CPng png;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        const auto surface = Decode(png, c.path);
        ASSERT_TRUE(surface);
        EXPECT_EQ(surface->GetWidth(), c.width);
        EXPECT_EQ(surface->GetHeight(), c.height);
        EXPECT_EQ(surface->GetFormat(), c.format);
    }
}

TEST(PngTest, PaletteTransparencyBecomesAlpha) {
    CPng png;
    const auto surface = Decode(png, kPalettePng);
    ASSERT_TRUE(surface);
    // Each pixel adds to at most one count, by its alpha byte alone.
    int clear = 0, opaque = 0;
    for (uint32_t pixel : Pixels(*surface)) {
        clear += pixel >> 24 == 0;
        opaque += pixel >> 24 == 0xFF;
    }
    EXPECT_GT(clear, 0);
    EXPECT_GT(opaque, 0);
    // 245 x 61 = 14945 pixels, so the sum can only match if no pixel has an alpha between 1 and
    // 254.
    EXPECT_EQ(clear + opaque, 245 * 61);  // the chunk has one entry: alpha 0
}

TEST(PngTest, OnePictureInEveryColourTypeGivesTheSameColours) {
    CPng png;
    const auto rgba = Decode(png, kLogoRgbaPng);
    const auto rgb = Decode(png, kLogoRgbPng);
    const auto palette = Decode(png, kLogoPalettePng);
    const auto greyAlpha = Decode(png, kLogoGreyAlphaPng);
    ASSERT_TRUE(rgba && rgb && palette && greyAlpha);
    // The RGB and palette copies may differ by quantisation, so the check is a tolerance on the
    // mean and worst channel difference rather than equality.
    const SDifference difference = Compare(*rgb, *palette);
    EXPECT_LE(difference.mean, 1.5);  // the palette holds 256 of the picture's colours
    EXPECT_LE(difference.worst, 24);
    // A grey-with-alpha source must decode with red, green and blue all equal to its grey byte,
    // whatever its alpha.
    for (uint32_t pixel : Pixels(*greyAlpha)) {
        const uint32_t grey = pixel & 0xFF;
        ASSERT_EQ(pixel & 0xFFFFFF, grey << 16 | grey << 8 | grey) << std::hex << pixel;
    }
    // Where the RGBA picture is opaque it shows what the RGB one does.
    const auto withAlpha = Pixels(*rgba), opaque = Pixels(*rgb);
    // Pixels with any transparency are skipped; only fully opaque RGBA pixels must equal the RGB
    // picture exactly.
    for (size_t i = 0; i < withAlpha.size(); ++i) {
        if (withAlpha[i] >> 24 == 0xFF) {
            ASSERT_EQ(withAlpha[i], opaque[i]) << i;
        }
    }
}

// Load returns true on failure. With a null surface a file passes once its header reads, and a
// null file fails.
TEST(PngTest, WithoutASurfaceOnlyTheHeaderIsRead) {
    CPng png;
    EXPECT_FALSE(png.Load(nullptr, OpenFile(kPngTestPng)));
    EXPECT_FALSE(png.Load(nullptr, OpenFile(Fixture("malformed/truncated_idat.png"))));  // the header is whole
    EXPECT_TRUE(png.Load(nullptr, OpenFile(kColourJpeg)));
    EXPECT_TRUE(png.Load(MakeSurface(), nullptr));
}

TEST(PngTest, TruncatedFilesFail) {
    TempFolder folder;
    CPng png;
    for (const char* path : {kPngTestPng, kPalettePng, kLargeRgbaPng, kRgba16Png}) {
        const std::vector<uint8_t> bytes = ReadBytes(path);
        // An IEND chunk is 12 bytes, so cutting 13 loses it and one byte before it. The 8-byte
        // signature and 25-byte IHDR end at 33, so 40 stops inside the next chunk, and 16 stops
        // before IHDR's data.
        for (const size_t size : {bytes.size() - 13, bytes.size() / 2, size_t{40}, size_t{16}}) {
            SCOPED_TRACE(std::string(path) + " cut to " + std::to_string(size));
            // One file name is rewritten for every cut, so each Load sees only the current prefix.
            const std::string cut = folder.Write("cut.png", std::string(bytes.begin(), bytes.begin() + size));
            EXPECT_TRUE(png.Load(MakeSurface(), OpenFile(cut)));
        }
    }
}

TEST(PngTest, DamagedFilesFailWithoutHarm) {
    const std::string kFiles[] = {
        Fixture("malformed/truncated_idat.png"),
        Fixture("malformed/bad_crc_idat.png"),
        Fixture("malformed/bad_zlib.png"),
        Fixture("malformed/huge_header.png"),  // 30000x30000 promised by 70 bytes
        Fixture("malformed/rgb_depth4.png"),
        Fixture("malformed/text_512mib.png"),  // must not make libpng allocate 512 MiB
        GDK_PIXBUF_TESTS "test-images/fail/invalid.1.png",
        GDK_PIXBUF_TESTS "test-images/fail/invalid.2.png",
        GDK_PIXBUF_TESTS "test-images/fail/invalid.3.png",
        GDK_PIXBUF_TESTS "test-images/fail/invalid.4.png",
        GDK_PIXBUF_TESTS "test-images/fail/bug793470-crasher.png",  // 935820x854554 grey
        kColourJpeg,
        Fixture("make_image_fixtures.py"),
    };
    // Every damaged file must make Load report failure in both read modes; a crash or hang also
    // fails the test.
    for (const bool fromMemory : {false, true}) {
        CPng png(fromMemory);
        for (const std::string& path : kFiles) {
            SCOPED_TRACE(path);
            EXPECT_TRUE(png.Load(MakeSurface(), OpenFile(path)));
        }
    }
}

// The encoded bytes as a file, for reading back.
std::shared_ptr<CFile> AsFile(const TempFolder& folder, const CPng::SBuffer& output) {
    // Only the first output.size bytes are written, not the whole capacity.
    return OpenFile(folder.Write("saved.png", std::string(reinterpret_cast<const char*>(output.data.get()), output.size)));
}

TEST(PngTest, SavedImagesReadBackUnchanged) {
    TempFolder folder;
    const struct {
        const char* path;
        uint8_t colourType;  // in the saved header
    } kCases[] = {{kPngTestPng, 6}, {kLogoRgbPng, 2}, {kGreyPng, 0}, {kPalettePng, 6}};
    CPng png;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        const auto original = Decode(png, c.path);
        ASSERT_TRUE(original);
        CPng::SBuffer output;
        // A 64-byte block is too small for any of these images, so each save also exercises
        // growing the buffer.
        output.data = std::make_unique<uint8_t[]>(64);
        output.capacity = 64;
        ASSERT_FALSE(png.Save(*original, output, 6));
        // The signature (8 bytes) and the whole IHDR chunk (25) make 33, so a longer output holds
        // at least one more chunk.
        ASSERT_GT(output.size, 33u);
        // Offset 25 is 8 signature bytes, then IHDR's length, type, width and height (4 each) and
        // its bit depth (1); the next byte is the colour type.
        EXPECT_EQ(output.data[25], c.colourType);
        std::shared_ptr<ISurface> copy = MakeSurface();
        ASSERT_FALSE(png.Load(copy, AsFile(folder, output)));
        EXPECT_EQ(copy->GetFormat(), original->GetFormat());
        EXPECT_EQ(Pixels(*copy), Pixels(*original));
    }
}

TEST(PngTest, AnOpaqueSurfaceIsSavedWithoutItsFourthByte) {
    TempFolder folder;
    const auto surface = MakeSurface();
    ASSERT_FALSE(surface->Create(3, 2, kFormatOpaque, 0));
    surface->Fill(0x00123456);  // the fourth byte means nothing in format 1
    CPng png;
    CPng::SBuffer output;
    output.data = std::make_unique<uint8_t[]>(1024);
    output.capacity = 1024;
    ASSERT_FALSE(png.Save(*surface, output, 9));
    std::shared_ptr<ISurface> copy = MakeSurface();
    ASSERT_FALSE(png.Load(copy, AsFile(folder, output)));
    // The 3 x 2 surface gives six pixels, each read back with alpha 0xFF though the filled fourth
    // byte was 0, so only three bytes per pixel were stored.
    EXPECT_EQ(Pixels(*copy), std::vector<uint32_t>(6, 0xFF123456));
}

TEST(PngTest, TheSaveBufferGrowsFromAnyCapacity) {
    CPng png;
    const auto image = Decode(png, kPngTestPng);
    ASSERT_TRUE(image);
    CPng::SBuffer roomy;
    roomy.data = std::make_unique<uint8_t[]>(1 << 20);
    roomy.capacity = 1 << 20;
    ASSERT_FALSE(png.Save(*image, roomy, 6));

    // Capacities of 0, 1 and 100 must all end with the same bytes and size as the 1 MiB save, and
    // with a capacity at least the size.
    for (const uint32_t capacity : {0u, 1u, 100u}) {
        SCOPED_TRACE(capacity);
        CPng::SBuffer small;
        small.data = std::make_unique<uint8_t[]>(capacity);
        small.capacity = capacity;
        small.size = 12345;  // reset by the save
        ASSERT_FALSE(png.Save(*image, small, 6));
        ASSERT_EQ(small.size, roomy.size);
        EXPECT_GE(small.capacity, small.size);
        EXPECT_EQ(std::memcmp(small.data.get(), roomy.data.get(), roomy.size), 0);
    }
    // A default SBuffer has no data block; the save must still report the full size and leave data
    // null.
    CPng::SBuffer counting;  // no block: only the size is counted
    ASSERT_FALSE(png.Save(*image, counting, 6));
    EXPECT_EQ(counting.size, roomy.size);
    EXPECT_EQ(counting.data, nullptr);
}

// The surface was never created, so it has no pixels and Save reports failure.
TEST(PngTest, ASurfaceWithoutPixelsIsNotSaved) {
    CPng png;
    CPng::SBuffer output;
    EXPECT_TRUE(png.Save(*MakeSurface(), output, 6));
}

// ReadTextChunks fills a key-to-text map without decoding the image; a keyword with no separator
// maps to an empty string.
TEST(PngTest, TextChunksAreReadOnTheirOwn) {
    CPng png;
    CPng::TextMap texts;
    // TextMap is compared as a whole, so an extra key or a wrong value fails, not only a missing
    // one.
    ASSERT_FALSE(png.ReadTextChunks(*OpenFile(Fixture("text.png")), texts));
    const CPng::TextMap kExpected = {{"Author", "someone"}, {"NoSeparator", ""}, {"Title", "second title"}};
    EXPECT_EQ(texts, kExpected);

    texts.clear();
    EXPECT_FALSE(png.ReadTextChunks(*OpenFile(Fixture("rgba_2x2.png")), texts));
    EXPECT_TRUE(texts.empty());
    EXPECT_FALSE(png.ReadTextChunks(*OpenFile(kPngTestPng), texts));  // real tEXt and zTXt chunks
    EXPECT_EQ(texts.size(), 1u);

    texts.clear();  // the end chunk ends the walk, whatever length it claims
    EXPECT_FALSE(png.ReadTextChunks(*OpenFile(Fixture("malformed/text_iend_long.png")), texts));
    EXPECT_EQ(texts, (CPng::TextMap{{"Kept", "yes"}}));
}

TEST(PngTest, DamagedTextChunksFail) {
    CPng png;
    for (const char* name : {"malformed/text_huge_length.png", "malformed/text_past_end.png", "malformed/text_512mib.png",
                             "malformed/text_no_iend.png", "malformed/truncated_idat.png"}) {
        SCOPED_TRACE(name);
        CPng::TextMap texts;
        EXPECT_TRUE(png.ReadTextChunks(*OpenFile(Fixture(name)), texts));
    }
    // A fresh map, so the comparison below sees only what this one call leaves behind.
    CPng::TextMap texts;
    EXPECT_TRUE(png.ReadTextChunks(*OpenFile(Fixture("malformed/text_no_iend.png")), texts));
    EXPECT_EQ(texts, (CPng::TextMap{{"Kept", "yes"}}));  // what was read before the end stays
    // The map is not cleared, so the JPEG call only has to report failure; its effect on the map
    // is not checked.
    EXPECT_TRUE(png.ReadTextChunks(*OpenFile(kColourJpeg), texts));
}

TEST(PngTest, SavedTextChunksComeBeforeTheImageInKeyOrder) {
    TempFolder folder;
    CPng png;
    const auto image = Decode(png, Fixture("rgba_2x2.png"));
    ASSERT_TRUE(image);
    const CPng::TextMap kTexts = {{"Software", "velmora"}, {"Comment", "line one\nline two"}, {"Empty", ""}};
    CPng::SBuffer output;
    output.data = std::make_unique<uint8_t[]>(16);
    output.capacity = 16;
    // The 16-byte block forces growth here too, while text chunks are added.
    ASSERT_FALSE(png.SaveWithText(*image, output, 0, kTexts));

    const std::string bytes(reinterpret_cast<const char*>(output.data.get()), output.size);
    // find returns npos, the largest size_t, when a key is absent. The chain of less-than checks
    // therefore also fails if Comment or Empty is missing, not only if they are out of order.
    const size_t comment = bytes.find("tEXtComment"), empty = bytes.find("tEXtEmpty");
    const size_t software = bytes.find("tEXtSoftware"), data = bytes.find("IDAT");
    ASSERT_NE(software, std::string::npos);
    // Keys are written in byte order, Comment then Empty then Software, whatever order the map was
    // built in.
    EXPECT_LT(comment, empty);
    EXPECT_LT(empty, software);
    EXPECT_LT(software, data);

    CPng::TextMap texts;
    ASSERT_FALSE(png.ReadTextChunks(*AsFile(folder, output), texts));
    // The round trip must keep the newline in Comment and the empty value of Empty exactly.
    EXPECT_EQ(texts, kTexts);
    std::shared_ptr<ISurface> copy = MakeSurface();
    ASSERT_FALSE(png.Load(copy, AsFile(folder, output)));
    // The text chunks must not disturb the image: the reloaded pixels equal those saved.
    EXPECT_EQ(Pixels(*copy), Pixels(*image));
}

}  // namespace
}  // namespace velmora
