// JPEG decoding, masks and encoding through CJpg, on real images.
#include "graphics/jpg.h"

#include <gtest/gtest.h>

// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "graphics/image_loaders.h"
#include "graphics/image_test_files.h"
#include "graphics/png.h"
#include "resources/file_factory.h"
#include "temp_folder.h"

namespace velmora {
namespace {

std::shared_ptr<ISurface> DecodeBytes(CJpg& jpg, const std::vector<uint8_t>& image,
                                      const std::vector<uint8_t>* mask = nullptr) {
    std::shared_ptr<ISurface> surface = MakeSurface();
    const bool failed = jpg.LoadFromMemory(surface, image.data(), static_cast<uint32_t>(image.size()),
                                           mask != nullptr ? mask->data() : nullptr,
                                           mask != nullptr ? static_cast<uint32_t>(mask->size()) : 0);
    return failed ? nullptr : surface;
}

// The encoded bytes of surface; empty on failure.
std::vector<uint8_t> Encode(CJpg& jpg, ISurface& surface, int quality) {
    std::vector<uint8_t> buffer(1 << 20);
    buffer.resize(jpg.Save(surface, buffer.data(), static_cast<int>(buffer.size()), quality));
    return buffer;
}

TEST(JpgTest, AGreyJpegGivesOneBytePerPixel) {
    CJpg jpg;
    CPng png;
    const auto grey = Decode(jpg, kGreyJpeg);
    const auto reference = Decode(png, kGreyJpegReference);  // decoded elsewhere, as RGB
    ASSERT_TRUE(grey && reference);
    EXPECT_EQ(grey->GetFormat(), kFormat8Bit);
    ASSERT_EQ(grey->GetWidth(), 512);
    ASSERT_EQ(grey->GetHeight(), 512);
    // Our fast integer transform differs a little from the reference's.
    const SDifference difference = Compare(*grey, *reference);
    EXPECT_LE(difference.mean, 1.0);
    EXPECT_LE(difference.worst, 24);
}

// A movie's decoder gives a grey JPEG as colour of the same greys, and
// takes a mask for it, since the frames are only ever drawn.
TEST(JpgTest, AMoviesDecoderGivesGreyAsColour) {
    CJpg pictures, movie(true);
    const std::vector<uint8_t> grey = ReadBytes(kGreyJpeg);
    const auto values = DecodeBytes(pictures, grey);
    const auto colour = DecodeBytes(movie, grey);
    const auto masked = DecodeBytes(movie, grey, &grey);
    ASSERT_TRUE(values && colour && masked);
    EXPECT_EQ(colour->GetFormat(), kFormatOpaque);
    EXPECT_EQ(masked->GetFormat(), kFormatAlpha);
    for (int y = 0; y < 512; y += 37) {
        for (int x = 0; x < 512; x += 41) {
            const uint32_t v = Pixel(*values, x, y);
            ASSERT_EQ(Pixel(*colour, x, y), 0xFF000000u | v * 0x010101u) << x << "," << y;
            ASSERT_EQ(Pixel(*masked, x, y), v * 0x01010101u) << x << "," << y;
        }
    }
}

TEST(JpgTest, ColourJpegsAreOpaqueBgra) {
    CJpg jpg;
    for (const char* path : {kColourJpeg, kProgressiveJpeg}) {
        SCOPED_TRACE(path);
        const auto surface = Decode(jpg, path);
        ASSERT_TRUE(surface);
        EXPECT_EQ(surface->GetFormat(), kFormatOpaque);
        EXPECT_GT(surface->GetWidth(), 0);
        for (uint32_t pixel : Pixels(*surface)) ASSERT_EQ(pixel >> 24, 0xFFu);
    }
}

TEST(JpgTest, ColoursSurviveASave) {
    CJpg jpg;
    CPng png;
    const auto logo = Decode(png, kLogoRgbPng);
    ASSERT_TRUE(logo);
    const std::vector<uint8_t> bytes = Encode(jpg, *logo, 100);
    ASSERT_FALSE(bytes.empty());
    const auto copy = DecodeBytes(jpg, bytes);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetFormat(), kFormatOpaque);
    const SDifference difference = Compare(*copy, *logo);
    EXPECT_LE(difference.mean, 6.0);  // chroma is subsampled: the logo's sharp edges blur

