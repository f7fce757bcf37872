// Glyph-cache files: the "index.dat" layout, a save-load round trip that
// renders nothing again, missing pages, damaged indexes, and a save that
// fails half-way. Entries are compared as sets: the cache's order is no promise.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <tuple>

#include "platform/file_system.h"
#include "stage/memory_renderer.h"
#include "resources/file.h"
#include "resources/string_helpers.h"
#include "text/font_renderer.h"
#include "text/glyph_cache.h"
#include "text/rendered_font_files.h"
#include "temp_folder.h"

namespace velmora {
namespace {

// Boxes of size / 2 x size whose coverage depends on the code; counts its glyphs.
class CBoxFont : public CFont {
public:
    bool Open(const std::string&, int32_t, uint8_t size, bool, bool, bool) override {
        m_size = size;
        return false;
    }
    bool GetGlyph(uint16_t code, CGlyph& glyph) override {
        ++glyphs;
        m_bits.assign(size_t(m_size) * m_size / 2, 0);
        for (size_t i = 0; i < m_bits.size(); ++i) m_bits[i] = static_cast<uint8_t>(i * code);
        glyph = CGlyph();
        glyph.bits = m_bits.data();
        glyph.cellWidth = glyph.width = glyph.pitch = m_size / 2;
        glyph.cellHeight = glyph.rows = m_size;
        glyph.format = kCoverage;
        return false;
    }
    int glyphs = 0;

private:
    std::vector<uint8_t> m_bits;
};

using KeyTuple = std::tuple<std::string, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t>;
struct SCell {
    float left, top, width, height;
    std::vector<uint8_t> pixels;  // the cell's B, G, R, A rows
    bool operator==(const SCell& o) const {
        return left == o.left && top == o.top && width == o.width && height == o.height && pixels == o.pixels;
    }
};
using CellSet = std::map<KeyTuple, SCell>;

KeyTuple Tuple(const CGlyphCache::Key& k) {
    return {k.face, k.size, k.shadow, k.outline, k.color, k.shadowcolor, k.outlinecolor, k.styleCode};
}

CellSet Snapshot() {
    CellSet cells;
    for (const auto& [key, cell] : CGlyphCache::GetMap()) {
        SCell copy{cell.rect.GetLeft(), cell.rect.GetTop(), cell.rect.GetWidth(), cell.rect.GetHeight(), {}};
        if (cell.surface) {
            for (int y = 0; y < int(copy.height); ++y) {
                const uint8_t* row = cell.surface->GetRow(int(copy.top) + y) + int(copy.left) * 4;
                copy.pixels.insert(copy.pixels.end(), row, row + int(copy.width) * 4);
            }
        }
        cells[Tuple(key)] = copy;
    }
    return cells;
}

uint32_t Word(const std::string& bytes, size_t at) {
    uint32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

void PutWord(std::string& bytes, size_t at, uint32_t value) { std::memcpy(&bytes[at], &value, 4); }

class FontCacheFilesTest : public ::testing::Test {
protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    static void Clear() {
        CGlyphCache::GetMap().clear();
        CFontRenderer::s_atlases.clear();
    }

    // Renders count characters of face at size into the cache.
    void Render(const std::string& face, int32_t size, int count, uint32_t color = 0x112233) {
        ASSERT_FALSE(m_renderer->SetFont(face, size, false, false));
        for (int i = 0; i < count; ++i) ASSERT_NE(m_renderer->RenderChar(uint16_t('A' + i), color, 0, 0).surface, nullptr);
    }
    std::string Prefix() const { return m_folder.Path() + "/cache/"; }
    void Load(const std::string& prefix) {
        CFontRenderer::LoadFontCache(prefix, std::make_shared<CFile>(), m_graphics, test::MakePngJpegLoaders());
    }

    TempFolder m_folder;
    std::shared_ptr<CBoxFont> m_font = std::make_shared<CBoxFont>();
    std::shared_ptr<CMemoryRenderer> m_graphics = std::make_shared<CMemoryRenderer>(0, 0);
    std::shared_ptr<CFontRenderer> m_renderer = MakeFontRenderer({m_font}, m_graphics);
};

TEST_F(FontCacheFilesTest, AnEmptyCacheSavesOnlyTheIndexWithItsTrailer) {
    CFontRenderer::SaveFontCache(Prefix(), kCharsetUtf8);
    EXPECT_EQ(m_folder.List("cache"), "index.dat;");
    const std::string index = m_folder.Read("cache/index.dat");
    ASSERT_EQ(index.size(), 20u);
    const uint32_t expected[] = {0, 1, 0, 0, 4};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(Word(index, 4 * i), expected[i]) << i;
}

TEST_F(FontCacheFilesTest, OneEntryWithATwoByteFaceIsSeventyFourBytes) {
    auto page = MakeSurface();
    ASSERT_FALSE(page->Create(512, 512, kFormatAlpha, 0));
    page->Clear();
    CGlyphCache::Get(CGlyphCache::Key{"ab", 24, 1, 2, 0x102030, 0x405060, 0x708090, 0x010041}) =
        CFontRenderer::CClippedSurface(page, FloatRect(10, 20, 12, 24));
    CFontRenderer::SaveFontCache(Prefix(), kCharsetUtf8);
    EXPECT_EQ(m_folder.List("cache"), "0.png;index.dat;");
    const std::string index = m_folder.Read("cache/index.dat");
    ASSERT_EQ(index.size(), 74u);
    EXPECT_EQ(Word(index, 0), 1u);
    EXPECT_EQ(Word(index, 4), 2u);
    EXPECT_EQ(index.substr(8, 2), "ab");
    const uint32_t values[] = {24, 1, 2, 0x102030, 0x405060, 0x708090, 0x010041, 0};
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(Word(index, 10 + 4 * i), values[i]) << i;
    float rect[4];
    std::memcpy(rect, index.data() + 42, sizeof rect);
    EXPECT_EQ(rect[0], 10);
    EXPECT_EQ(rect[1], 20);
    EXPECT_EQ(rect[2], 21);  // right and bottom are inclusive
    EXPECT_EQ(rect[3], 43);
    const uint32_t trailer[] = {1, 0, 0, 58};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(Word(index, 58 + 4 * i), trailer[i]) << i;
}

TEST_F(FontCacheFilesTest, ALoadedCacheHasTheSameCellsAndRendersNothingAgain) {
    Render("face one", 16, 5);
    Render("face one", 40, 3);  // another size class: a page of its own
    Render("二", 16, 2, 0xFF0000);
    const CellSet saved = Snapshot();
    ASSERT_EQ(saved.size(), 10u);
    CFontRenderer::SaveFontCache(Prefix(), kCharsetUtf8);
    EXPECT_EQ(m_folder.List("cache"), "0.png;1.png;index.dat;");

    Clear();
    Load(Prefix());
    EXPECT_EQ(Snapshot(), saved);
    // Loading the same set again changes nothing.
    Load(Prefix());
    EXPECT_EQ(Snapshot(), saved);

    const int before = m_font->glyphs;
    Render("face one", 16, 5);
    Render("face one", 40, 3);
    Render("二", 16, 2, 0xFF0000);
    EXPECT_EQ(m_font->glyphs, before);
    EXPECT_EQ(Snapshot(), saved);

    // A missing index loads nothing, whatever pages there are.
    Clear();
    std::filesystem::remove(Prefix() + "index.dat");
    Load(Prefix());
    EXPECT_TRUE(CGlyphCache::GetMap().empty());
}

// The pages and the index lie in one folder, which is walked once for all:
// through folders named in another case a load costs about what resolving
// them does (each page and the index walked them).
TEST_F(FontCacheFilesTest, ALoadWalksTheFoldersOfItsPagesOnce) {
    std::string lower, upper;
    for (int i = 0; i < 200; ++i) lower += "a/", upper += "A/";
    Render("face one", 16, 5);
    Render("face one", 40, 3);  // a page of its own
    const CellSet saved = Snapshot();
    const CurrentFolder game(m_folder.Path());  // the folders above would be read for their packs
    CFontRenderer::SaveFontCache(lower, kCharsetUtf8);
    EXPECT_EQ(m_folder.List(lower), "0.png;1.png;index.dat;");
    Clear();
    uint64_t before = platform::NameLookupWork();
    ASSERT_EQ(platform::ResolvePathCase(upper), lower);
    const uint64_t walk = platform::NameLookupWork() - before;
    before = platform::NameLookupWork();
    Load(upper);
    EXPECT_LT(platform::NameLookupWork() - before, walk + walk / 2);
    EXPECT_EQ(Snapshot(), saved);
}

TEST_F(FontCacheFilesTest, EntriesOfAMissingPageAreSkippedAndKeepWhatIsCached) {
    Render("a", 8, 2);   // page 0 or 1 or 2, in cache order
    Render("b", 16, 2);
    Render("c", 24, 2);
    const CellSet saved = Snapshot();
    CFontRenderer::SaveFontCache(Prefix(), kCharsetUtf8);
    ASSERT_EQ(m_folder.List("cache"), "0.png;1.png;2.png;index.dat;");
    // The entries that name page 2.
    const std::string index = m_folder.Read("cache/index.dat");
    std::set<std::string> onPage2;  // faces
    for (size_t i = 0, at = 4; i < Word(index, 0); ++i) {
        const uint32_t length = Word(index, at);
        if (Word(index, at + 4 + length + 28) == 2) onPage2.insert(index.substr(at + 4, length));
        at += 4 + length + 48;
    }
    ASSERT_EQ(onPage2.size(), 1u);
    std::filesystem::remove(Prefix() + "2.png");

    Clear();
    // One page-2 key is cached already; it keeps its cell.
    const auto sentinel = std::find_if(saved.begin(), saved.end(),
                                       [&](const auto& cell) { return onPage2.count(std::get<0>(cell.first)) != 0; });
    ASSERT_NE(sentinel, saved.end());
    auto own = MakeSurface();
    ASSERT_FALSE(own->Create(4, 4, kFormatAlpha, 0));
    CGlyphCache::Key key;
    std::tie(key.face, key.size, key.shadow, key.outline, key.color, key.shadowcolor, key.outlinecolor,
             key.styleCode) = sentinel->first;
    CGlyphCache::Get(key) = CFontRenderer::CClippedSurface(own, FloatRect(0, 0, 4, 4));

    Load(Prefix());
    const CellSet loaded = Snapshot();
    for (const auto& [tuple, cell] : saved) {
        SCOPED_TRACE(std::get<0>(tuple) + " " + std::to_string(std::get<7>(tuple)));
        if (onPage2.count(std::get<0>(tuple)) == 0) {
            EXPECT_EQ(loaded.at(tuple), cell);
        } else if (tuple == sentinel->first) {
            EXPECT_EQ(CGlyphCache::Find(key)->surface, own);
        } else {
            EXPECT_EQ(loaded.count(tuple), 0u);
        }
    }
}

TEST_F(FontCacheFilesTest, ADamagedIndexLoadsOnlyTheWholeEntriesThatLieOnTheirPages) {
    Render("face", 16, 3);
    const CellSet saved = Snapshot();
    CFontRenderer::SaveFontCache(Prefix(), kCharsetUtf8);
    const std::string index = m_folder.Read("cache/index.dat");
    const size_t entryBytes = 4 + 4 + 48;  // "face" and the rest
    ASSERT_EQ(index.size(), 4 + 3 * entryBytes + 16);

    const struct {
        const char* what;
        std::function<void(std::string&)> damage;
        size_t entries;  // loaded
    } kCases[] = {
        {"cut inside the second entry", [&](std::string& b) { b.resize(4 + entryBytes + 20); }, 1},
        {"cut before the trailer", [&](std::string& b) { b.resize(4 + 3 * entryBytes); }, 3},
        {"cut inside the count", [](std::string& b) { b.resize(3); }, 0},
        {"a count of a million", [](std::string& b) { PutWord(b, 0, 1000000); }, 3},
        {"a face of 4 GB", [&](std::string& b) { PutWord(b, 4 + entryBytes, 0xFFFFFFF0); }, 1},
        {"a face longer than the bytes left", [&](std::string& b) { PutWord(b, 4 + 2 * entryBytes, 40); }, 2},
        {"a page never saved", [&](std::string& b) { PutWord(b, 4 + 8 + 28, 7); }, 2},
        {"left beyond the page", [&](std::string& b) { PutWord(b, 4 + 8 + 32, 0x44200000); }, 2},  // 640.0f
        {"a negative top", [&](std::string& b) { PutWord(b, 4 + 8 + 36, 0xBF800000); }, 2},         // -1.0f
        {"a rectangle of NaN", [&](std::string& b) { PutWord(b, 4 + 8 + 40, 0x7FC00000); }, 2},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        std::string damaged = index;
        c.damage(damaged);
        m_folder.Write("cache/index.dat", damaged);
        Clear();
        Load(Prefix());
        const CellSet loaded = Snapshot();
        EXPECT_EQ(loaded.size(), c.entries);
        for (const auto& [tuple, cell] : loaded) EXPECT_EQ(saved.at(tuple), cell);
    }
}

// An index of more entries than a cache may take from it (each a glyph of its
// own) loads the first kMaxIndexEntries; the others would be rendered.
TEST_F(FontCacheFilesTest, AnIndexBeyondTheBoundLoadsTheEntriesWithinIt) {
    Render("face", 16, 1);
    CFontRenderer::SaveFontCache(Prefix(), kCharsetUtf8);
    const std::string index = m_folder.Read("cache/index.dat");
    const size_t entryBytes = 4 + 4 + 48;  // "face" and the rest
    const std::string entry = index.substr(4, entryBytes);
    const uint32_t count = CFontRenderer::kMaxIndexEntries + 1;
    std::string many = index.substr(0, 4);
    PutWord(many, 0, count);
    many.reserve(4 + count * entryBytes + 16);
    for (uint32_t i = 0; i < count; ++i) {
        many += entry;
        PutWord(many, many.size() - 20 - 4, i);  // the style code and character: a glyph of its own
    }
    m_folder.Write("cache/index.dat", many + index.substr(4 + entryBytes));
    Clear();
    Load(Prefix());
    EXPECT_EQ(CGlyphCache::GetMap().size(), CFontRenderer::kMaxIndexEntries);
}

// Lets the process write no file past limit bytes while it lives.
class CFileSizeLimit {
public:
    explicit CFileSizeLimit(rlim_t limit) {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);  // the write fails instead of ending the process
        rlimit limited = m_old;
        limited.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~CFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int);
};

TEST_F(FontCacheFilesTest, ASaveThatFailsHalfWayLeavesTheOldSetWhole) {
    Render("old", 16, 2);
    CFontRenderer::SaveFontCache(Prefix(), kCharsetUtf8);
    const std::string oldList = m_folder.List("cache");
    const std::string oldPage = m_folder.Read("cache/0.png"), oldIndex = m_folder.Read("cache/index.dat");
    ASSERT_EQ(oldList, "0.png;index.dat;");

    // The new set: two pages, and an index larger than either of them.
    Render("new", 2, 1000);  // many tiny cells
    const std::string scratch = m_folder.Path() + "/scratch/";
    CFontRenderer::SaveFontCache(scratch, kCharsetUtf8);
    ASSERT_EQ(m_folder.List("scratch"), "0.png;1.png;index.dat;");
    const auto page = std::max(std::filesystem::file_size(scratch + "0.png"), std::filesystem::file_size(scratch + "1.png"));
    ASSERT_LT(page, std::filesystem::file_size(scratch + "index.dat"));
    {
        const CFileSizeLimit limit(page + 1);  // the pages are written whole, the index is not
        CFontRenderer::SaveFontCache(Prefix(), kCharsetUtf8);
    }
    EXPECT_EQ(m_folder.List("cache"), oldList) << "no file added, none left behind";
    EXPECT_EQ(m_folder.Read("cache/0.png"), oldPage);
    EXPECT_EQ(m_folder.Read("cache/index.dat"), oldIndex);

    CFontRenderer::SaveFontCache(Prefix(), kCharsetUtf8);  // without the limit
    EXPECT_EQ(m_folder.Read("cache/index.dat"), m_folder.Read("scratch/index.dat"));
}

}  // namespace
}  // namespace velmora
