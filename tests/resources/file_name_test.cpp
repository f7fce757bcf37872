#include "resources/file_name.h"

#include <gtest/gtest.h>

#include "resources/globals.h"
#include "resources/string_helpers.h"

namespace velmora {
namespace {

// "ソ" and "表" end in the byte 0x5C in Shift_JIS.
#define SO "\x83\x5C"
#define HYO "\x95\x5C"

TEST(FileName, SplitsAtTheLastSeparatorAndDot) {
    const struct { const char* path; const char* directory; const char* file; const char* base; const char* ext; } kCases[] = {
        {"a\\b\\c.txt", "a\\b", "c.txt", "c", "txt"},
        {"\\a.txt", "", "a.txt", "a", "txt"},
        {"a.txt", "", "a.txt", "a", "txt"},
        {".ini", "", ".ini", "", "ini"},
        {"a.tar.gz", "", "a.tar.gz", "a.tar", "gz"},
        {"d.v2\\file", "d.v2", "file", "file", ""},
        {"a/b.c", "", "a/b.c", "a/b", "c"},  // only '\' separates
        {"dir\\", "dir", "", "", ""},
        {"", "", "", "", ""},
        // Shift_JIS names whose trail byte is 0x5C survive every split
        {SO "\\" HYO ".png", SO, HYO ".png", HYO, "png"},
        {HYO "\\" SO, HYO, SO, SO, ""},
        {SO, "", SO, SO, ""},
        {"bg\\" SO "." HYO, "bg", SO "." HYO, SO, HYO},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        const CFileName name(c.path);
        EXPECT_EQ(name.GetDirectory(), c.directory);
        EXPECT_EQ(name.GetFileName(), c.file);
        EXPECT_EQ(name.GetBaseName(), c.base);
        EXPECT_EQ(name.GetExtension(), c.ext);
        const std::string withSeparator = *c.directory ? std::string(c.directory) + "\\" : "";
        EXPECT_EQ(name.GetDirectoryWithSeparator(), withSeparator);
        EXPECT_EQ(name.GetPathWithoutExtension(), withSeparator + c.base);
        EXPECT_EQ(name.ToString(), c.path);
    }
}

TEST(FileName, StepsOverCharactersOfTheProcessCharset) {
    const int32_t saved = g_charset;
    g_charset = kCharsetUtf8;
    const CFileName utf8("\xE3\x81\x82\\x." "\xE3\x81\x84");  // no trail byte of UTF-8 is 0x5C
    EXPECT_EQ(utf8.GetDirectory(), "\xE3\x81\x82");
    EXPECT_EQ(utf8.GetExtension(), "\xE3\x81\x84");
    const CFileName sjisAsUtf8(SO "\\x");  // 0x83 is a lone byte here, so 0x5C separates
    EXPECT_EQ(sjisAsUtf8.GetDirectory(), SO);
    g_charset = kCharsetEucJp;
    EXPECT_EQ(CFileName("\xA4\xA2\\x").GetFileName(), "x");
    g_charset = saved;
}

// A derived name with its own separator, as URLs are.
class CSlashName : public CFileName {
public:
    explicit CSlashName(const std::string& path) : CFileName(path) { m_separator = '/'; }
};

TEST(FileName, DerivedClassChoosesTheSeparator) {
    const CSlashName name("/a/b.c\\d.e");
    EXPECT_EQ(name.GetDirectoryWithSeparator(), "/a/");
    EXPECT_EQ(name.GetBaseName(), "b.c\\d");
    EXPECT_EQ(name.GetExtension(), "e");
}

}  // namespace
}  // namespace velmora
