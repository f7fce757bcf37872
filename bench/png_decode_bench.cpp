// Decoding a set of large PNGs through the engine (the loader registry over
// game files into surfaces) against plain libpng reading the same files with
// the same transformations into one buffer. The goal: the engine at 0.9 of
// libpng's speed or better ("engine_speed" of the third benchmark). The
// images are made at start from real ones that Debian packages install.
#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "graphics/image_loaders.h"
#include "graphics/png.h"
#include "graphics/surface.h"
#include "resources/file_factory.h"

namespace {

using namespace velmora;
namespace fs = std::filesystem;

const char* const kPhoto = "/usr/libexec/installed-tests/gdk-pixbuf/bug725582-testrotate.png";  // 428x640 RGB
const char* const kLogo = "/usr/libexec/installed-tests/gdk-pixbuf/test-images/reftests/tga/gtk-logo.ref.png";
const char* const kDeep = "/usr/share/info/gnupg-module-overview.png";  // 1052x744, 16-bit RGBA

// The benchmark's own files always decode: a libpng error is a broken set-up.
[[noreturn]] void Abort(png_structp, png_const_charp message) {
    std::fprintf(stderr, "libpng: %s\n", message);
    std::abort();
}

// Writes pixels (B, G, R, A rows) as a PNG the way image tools do: adaptive
// filters, default compression; alpha dropped unless asked for.
void WritePng(const std::string& path, ISurface& pixels, bool alpha) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Abort, nullptr);
    png_infop info = png_create_info_struct(png);
    if (out == nullptr || png == nullptr || info == nullptr) std::abort();
    png_init_io(png, out);
    png_set_IHDR(png, info, pixels.GetWidth(), pixels.GetHeight(), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png);
    if (!alpha) png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (int y = 0; y < pixels.GetHeight(); ++y) png_write_row(png, pixels.GetRow(y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
}

// source repeated over width x height, with an alpha ramp across.
std::shared_ptr<ISurface> Tile(const std::string& source, int width, int height) {
    CImageLoaders loaders(std::make_shared<CVelmoraPackFileFactory>());
    (void)loaders.AddLoader(std::make_shared<CPng>());
    const auto tile = MakeSurface();
    const auto image = MakeSurface();
    if (loaders.LoadFile(tile, source, EImageUse::kPicture) || image->Create(width, height, kFormatAlpha, 0)) std::abort();
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = tile->GetRow(y % tile->GetHeight());
        uint8_t* out = image->GetRow(y);
        for (int x = 0; x < width; ++x) {
            const uint8_t* pixel = in + (x % tile->GetWidth()) * 4;
            out[x * 4] = pixel[0], out[x * 4 + 1] = pixel[1], out[x * 4 + 2] = pixel[2];
            out[x * 4 + 3] = tile->GetFormat() == kFormatAlpha ? pixel[3] : static_cast<uint8_t>(x * 255 / width);
        }
    }
    return image;
}

class ImageSet {
public:
    ImageSet() : m_root(fs::temp_directory_path() / ("velmora_png_bench_" + std::to_string(::getpid()))) {
        fs::create_directories(m_root);
        const auto photo = Tile(kPhoto, 2048, 2048);
        WritePng(Add("photo_rgb.png"), *photo, false);
        WritePng(Add("photo_rgba.png"), *photo, true);
        WritePng(Add("logo_rgba.png"), *Tile(kLogo, 1920, 1080), true);
        fs::copy_file(kDeep, Add("deep16.png"));
    }
    ~ImageSet() {
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }
    const std::vector<std::string>& Paths() const { return m_paths; }

private:
    std::string Add(const char* name) {
        m_paths.push_back((m_root / name).string());
        return m_paths.back();
    }
    fs::path m_root;
    std::vector<std::string> m_paths;
};

const ImageSet& Images() {
    static const ImageSet set;
    return set;
}

int64_t DecodeWithEngine(CImageLoaders& loaders) {
    int64_t pixels = 0;
    for (const std::string& path : Images().Paths()) {
        const auto surface = MakeSurface();
        if (loaders.LoadFile(surface, path, EImageUse::kPicture)) std::abort();
        pixels += int64_t{surface->GetWidth()} * surface->GetHeight();
    }
    return pixels;
}

// Plain libpng: stdio, read_image into one buffer, the same B, G, R, A output.
int64_t DecodeWithLibpng() {
    int64_t pixels = 0;
    for (const std::string& path : Images().Paths()) {
        std::FILE* in = std::fopen(path.c_str(), "rb");
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Abort, nullptr);
        png_infop info = png_create_info_struct(png);
        if (in == nullptr || png == nullptr || info == nullptr) std::abort();
        png_init_io(png, in);
        png_read_info(png, info);
        const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
        png_set_strip_16(png);
        png_set_bgr(png);
        if (png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        png_read_update_info(png, info);
        std::unique_ptr<uint8_t[]> buffer(new uint8_t[size_t{width} * height * 4]);
        std::vector<png_bytep> rows(height);
        for (png_uint_32 y = 0; y < height; ++y) rows[y] = buffer.get() + size_t{y} * width * 4;
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(in);
        pixels += int64_t{width} * height;
    }
    return pixels;
}

void BM_Engine(benchmark::State& state) {
    CImageLoaders loaders(std::make_shared<CVelmoraPackFileFactory>());
    (void)loaders.AddLoader(std::make_shared<CPng>());
    Images();  // made before the timing starts
    int64_t pixels = 0;
    for (auto _ : state) pixels += DecodeWithEngine(loaders);
    state.counters["Mpixels/s"] = benchmark::Counter(double(pixels) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Engine)->Unit(benchmark::kMillisecond);

void BM_Libpng(benchmark::State& state) {
    Images();
    int64_t pixels = 0;
    for (auto _ : state) pixels += DecodeWithLibpng();
    state.counters["Mpixels/s"] = benchmark::Counter(double(pixels) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Libpng)->Unit(benchmark::kMillisecond);

// Both in turn in each iteration, compared by processor time, so that a busy
// machine slows both alike.
void BM_EngineVersusLibpng(benchmark::State& state) {
    CImageLoaders loaders(std::make_shared<CVelmoraPackFileFactory>());
    (void)loaders.AddLoader(std::make_shared<CPng>());
    Images();
    std::clock_t engine = 0, plain = 0;
    for (auto _ : state) {
        const std::clock_t start = std::clock();
        benchmark::DoNotOptimize(DecodeWithEngine(loaders));
        const std::clock_t middle = std::clock();
        benchmark::DoNotOptimize(DecodeWithLibpng());
        engine += middle - start;
        plain += std::clock() - middle;
    }
    state.counters["engine_speed"] = double(plain) / double(engine);  // goal >= 0.9
}
BENCHMARK(BM_EngineVersusLibpng)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