    // A grey surface is saved as colour with equal channels.
    const auto grey = Decode(jpg, kGreyJpeg);
    ASSERT_TRUE(grey);
    const auto greyCopy = DecodeBytes(jpg, Encode(jpg, *grey, 95));
    ASSERT_TRUE(greyCopy);
    EXPECT_EQ(greyCopy->GetFormat(), kFormatOpaque);
    for (int y = 0; y < 512; y += 37) {
        for (int x = 0; x < 512; x += 41) {
            const uint32_t pixel = Pixel(*greyCopy, x, y);
            EXPECT_LE(std::abs(int(pixel & 0xFF) - int(Pixel(*grey, x, y))), 12);
            EXPECT_LE(std::abs(int(pixel & 0xFF) - int(pixel >> 16 & 0xFF)), 2);
        }
    }
}

// A colour JPEG of the same size as the grey one, made from its reference;
// empty when that fails.
std::vector<uint8_t> ColourOfGreySize(CJpg& jpg) {
    CPng png;
    const auto reference = Decode(png, kGreyJpegReference);
    return reference ? Encode(jpg, *reference, 90) : std::vector<uint8_t>();
}

TEST(JpgTest, AMaskBecomesTheAlphaChannel) {
    CJpg jpg;
    const std::vector<uint8_t> colour = ColourOfGreySize(jpg);
    const std::vector<uint8_t> mask = ReadBytes(kGreyJpeg);
    const auto plain = DecodeBytes(jpg, colour);
    const auto alphaMask = Decode(jpg, kGreyJpeg);
    const auto masked = DecodeBytes(jpg, colour, &mask);
    ASSERT_TRUE(plain && alphaMask && masked);
    EXPECT_EQ(masked->GetFormat(), kFormatAlpha);
    for (int y = 0; y < 512; ++y) {
        for (int x = 0; x < 512; ++x) {
            ASSERT_EQ(Pixel(*masked, x, y), (Pixel(*plain, x, y) & 0xFFFFFF) | Pixel(*alphaMask, x, y) << 24);
        }
    }
}

TEST(JpgTest, OneDecoderServesMasksOfAnySizeInTurn) {
    CJpg jpg;
    const std::vector<uint8_t> largeImage = ColourOfGreySize(jpg);
    const std::vector<uint8_t> largeMask = ReadBytes(kGreyJpeg);  // 512x512
    const std::vector<uint8_t> smallImage = ReadBytes(Fixture("colour_8x8.jpg"));
    const std::vector<uint8_t> smallMask = ReadBytes(Fixture("grey_8x8.jpg"));  // grey 128 throughout
    const auto first = DecodeBytes(jpg, largeImage, &largeMask);
    const auto small = DecodeBytes(jpg, smallImage, &smallMask);
    const auto again = DecodeBytes(jpg, largeImage, &largeMask);
    ASSERT_TRUE(first && small && again);
    for (uint32_t pixel : Pixels(*small)) ASSERT_EQ(pixel >> 24, 128u);
    EXPECT_EQ(Pixels(*again), Pixels(*first));
}

TEST(JpgTest, MasksThatDoNotFitAreRefused) {
    CJpg jpg;
    const std::vector<uint8_t> grey = ReadBytes(kGreyJpeg);      // 512x512 grey
    const std::vector<uint8_t> colour = ReadBytes(kColourJpeg);  // another size, colour
    const std::vector<uint8_t> junk(100, 0x55);
    EXPECT_FALSE(DecodeBytes(jpg, colour, &grey));  // another size
    EXPECT_FALSE(DecodeBytes(jpg, grey, &grey));    // a grey image takes no mask
    EXPECT_FALSE(DecodeBytes(jpg, colour, &colour));  // a colour mask
    EXPECT_FALSE(DecodeBytes(jpg, colour, &junk));
    EXPECT_TRUE(DecodeBytes(jpg, colour));
}

TEST(JpgTest, WhatIsNoReadableJpegFails) {
    CJpg jpg;
    for (const char* path : {kCmykJpeg, GDK_PIXBUF_TESTS "test-images/fail/CVE-2017-2862.jpg",
                             GDK_PIXBUF_TESTS "bug775218.jpg", kPngTestPng}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(Decode(jpg, path));
    }
    const std::vector<uint8_t> kStarts[] = {{}, {0xFF}, {0xFF, 0xD8}, {0xFF, 0xD8, 0xFF, 0xD9}, {0xD8, 0xFF, 0, 0}};
    for (const auto& bytes : kStarts) EXPECT_FALSE(DecodeBytes(jpg, bytes)) << bytes.size();
    EXPECT_TRUE(jpg.LoadFromMemory(nullptr, kStarts[3].data(), 4, nullptr, 0));
    EXPECT_TRUE(jpg.Load(MakeSurface(), nullptr));
}

TEST(JpgTest, ATruncatedJpegKeepsTheRowsItHas) {
    CJpg jpg;
    std::vector<uint8_t> bytes = ReadBytes(kGreyJpeg);
    const auto whole = DecodeBytes(jpg, bytes);
    bytes.resize(bytes.size() / 2);
    const auto half = DecodeBytes(jpg, bytes);  // the library fills in the rest and warns
    ASSERT_TRUE(whole && half);
    for (int x = 0; x < 512; ++x) ASSERT_EQ(Pixel(*half, x, 0), Pixel(*whole, x, 0));
}

// The scan scripts of the progressive JPEGs below.
enum class Script {
    kLibrary,  // libjpeg's own
    kDeep,     // AC coefficients sent a bit at a time from bit 3, DC from bit 2
    kEachBit,  // AC a bit at a time from bit 7, DC from bit 3: 28 scans in colour
    kMost,     // every coefficient alone, a bit at a time from bit 10: all that an encoder may send
    kAcToBitOne,  // DC whole, then AC down to bit 1, its last bit never sent
};

// The scans of script for a picture of the given components.
std::vector<jpeg_scan_info> ScanScript(Script script, int components) {
    std::vector<jpeg_scan_info> scans;
    const auto dc = [&](int top) {  // all components at once
        scans.push_back({components, {0, 1, 2, 3}, 0, 0, 0, top});
        for (int bit = top; bit > 0; --bit) scans.push_back({components, {0, 1, 2, 3}, 0, 0, bit, bit - 1});
    };
    const auto ac = [&](int c, int first, int last, int top) {
        scans.push_back({1, {c}, first, last, 0, top});
        for (int bit = top; bit > 0; --bit) scans.push_back({1, {c}, first, last, bit, bit - 1});
    };
    switch (script) {
    case Script::kLibrary:
        break;
    case Script::kDeep:
        scans.push_back({components, {0, 1, 2, 3}, 0, 0, 0, 2});
        for (int c = 0; c < components; ++c) ac(c, 1, 63, 3);
        scans.push_back({components, {0, 1, 2, 3}, 0, 0, 2, 1});
        scans.push_back({components, {0, 1, 2, 3}, 0, 0, 1, 0});
        break;
    case Script::kEachBit:
        dc(3);
        for (int c = 0; c < components; ++c) ac(c, 1, 63, 7);
        break;
    case Script::kMost:
        dc(10);
        for (int c = 0; c < components; ++c) {
            for (int k = 1; k < DCTSIZE2; ++k) ac(c, k, k, 10);
        }
        break;
    case Script::kAcToBitOne:
        dc(0);
        for (int c = 0; c < components; ++c) scans.push_back({1, {c}, 1, 63, 0, 1});
        break;
    }
    return scans;
}

// A JPEG of noise (every coefficient counts) as libjpeg writes one: baseline
// without a script, else progressive by it; colour is subsampled 2x2. The
// same seed gives the same picture.
std::vector<uint8_t> EncodeNoise(int width, int height, bool colour, const Script* script, unsigned seed = 1) {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &bytes, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = colour ? 3 : 1;
    info.in_color_space = colour ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    std::vector<jpeg_scan_info> scans;
    if (script != nullptr) {
        jpeg_simple_progression(&info);
        scans = ScanScript(*script, info.num_components);
        if (!scans.empty()) {
            info.scan_info = scans.data();
            info.num_scans = static_cast<int>(scans.size());
        }
    }
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(width) * info.input_components);
    for (int y = 0; y < height; ++y) {
        for (size_t x = 0; x < row.size(); ++x) row[x] = static_cast<JSAMPLE>(rand_r(&seed));
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> result(bytes, bytes + size);
    free(bytes);
    return result;
}

size_t CountScans(const std::vector<uint8_t>& bytes) {
    size_t count = 0;
    for (size_t i = 0; i + 1 < bytes.size(); ++i) count += bytes[i] == 0xFF && bytes[i + 1] == 0xDA;
    return count;
}

TEST(JpgTest, ProgressiveJpegsOfEveryShapeDecode) {
    CJpg jpg;
    const struct { int width, height; } kSizes[] = {{1, 1}, {8, 8}, {17, 9}, {1, 300}, {640, 480}};
    for (const auto& size : kSizes) {
        for (const bool colour : {false, true}) {
            for (const Script script : {Script::kLibrary, Script::kDeep, Script::kEachBit}) {
                SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << (colour ? " colour" : " grey")
                                                << " script " << static_cast<int>(script));
                const auto surface = DecodeBytes(jpg, EncodeNoise(size.width, size.height, colour, &script));
                ASSERT_TRUE(surface);
                EXPECT_EQ(surface->GetWidth(), size.width);
            }
        }
    }
}

