// ".rft" files: where each layout keeps a code's entry, the header that picks
// the layout, the glyph window, and entries that do not lie within the file.
#include "text/rendered_font_file.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/file_system.h"
#include "resources/ini.h"
#include "resources/string_helpers.h"
#include "temp_folder.h"
#include "text/font_test_files.h"
#include "text/rendered_font_files.h"

namespace velmora {
namespace {

// An ".rft" file of size bytes, zero but for the magic and the given entries,
// each pointing at its own data placed after the index.
std::string MakeRft(const char* magic, uint32_t size, const std::vector<std::pair<uint32_t, std::string>>& entries) {
    std::string bytes(size, '\0');
    std::memcpy(&bytes[0], magic, 4);
    for (const auto& [entryOffset, data] : entries) {
        const uint32_t where = static_cast<uint32_t>(bytes.size()), length = static_cast<uint32_t>(data.size());
        bytes += data;
        for (int i = 0; i < 4; ++i) {
            bytes[entryOffset + i] = static_cast<char>(where >> (8 * i));
            bytes[entryOffset + 4 + i] = static_cast<char>(length >> (8 * i));
        }
    }
    return bytes;
}

std::string ReadAll(CFile& file) {
    std::string text(static_cast<size_t>(file.GetSize()), '\0');
    text.resize(file.Read(text.data(), text.size()));
    return text;
}

class RenderedFontFileTest : public ::testing::Test {
protected:
    void SetUp() override { CRenderedFontFile::s_unicodeFiles.clear(); }
    void TearDown() override { CRenderedFontFile::s_unicodeFiles.clear(); }

    TempFolder m_folder;
    std::shared_ptr<test::CCountingFileFactory> m_files = std::make_shared<test::CCountingFileFactory>();
};

TEST_F(RenderedFontFileTest, EachLayoutKeepsACodesEntryWhereItsRangesPutIt) {
    const std::string unicodeHeader = "[FONT]\r\nCHARSET=UTF-8\r\n";
    const struct {
        const char* magic;
        const char* header;  // code 0's entry, for "rft3"
        uint16_t code;
        uint32_t entry;
        int32_t version;
        bool color32, unicode;
    } kCases[] = {
        {"rft0", nullptr, 'A', 260, 0, false, false},
        {"rft1", nullptr, 'A', 260, 1, false, false},
        {"rft2", nullptr, 'A', 260, 1, true, false},
        {"rft3", nullptr, 'A', 268, 3, false, false},  // no header: Shift_JIS codes
        {"rft1", nullptr, 0x8140, 1260, 1, false, false},
        {"rft0", nullptr, 0x8141, 1260, 0, false, false},  // "rft0" starts the range one code later
        {"rft3", "[FONT]\r\nCHARSET=utf-8\r\n", 0x8140, 1268, 3, false, false},  // only exact "UTF-8" is Unicode
        {"rft3", unicodeHeader.c_str(), 0x3042, 98572, 3, false, true},
        {"rft3", unicodeHeader.c_str(), 0xFFFF, 4 + 8 * 63454, 3, false, true},  // the last entry
    };
    int n = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.magic) + " entry " + std::to_string(c.entry));
        std::vector<std::pair<uint32_t, std::string>> entries{{c.entry, "glyph " + std::to_string(c.code)}};
        if (c.header) entries.emplace_back(4, c.header);
        const std::string path =
            m_folder.Write("font" + std::to_string(n++) + "_16.rft", MakeRft(c.magic, c.entry + 8, entries));
        auto file = MakeRenderedFontFile(m_files);
        ASSERT_FALSE(file->SeekGlyph(path, c.code));
        EXPECT_EQ(ReadAll(*file), "glyph " + std::to_string(c.code));
        EXPECT_EQ(file->GetVersion(), c.version);
        EXPECT_EQ(file->IsColor32(), c.color32);
        EXPECT_EQ(file->IsUnicode(), c.unicode);
        if (c.header) {
            ASSERT_EQ(CRenderedFontFile::s_unicodeFiles.count(path), 1u);
            EXPECT_EQ(CRenderedFontFile::s_unicodeFiles[path], c.unicode);
        }
    }
}

TEST_F(RenderedFontFileTest, CodesOutsideEveryRangeAndOtherMagicsFail) {
    const std::string path = test::RftFace("Grey0") + "_16.rft";
    const std::string unicode = test::RftFace("Unicode3") + "_16.rft";
    const struct {
        std::string path;
        uint16_t code;
    } kCases[] = {
        {path, 0x20}, {path, 0x7F}, {path, 0x80}, {path, 0xA0}, {path, 0xE0}, {path, 0x8140}, {path, 0},
        {path, 0xFFFF}, {unicode, 0x20}, {unicode, 0xD800}, {unicode, 0xDFFF},
        {test::MalformedRftFace("bad_magic") + "_16.rft", 'A'},
        {test::MalformedRftFace("short_index") + "_16.rft", 'A'},
        {test::MalformedRftFace("offset_past_end") + "_16.rft", 'A'},  // a window past the file's end
        {test::MalformedRftFace("size_past_end") + "_16.rft", 'A'},
        {m_folder.Path() + "/missing_16.rft", 'A'},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path + " code " + std::to_string(c.code));
        auto file = MakeRenderedFontFile(m_files);
        EXPECT_TRUE(file->SeekGlyph(c.path, c.code));
        EXPECT_EQ(file->GetSize(), 0);
    }
}

TEST_F(RenderedFontFileTest, TheNameIsAlsoTriedWithTheExtension) {
    auto file = MakeRenderedFontFile(m_files);
    ASSERT_FALSE(file->SeekGlyph(test::RftFace("Grey0") + "_16", 'A'));
    EXPECT_EQ(m_files->opens, 2);
    EXPECT_GT(file->GetSize(), 8);
    EXPECT_EQ(ReadAll(*file).substr(1, 3), "PNG");
}

