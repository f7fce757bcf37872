// Images for the loader tests: real files that Debian packages install
// (scripts/setup.sh), the hand-made fixtures, and helpers that decode them.
#pragma once
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/image_loader.h"
#include "graphics/surface.h"
#include "resources/file.h"

namespace velmora {

// gdk-pixbuf-tests: its test images and their reference decodings.
#define GDK_PIXBUF_TESTS "/usr/libexec/installed-tests/gdk-pixbuf/"
#define GDK_REFTESTS GDK_PIXBUF_TESTS "test-images/reftests/"
// RGBA, 8-bit, interlaced (libpng-dev).
inline const char* const kPngTestPng = "/usr/share/doc/libpng-dev/examples/pngtest.png";
// Palette with a transparency chunk (libogg-dev).
inline const char* const kPalettePng = "/usr/share/doc/libogg-dev/html/fish_xiph_org.png";
// RGBA, 16-bit (gnupg).
inline const char* const kRgba16Png = "/usr/share/info/gnupg-module-overview.png";
// One 48x48 picture as RGBA, RGB, a 256-entry palette and grey+alpha.
inline const char* const kLogoRgbaPng = GDK_REFTESTS "tga/gtk-logo.ref.png";
inline const char* const kLogoRgbPng = GDK_REFTESTS "tga/gtk-logo-opaque.ref.png";
inline const char* const kLogoPalettePng = GDK_REFTESTS "tga/gtk-logo-cmap.ref.png";
inline const char* const kLogoGreyAlphaPng = GDK_REFTESTS "tga/gtk-logo-gray.ref.png";
inline const char* const kGreyPng = GDK_REFTESTS "rle-too-many-pixels.tga.ref.png";  // 2x2, 8-bit grey
// A greyscale JPEG and its decoding as an RGB PNG.
inline const char* const kGreyJpeg = GDK_REFTESTS "cat.jpg";
inline const char* const kGreyJpegReference = GDK_REFTESTS "cat.jpg.ref.png";
inline const char* const kColourJpeg = GDK_PIXBUF_TESTS "dpi.jpeg";
inline const char* const kProgressiveJpeg = GDK_PIXBUF_TESTS "test-images/randomly-modified/valid.2.jpeg";
inline const char* const kCmykJpeg = GDK_PIXBUF_TESTS "premature-end.jpg";
inline const char* const kLargeRgbaPng = GDK_PIXBUF_TESTS "premature-end.png";  // 256x256, whole despite its name

inline std::string Fixture(const std::string& name) { return std::string(VELMORA_FIXTURES) + "/graphics/" + name; }

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::shared_ptr<CFile> OpenFile(const std::string& path) {
    auto file = std::make_shared<CFile>();
    EXPECT_FALSE(file->Open(path)) << "missing test image " << path << " (run scripts/setup.sh)";
    return file;
}

// The surface that loader made of path, or null when it failed.
inline std::shared_ptr<ISurface> Decode(IImageLoader& loader, const std::string& path) {
    std::shared_ptr<ISurface> surface = MakeSurface();
    return loader.Load(surface, OpenFile(path)) ? nullptr : surface;
}

inline uint32_t Pixel(ISurface& surface, int x, int y) { return surface.GetPixel(IntPoint(x, y)); }

// All pixels of a surface, row by row.
inline std::vector<uint32_t> Pixels(ISurface& surface) {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < surface.GetHeight(); ++y) {
        for (int x = 0; x < surface.GetWidth(); ++x) pixels.push_back(Pixel(surface, x, y));
    }
    return pixels;
}

// The largest and the mean difference of any channel between two surfaces
// of one size; a format-0 surface compares with the blue channel of the other.
struct SDifference {
    int worst = 0;
    double mean = 0;
};
inline SDifference Compare(ISurface& a, ISurface& b) {
    const auto pa = Pixels(a), pb = Pixels(b);
    EXPECT_EQ(pa.size(), pb.size());
    const int channels = a.GetFormat() == kFormat8Bit || b.GetFormat() == kFormat8Bit ? 1 : 4;
    SDifference difference;
    for (size_t i = 0; i < std::min(pa.size(), pb.size()); ++i) {
        for (int shift = 0; shift < channels * 8; shift += 8) {
            const int d = std::abs(int(pa[i] >> shift & 0xFF) - int(pb[i] >> shift & 0xFF));
            difference.worst = std::max(difference.worst, d);
            difference.mean += d;
        }
    }
    if (!pa.empty()) difference.mean /= double(pa.size()) * channels;
    return difference;
}

}  // namespace velmora
