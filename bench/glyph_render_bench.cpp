// Rendering distinct CJK characters at 24 pixels into atlas cells through a
// FreeType font and the glyph renderer (no effects, the glyph cache and the
// atlases emptied before each batch) against plain FreeType loading and
// rendering the same characters of the same face. The goal: the engine at
// 0.8 of plain FreeType's speed or better ("engine_speed" of the third benchmark).
// The last one renders glyphs with outlines from thin to as wide as a cell
// allows, whose cost should follow the cell's area, not the outline's square.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "font_folder_files.h"
#include "paired_timing.h"
#include "stage/memory_renderer.h"
#include "resources/globals.h"
#include "resources/string_helpers.h"
#include "text/font_renderer.h"
#include "text/freetype_font.h"
#include "text/glyph_cache.h"

namespace {

using namespace velmora;
using bench::CFontFolderFiles;
using bench::kFontFace;
using bench::kFontFolder;
using bench::Median;
using bench::ProcessCpuSeconds;

constexpr uint16_t kFirst = 0x4E00;  // CJK unified ideographs, all in the face
constexpr int kCount = 3000;
constexpr int kSize = 24;

class CEngineGlyphs {
public:
    CEngineGlyphs() {
        g_charset = kCharsetUtf8;  // codes are UTF-16 units
        auto font = MakeFreeTypeFont(std::make_shared<CFontFolderFiles>());
        m_renderer = MakeFontRenderer({font}, std::make_shared<CMemoryRenderer>(0, 0));
        if (m_renderer->SetFont(kFontFace, kSize, false, false)) std::abort();
    }
    static void Forget() {
        CGlyphCache::GetMap().clear();
        CFontRenderer::s_atlases.clear();
    }
    size_t RenderAll(int count = kCount) {
        size_t cells = 0;
        for (int i = 0; i < count; ++i)
            cells += m_renderer->RenderChar(static_cast<uint16_t>(kFirst + i), 0xFFFFFF, 0, 0).surface != nullptr;
        return cells;
    }
    void SetOutline(int32_t outline) { m_renderer->SetOutline(outline); }

private:
    std::shared_ptr<CFontRenderer> m_renderer;
};

class CPlainGlyphs {
public:
    CPlainGlyphs() {
        const std::string path = std::string(kFontFolder) + kFontFace;
        if (FT_Init_FreeType(&m_library) || FT_New_Face(m_library, path.c_str(), 0, &m_face)) std::abort();
        FT_Size_RequestRec request{FT_SIZE_REQUEST_TYPE_CELL, 0, kSize * 64, 0, 0};
        FT_Request_Size(m_face, &request);
    }
    ~CPlainGlyphs() {
        FT_Done_Face(m_face);
        FT_Done_FreeType(m_library);
    }
    size_t RenderAll() {
        size_t pixels = 0;
        for (int i = 0; i < kCount; ++i) {
            if (FT_Load_Char(m_face, kFirst + i, FT_LOAD_NO_HINTING) ||
                FT_Render_Glyph(m_face->glyph, FT_RENDER_MODE_NORMAL))
                std::abort();
            pixels += m_face->glyph->bitmap.width;
        }
        return pixels;
    }

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

void BM_Engine(benchmark::State& state) {
    CEngineGlyphs engine;
    for (auto _ : state) {
        state.PauseTiming();
        CEngineGlyphs::Forget();
        state.ResumeTiming();
        benchmark::DoNotOptimize(engine.RenderAll());
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_Engine)->Unit(benchmark::kMillisecond);

void BM_PlainFreeType(benchmark::State& state) {
    CPlainGlyphs plain;
    for (auto _ : state) benchmark::DoNotOptimize(plain.RenderAll());
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_PlainFreeType)->Unit(benchmark::kMillisecond);

// Both in turn in each iteration, compared by processor time.
void BM_EngineVersusPlainFreeType(benchmark::State& state) {
    CEngineGlyphs engine;
    CPlainGlyphs plain;
    std::vector<double> ratios;
    for (auto _ : state) {
        CEngineGlyphs::Forget();
        const double start = ProcessCpuSeconds();
        benchmark::DoNotOptimize(engine.RenderAll());
        const double middle = ProcessCpuSeconds();
        benchmark::DoNotOptimize(plain.RenderAll());
        ratios.push_back((ProcessCpuSeconds() - middle) / (middle - start));
    }
    state.counters["engine_speed"] = Median(ratios);  // goal >= 0.8
}
BENCHMARK(BM_EngineVersusPlainFreeType)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Arguments: the outline width and how many characters each iteration renders.
void BM_EngineOutlined(benchmark::State& state) {
    CEngineGlyphs engine;
    engine.SetOutline(static_cast<int32_t>(state.range(0)));
    const int count = static_cast<int>(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        CEngineGlyphs::Forget();
        state.ResumeTiming();
        benchmark::DoNotOptimize(engine.RenderAll(count));
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_EngineOutlined)->Args({1, 1000})->Args({8, 100})->Args({240, 10})->Unit(benchmark::kMillisecond);

}  // namespace
