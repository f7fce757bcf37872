// A text layer over a font of fixed advances, for exact geometry: a
// single-byte character is half the pixel size wide, any other the full
// size; every glyph is a solid box as tall as the size. Code 0x7F has no glyph.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "stage/memory_renderer.h"
#include "platform/charset.h"
#include "resources/string_helpers.h"
#include "text/font.h"
#include "text/font_renderer.h"
#include "text/font_test_files.h"
#include "text/glyph_cache.h"
#include "text/text_layer.h"
#include "text/text_line.h"

namespace velmora::test {

class CFixedFont : public CFont {
public:
    bool Open(const std::string& face, int32_t, uint8_t size, bool, bool, bool) override {
        if (face != "fixed") return true;
        m_size = size;
        return false;
    }
    bool GetGlyph(uint16_t code, CGlyph& glyph) override {
        if (code == 0 || code == 0x7F) return true;
        static const std::vector<uint8_t> kSolid(255 * 255, 255);
        glyph = CGlyph();
        glyph.cellWidth = code < 0x80 ? m_size / 2 : m_size;
        glyph.cellHeight = m_size;
        glyph.width = glyph.cellWidth;
        glyph.rows = glyph.cellHeight;
        glyph.format = kCoverage;
        glyph.pitch = 255;
        glyph.bits = kSolid.data();
        return false;
    }
};

class TextLayerTest : public testing::Test {
protected:
    using COneLine = CTextLayer::COneLine;
    using COneBlock = CTextLayer::COneBlock;
    using COneChar = CTextLayer::COneChar;

    explicit TextLayerTest(int32_t charset = kCharsetShiftJis) : m_charset(charset) { MakeLayer(); }
    ~TextLayerTest() override {
        m_layer.reset();
        CGlyphCache::GetMap().clear();
        CFontRenderer::s_atlases.clear();
    }

    // Box of 100 x 90; base 20 px (ASCII 10 px wide), ruby 10 px: lines 30 px high.
    void MakeLayer() {
        m_fontRenderer = MakeFontRenderer({std::make_shared<CFixedFont>()}, m_graphics);
        m_layer = std::make_unique<CLinkableTextLayer>(m_fontRenderer, m_graphics);
        CTextLayer::CProperty& property = m_layer->GetProperty();
        property.face = property.rubyface = "fixed";
        property.size = 20;
        property.rubysize = 10;
        property.width = 100.0f;
        property.height = 90.0f;
    }

    CTextLayer::CProperty& Property() { return m_layer->GetProperty(); }
    COneLine& Line(size_t index) { return *m_layer->GetLines().at(index); }
    COneBlock& Block(size_t line, size_t index) { return *Line(line).GetBlocks().at(index); }
    size_t LineCount() { return m_layer->GetLines().size(); }
    // The layer's text in a charset-independent form: each line's block widths.
    std::vector<std::vector<float>> BlockWidths() {
        std::vector<std::vector<float>> widths;
        for (const auto& line : m_layer->GetLines()) {
            widths.emplace_back();
            for (const auto& block : line->GetBlocks()) widths.back().push_back(block->GetBlockWidth());
        }
        return widths;
    }
    void PutMany(const char* text, int count) {
        for (int i = 0; i < count; ++i) ASSERT_GE(m_layer->PutText(text, ""), 0);
    }
    // UTF-8 text in the layer's charset.
    std::string Text(const std::string& utf8) {
        return m_charset == kCharsetShiftJis ? platform::Utf16ToShiftJis(platform::Utf8ToUtf16(utf8)) : utf8;
    }

    int32_t m_charset;
    CCharsetScope m_charsetScope{m_charset};
    std::shared_ptr<CMemoryRenderer> m_graphics = std::make_shared<CMemoryRenderer>(0, 0);
    std::shared_ptr<CFontRenderer> m_fontRenderer;
    std::unique_ptr<CLinkableTextLayer> m_layer;
};

}  // namespace velmora::test
