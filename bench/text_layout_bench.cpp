// Printing and laying out Japanese text in a text layer with the built-in
// line-breaking rules, the glyphs already cached, in a box tall enough for
// all of it: 1,000 and 20,000 characters, as characters per second. The
// goals: the long text at 0.8 of the short one's rate or better (no cost that
// grows with the length; "long_vs_short" of the last benchmark, which times
// both in each iteration) and at least 100,000 characters per second.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "font_folder_files.h"
#include "paired_timing.h"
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

// A text layer that prints and lays out the first count characters of the
// paragraph repeated, the glyphs cached by a first print.
class CLayoutRun {
public:
    explicit CLayoutRun(int count)
        : m_graphics(std::make_shared<CMemoryRenderer>(0, 0)),
          m_layer(MakeFontRenderer({MakeFreeTypeFont(std::make_shared<CFontFolderFiles>())}, m_graphics), m_graphics),
          m_count(count),
          m_text(JapaneseText(count)) {
        m_layer.GetProperty().face = kFontFace;
        m_layer.GetProperty().width = 640.0f;
        m_layer.GetProperty().height = 1.0e9f;
        if (m_layer.Print(m_text.c_str()) != count) std::abort();  // fills the glyph cache
    }
    ~CLayoutRun() {
        m_layer.StopAllTweens();
        CGlyphCache::GetMap().clear();
        CFontRenderer::s_atlases.clear();
    }
    void PrepareNext() { m_layer.StopAllTweens(); }  // not part of the work timed
    void PrintAndLayout() {
        benchmark::DoNotOptimize(m_layer.Print(m_text.c_str()));
        m_layer.Layout();
    }
    int GetCount() const { return m_count; }

private:
    std::shared_ptr<CMemoryRenderer> m_graphics;
    CLinkableTextLayer m_layer;
    int m_count;
    std::string m_text;
};

void PrintAndLayout(benchmark::State& state) {
    g_charset = kCharsetUtf8;
    CLayoutRun run(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        run.PrepareNext();
        state.ResumeTiming();
        run.PrintAndLayout();
    }
    state.counters["chars_per_second"] =
        benchmark::Counter(static_cast<double>(run.GetCount()) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(PrintAndLayout)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Each iteration lays out the long text once and the short one in as many
// layers as make the same number of characters, by processor time:
// "long_vs_short" is the long text's rate over the short one's (goal: at
// least 0.8). A glyph takes about 1.2 KB, so a 20,000-character page is some
// 23 MB: in one layer of 1,000 characters, printed again and again, the short
// text would stay in the core's own cache while the long one cannot, and the
// ratio would tell the cache's size, not a cost that grows with the length.
void LongVersusShort(benchmark::State& state) {
    g_charset = kCharsetUtf8;
    constexpr int kShort = 1000, kLong = 20000;
    std::vector<std::unique_ptr<CLayoutRun>> shortTexts;
    for (int i = 0; i < kLong / kShort; ++i) shortTexts.push_back(std::make_unique<CLayoutRun>(kShort));
    CLayoutRun longText(kLong);
    std::vector<double> ratios;
    for (auto _ : state) {
        for (auto& text : shortTexts) text->PrepareNext();
        double shortSeconds = 0;
        for (auto& text : shortTexts) {
            const double start = bench::ProcessCpuSeconds();
            text->PrintAndLayout();
            shortSeconds += bench::ProcessCpuSeconds() - start;
        }
        longText.PrepareNext();
        const double start = bench::ProcessCpuSeconds();
        longText.PrintAndLayout();
        ratios.push_back(shortSeconds / (bench::ProcessCpuSeconds() - start));
    }
    state.counters["long_vs_short"] = bench::Median(ratios);
}
BENCHMARK(LongVersusShort)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