// The name and the name with ".rft" lie in the same folders, which are
// walked once for both: through folders named in another case a missing
// font costs about what resolving them does (each name walked them).
TEST_F(RenderedFontFileTest, TheTwoNamesWalkTheirFoldersOnce) {
    std::string lower, upper;
    for (int i = 0; i < 200; ++i) lower += "a/", upper += "A/";
    std::filesystem::create_directories(m_folder.Path() + "/" + lower);
    const CurrentFolder game(m_folder.Path());  // the folders above would be read for their packs
    uint64_t before = platform::NameLookupWork();
    ASSERT_EQ(platform::ResolvePathCase(upper), lower);
    const uint64_t walk = platform::NameLookupWork() - before;
    before = platform::NameLookupWork();
    EXPECT_TRUE(MakeRenderedFontFile(m_files)->SeekGlyph(upper + "missing_16", 'A'));
    EXPECT_EQ(m_files->opens, 2);
    EXPECT_LT(platform::NameLookupWork() - before, walk + walk / 2);
}

TEST_F(RenderedFontFileTest, TheGlyphReadsAsAFileOfItsOwnWindowedLikeAPackEntry) {
    const std::string path =
        m_folder.Write("w_16.rft", MakeRft("rft1", 268, {{260, "0123456789"}}) + "after the glyph");
    auto file = MakeRenderedFontFile(m_files);
    ASSERT_FALSE(file->SeekGlyph(path, 'A'));
    EXPECT_EQ(file->Tell(), 0);
    EXPECT_EQ(file->GetSize(), 10);
    char buffer[32] = {};
    EXPECT_EQ(file->Read(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(file->Seek(3, SEEK_CUR), 0);
    EXPECT_EQ(file->Tell(), 7);
    EXPECT_EQ(file->Read(buffer, sizeof buffer), 3u) << "clipped to the glyph's end";
    EXPECT_EQ(std::string(buffer, 3), "789");

    // A relative move out of the glyph is refused and moves nothing.
    EXPECT_EQ(file->Seek(1, SEEK_CUR), -1);
    EXPECT_EQ(file->Seek(-11, SEEK_CUR), -1);
    EXPECT_EQ(file->Tell(), 10);
    EXPECT_EQ(file->Seek(-2, SEEK_END), 0);
    EXPECT_EQ(file->Tell(), 8);
    EXPECT_EQ(file->Seek(0, SEEK_SET), 0);
    EXPECT_EQ(file->Tell(), 0);
    // Set and end moves may leave the window; the file then reads nothing.
    EXPECT_EQ(file->Seek(-4, SEEK_SET), 0);
    EXPECT_EQ(file->Tell(), -1);
    EXPECT_EQ(file->Read(buffer, 1), 0u);
    EXPECT_EQ(file->Seek(2, SEEK_END), 0);
    EXPECT_EQ(file->Tell(), -1);
    EXPECT_EQ(file->Seek(0, 7), -1);

    // A copy shares the file and the window; a fresh object reads nothing.
    ASSERT_EQ(file->Seek(5, SEEK_SET), 0);
    std::unique_ptr<CFile> copy = file->Clone(true);
    EXPECT_EQ(copy->GetSize(), 10);
    EXPECT_EQ(copy->Tell(), 5);
    std::unique_ptr<CFile> fresh = file->Clone(false);
    EXPECT_EQ(fresh->GetSize(), 0);
    EXPECT_EQ(fresh->Tell(), -1);
    EXPECT_EQ(fresh->Read(buffer, 1), 0u);
    EXPECT_EQ(fresh->Seek(0, SEEK_SET), -1);
    EXPECT_TRUE(fresh->Open(path)) << "only SeekGlyph positions it";
}

TEST_F(RenderedFontFileTest, TheHeaderDecidesTheLayoutOnceForEachName) {
    const std::string path = m_folder.Write(
        "h_16.rft", MakeRft("rft3", 98580, {{4, "[FONT]\r\nCHARSET=UTF-8"}, {98572, "U+3042"}}));
    auto file = MakeRenderedFontFile(m_files);
    ASSERT_FALSE(file->SeekGlyph(path, 0x3042));
    EXPECT_EQ(ReadAll(*file), "U+3042");
    // Another header under the same name changes nothing for the process.
    m_folder.Write("h_16.rft", MakeRft("rft3", 98580, {{4, "[FONT]\r\nCHARSET=SJIS"}, {98572, "U+3042"}}));
    ASSERT_FALSE(file->SeekGlyph(path, 0x3042));
    EXPECT_TRUE(file->IsUnicode());

    // The header is text of exactly its entry's size, whatever follows it.
    ASSERT_FALSE(file->SeekGlyph(path, 0));
    CIni header(kCharsetShiftJis);
    file->ReadHeader(header);
    EXPECT_EQ(header.GetValue("FONT", "CHARSET"), "SJIS");
}

TEST_F(RenderedFontFileTest, AHeaderSizePastTheFileIsNoHeader) {
    const std::string path = test::MalformedRftFace("huge_header") + "_16.rft";
    auto file = MakeRenderedFontFile(m_files);
    EXPECT_TRUE(file->SeekGlyph(path, 0));
    ASSERT_FALSE(file->SeekGlyph(path, 'A')) << "Shift_JIS codes, as without a header";
    EXPECT_FALSE(file->IsUnicode());
    EXPECT_GT(file->GetSize(), 0);
}

}  // namespace
}  // namespace velmora