// A progressive JPEG holds the coefficients of the baseline one of the same
// picture: it must show the same pixels, however its scans send them. Sent a
// bit at a time (28 scans, as a transcoder's scan script may ask), or each
// coefficient alone at every bit (some 2,000 scans), the work of the scans
// is many times the picture's; each once refused as too costly.
TEST(JpgTest, ValidScanScriptsShowAsTheirBaseline) {
    CJpg jpg;
    const struct { Script script; int width, height; size_t scans; } kCases[] = {
        {Script::kEachBit, 640, 480, 28}, {Script::kEachBit, 33, 17, 28}, {Script::kMost, 64, 48, 2090}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << "script " << static_cast<int>(c.script) << ", " << c.width << "x" << c.height);
        const std::vector<uint8_t> progressive = EncodeNoise(c.width, c.height, true, &c.script);
        EXPECT_EQ(CountScans(progressive), c.scans);
        const auto shown = DecodeBytes(jpg, progressive);
        const auto baseline = DecodeBytes(jpg, EncodeNoise(c.width, c.height, true, nullptr));
        ASSERT_TRUE(shown && baseline);
        ASSERT_EQ(Pixels(*shown), Pixels(*baseline));
    }
}

double ProcessSeconds() {  // this process's processor time, whatever else runs on the machine
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The processor time that loading bytes from a file through the loaders
// takes; refusal: what the JPEG loader noted, or null.
double LoadSeconds(const std::vector<uint8_t>& bytes, const char*& refusal) {
    TempFolder folder;
    folder.Write("picture.jpg", std::string(bytes.begin(), bytes.end()));
    CImageLoaders loaders(std::make_shared<CVelmoraPackFileFactory>());
    EXPECT_FALSE(loaders.AddLoader(std::make_shared<CJpg>()));
    const double start = ProcessSeconds();
    (void)loaders.LoadFile(MakeSurface(), folder.Path() + "/picture.jpg", EImageUse::kPicture);
    refusal = ImageLoadRefusal();
    return ProcessSeconds() - start;
}

// The largest picture with one scan repeated a thousand times (a few bytes
// each) is refused as soon as its scans would go over it more often than
// any progressive JPEG's, and says why. Its load then takes little more
// than one of the same picture with its first scan alone (what the memory
// of a progressive picture takes to set up); unbounded, the library works
// on the scans for some 5 and 35 seconds more.
TEST(JpgTest, AJpegThatRepeatsAScanIsRefusedWithinItsBudget) {
    for (const char* name : {"malformed/repeated_dc_scans.jpg", "malformed/repeated_refinement_scans.jpg"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = ReadBytes(Fixture(name));
        const uint8_t kScan[] = {0xFF, 0xDA};
        const auto first = std::search(bytes.begin(), bytes.end(), kScan, kScan + 2);
        const auto second = std::search(first + 2, bytes.end(), kScan, kScan + 2);
        ASSERT_NE(second, bytes.end());
        std::vector<uint8_t> firstScan(bytes.begin(), second);
        firstScan.insert(firstScan.end(), {0xFF, 0xD9});
        const char* refusal = nullptr;
        const double alone = LoadSeconds(firstScan, refusal);
        EXPECT_EQ(refusal, nullptr);
        const double all = LoadSeconds(bytes, refusal);
        ASSERT_NE(refusal, nullptr);
        EXPECT_EQ(std::string(refusal).rfind("its scans repeat what earlier ones brought", 0), 0u);
        EXPECT_LT(all - alone, 1.0);
    }
}

// A refinement that says it brings a bit already sent (Ah=2, Al=1 after an
// AC scan down to bit 1) brings nothing new, as a scan repeated does, and
// counts against the same budget: ten bytes each (the library makes up the
// data), thousands of them would hold the frame for seconds. One is passed
// over; three go beyond twice the work of the picture.
TEST(JpgTest, RefinementsOfBitsAlreadySentCountAsRepeatedWork) {
    const Script script = Script::kAcToBitOne;
    const std::vector<uint8_t> picture = EncodeNoise(64, 64, false, &script);
    const uint8_t kRefinement[] = {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x01, 0x3F, 0x21};  // Ss=1 Se=63 Ah=2 Al=1
    for (const int refinements : {0, 1, 3}) {
        SCOPED_TRACE(refinements);
        std::vector<uint8_t> bytes = picture;
        for (int i = 0; i < refinements; ++i) bytes.insert(bytes.end() - 2, std::begin(kRefinement), std::end(kRefinement));
        const char* refusal = nullptr;
        (void)LoadSeconds(bytes, refusal);
        if (refinements < 3) {
            EXPECT_EQ(refusal, nullptr);
        } else {
            ASSERT_NE(refusal, nullptr);
            EXPECT_EQ(std::string(refusal).rfind("its scans repeat what earlier ones brought", 0), 0u);
        }
    }
}

// A scan sent again is a writer's slip the library passes over with a
// warning: within the budget of repeated work the picture still shows.
TEST(JpgTest, AScanSentTwiceStillDecodes) {
    CJpg jpg;
    const Script script = Script::kEachBit;
    std::vector<uint8_t> bytes = EncodeNoise(640, 480, true, &script);
    const uint8_t kScan[] = {0xFF, 0xDA};
    const auto last = std::find_end(bytes.begin(), bytes.end(), kScan, kScan + 2);
    const std::vector<uint8_t> lastScan(last, bytes.end() - 2);  // up to the end marker
    bytes.insert(bytes.end() - 2, lastScan.begin(), lastScan.end());
    const char* refusal = nullptr;
    (void)LoadSeconds(bytes, refusal);
    EXPECT_EQ(refusal, nullptr);
    EXPECT_TRUE(DecodeBytes(jpg, bytes));
}

TEST(JpgTest, QualityIsClampedToOneToAHundred) {
    CJpg jpg;
    const auto image = Decode(jpg, kColourJpeg);
    ASSERT_TRUE(image);
    EXPECT_EQ(Encode(jpg, *image, 0), Encode(jpg, *image, 1));
    EXPECT_EQ(Encode(jpg, *image, -5), Encode(jpg, *image, 1));
    EXPECT_EQ(Encode(jpg, *image, 150), Encode(jpg, *image, 100));
    EXPECT_NE(Encode(jpg, *image, 50), Encode(jpg, *image, 100));
    EXPECT_LT(Encode(jpg, *image, 10).size(), Encode(jpg, *image, 90).size());
}

TEST(JpgTest, ASaveThatDoesNotFitTheBufferWritesNothing) {
    CJpg jpg;
    const auto image = Decode(jpg, kColourJpeg);
    ASSERT_TRUE(image);
    const size_t size = Encode(jpg, *image, 90).size();
    ASSERT_GT(size, 0u);
    std::vector<uint8_t> exact(size), short_(size - 1);
    EXPECT_EQ(jpg.Save(*image, exact.data(), static_cast<int>(size), 90), size);
    EXPECT_EQ(jpg.Save(*image, short_.data(), static_cast<int>(short_.size()), 90), 0u);
    EXPECT_EQ(jpg.Save(*image, nullptr, 0, 90), 0u);
    EXPECT_EQ(jpg.Save(*image, exact.data(), 0, 90), 0u);
    EXPECT_EQ(jpg.Save(*MakeSurface(), exact.data(), static_cast<int>(size), 90), 0u);
}

}  // namespace
}  // namespace velmora
