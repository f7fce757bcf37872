// Printing and laying out Japanese text in a text layer with the built-in
// line-breaking rules, the glyphs already cached, in a box tall enough for
// all of it: 1,000 and 20,000 characters, as characters per second. The
// goals: the long text at 0.8 of the short one's rate or better (no cost that
// grows with the length) and at least 100,000 characters per second.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "font_folder_files.h"
#include "stage/memory_renderer.h"
#include "resources/globals.h"
#include "resources/string_helpers.h"
#include "text/font_renderer.h"
#include "text/freetype_font.h"
#include "text/glyph_cache.h"
#include "text/text_layer.h"

namespace {

using namespace velmora;
using bench::CFontFolderFiles;
using bench::kFontFace;
using bench::kFontFolder;

const char kParagraph[] = "「吾輩は猫である。名前はまだ無い。」どこで生れたかとんと見当がつかぬ。何でも薄暗い"
                          "じめじめした所でニャーニャー泣いていた事だけは記憶している。（吾輩はここで始めて"
                          "人間というものを見た。）";

// The first count characters of the paragraph repeated.
std::string JapaneseText(int count) {
    std::string text;
    const char* p = kParagraph;
    for (int i = 0; i < count; ++i) {
        if (*p == '\0') p = kParagraph;
        const size_t length = MultibyteLength(p, kCharsetUtf8);
        text.append(p, length);
        p += length;
    }
    return text;
}

void PrintAndLayout(benchmark::State& state) {
    g_charset = kCharsetUtf8;
    auto graphics = std::make_shared<CMemoryRenderer>(0, 0);
    auto fonts = MakeFontRenderer({MakeFreeTypeFont(std::make_shared<CFontFolderFiles>())}, graphics);
    CLinkableTextLayer layer(fonts, graphics);
    layer.GetProperty().face = kFontFace;
    layer.GetProperty().width = 640.0f;
    layer.GetProperty().height = 1.0e9f;
    const int count = static_cast<int>(state.range(0));
    const std::string text = JapaneseText(count);
    if (layer.Print(text.c_str()) != count) std::abort();  // fills the glyph cache
    for (auto _ : state) {
        state.PauseTiming();
        layer.StopAllTweens();
        state.ResumeTiming();
        benchmark::DoNotOptimize(layer.Print(text.c_str()));
        layer.Layout();
    }
    state.counters["chars_per_second"] =
        benchmark::Counter(static_cast<double>(count) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    layer.StopAllTweens();
    CGlyphCache::GetMap().clear();
    CFontRenderer::s_atlases.clear();
}
BENCHMARK(PrintAndLayout)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
