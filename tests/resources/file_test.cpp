/*
 * Tests CFile and the file helpers against real files in temporary folders. It covers reading,
 * seeking and closing, and how a name in Shift_JIS, EUC-JP or UTF-8, with either separator and any
 * case, finds a file stored under a UTF-8 name. It also covers cloning an open file, and folder
 * creation, copying, removal, confinement checks, the working directory and file times. Open and
 * CreateFolder return false on success, so ASSERT_FALSE on them means the call worked.
 */
#include "resources/file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "resources/globals.h"
#include "resources/string_helpers.h"
#include "temp_folder.h"

namespace velmora {
namespace {

// Shift_JIS bytes of names whose trail byte is 0x5C, and their UTF-8 forms.
#define SJIS_SOFUTO "\x83\x5C\x83\x74\x83\x67"  // ソフト
#define SJIS_HYO "\x95\x5C"                     // 表
#define SJIS_SEBU "\x83\x5A\x81\x5B\x83\x75"    // セーブ

std::string ReadAll(CFile& file) {
    std::string bytes(64, '\0');
    // Read returns how many bytes it got, so the string is cut to what the file held, up to 64.
    bytes.resize(file.Read(bytes.data(), bytes.size()));
    return bytes;
}

TEST(File, ReadSeekTellAndSize) {
    TempFolder folder;
    const std::string path = folder.Write("digits.bin", "0123456789");
    CFile file;
    ASSERT_FALSE(file.Open(path));
    EXPECT_EQ(file.GetName(), path);
    char buffer[4];
    EXPECT_EQ(file.Read(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(file.Tell(), 4);
    EXPECT_EQ(file.GetSize(), 10);
    EXPECT_EQ(file.Tell(), 4);  // the size leaves the position alone
    // Whence 0, 1 and 2 count from the start, the position and the end, so two bytes back from the
    // end of ten is position 8.
    EXPECT_EQ(file.Seek(-2, 2), 0);
    EXPECT_EQ(ReadAll(file), "89");
    EXPECT_EQ(file.Seek(1, 0), 0);
    EXPECT_EQ(file.Seek(2, 1), 0);
    EXPECT_EQ(file.Tell(), 3);
    // A position before the start fails with -1.
    EXPECT_EQ(file.Seek(-1, 0), -1);
    EXPECT_EQ(file.Close(), 0);
    EXPECT_EQ(file.GetName(), "");
    // Once the file is closed, every call reports failure: Close, Seek, Tell and GetSize give -1,
    // and Read gives 0 bytes.
    EXPECT_EQ(file.Close(), -1);
    EXPECT_EQ(file.Read(buffer, 4), 0u);
    EXPECT_EQ(file.Seek(0, 0), -1);
    EXPECT_EQ(file.Tell(), -1);
    EXPECT_EQ(file.GetSize(), -1);
}

TEST(File, FailedOpenLeavesTheFileClosed) {
    TempFolder folder;
    const std::string path = folder.Write("a.txt", "a");
    folder.Write("sub/b.txt", "b");
    // Each name must fail to open: it is empty, starts with NUL, names a missing file or a folder,
    // or runs through a file.
    for (const std::string& bad : {std::string(), std::string("\0a", 2), folder.Path() + "/missing.txt",
                                   folder.Path() + "/sub", folder.Path() + "/a.txt/x",
                                   path + std::string("\0.png", 5)}) {  // not "a.txt", cut at the NUL
        SCOPED_TRACE(bad);
        CFile file;
        ASSERT_FALSE(file.Open(path));
        EXPECT_TRUE(file.Open(bad));  // the old stream is closed first
        EXPECT_EQ(file.Tell(), -1);
        EXPECT_EQ(file.GetName(), "");
    }
}

TEST(File, NamesUseEitherSeparatorAndAnyCase) {
    TempFolder folder;
    folder.Write("Data/Sub Dir/File.TXT", "mixed");
    folder.Write("Data/same.txt", "lower");
    folder.Write("Data/Same.txt", "upper");
    const struct { const char* name; const char* content; } kCases[] = {
        {"/Data/Sub Dir/File.TXT", "mixed"}, {"\\data\\sub dir\\file.txt", "mixed"},
        {"/DATA\\SUB DIR/FILE.txt", "mixed"}, {"/Data/same.txt", "lower"}, {"/Data/Same.txt", "upper"},
        {"/data/SAME.TXT", "upper"},  // of two matches the smallest name wins
    };
    // 'S' is 0x53 and 's' is 0x73, so "Same.txt" sorts before "same.txt" and is what "SAME.TXT"
    // opens; GetName still gives the name as passed.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CFile file;
        ASSERT_FALSE(file.Open(folder.Path() + c.name));
        EXPECT_EQ(file.GetName(), folder.Path() + c.name);
        EXPECT_EQ(ReadAll(file), c.content);
    }
}

TEST(File, NamesInEachCharsetReachTheSameUtf8File) {
    TempFolder folder;
    folder.Write("ソフト/表.txt", "found");
    const struct { int32_t charset; std::string name; } kCases[] = {
        {kCharsetShiftJis, "\\" SJIS_SOFUTO "\\" SJIS_HYO ".txt"},
        {kCharsetShiftJis, "/" SJIS_SOFUTO "/" SJIS_HYO ".TXT"},
        {kCharsetUtf8, "/ソフト\\表.txt"},
        {kCharsetEucJp, "/\xA5\xBD\xA5\xD5\xA5\xC8\\\xC9\xBD.txt"},
    };
    // Each case names the same UTF-8 file "ソフト/表.txt": Shift_JIS with either separator and an
    // upper-case extension, UTF-8 with mixed separators, and EUC-JP.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CFile file;
        file.SetCharset(c.charset);
        EXPECT_EQ(file.GetCharset(), c.charset);
        ASSERT_FALSE(file.Open(folder.Path() + c.name));
        EXPECT_EQ(ReadAll(file), "found");
    }
    // 0x85 0x40 is no Shift_JIS character: a name that cannot be converted
    // exactly opens nothing, not even the file its replacement would name
    folder.Write("\xEF\xBF\xBD@.txt", "replaced");
    CFile file;
    file.SetCharset(kCharsetShiftJis);
    // Open returns true here, a failure, although a file exists under the replacement character's
    // name.
    EXPECT_TRUE(file.Open(folder.Path() + "/\x85\x40.txt"));
}

TEST(File, TakesTheProcessCharsetWhenMade) {
    const int32_t saved = g_charset;
    g_charset = kCharsetUtf8;
    EXPECT_EQ(CFile().GetCharset(), kCharsetUtf8);
    g_charset = saved;
}

TEST(File, CloneWithStateReadsOnIndependently) {
    TempFolder folder;
    const std::string path = folder.Write("c.txt", "abcdef");
    CFile file;
    file.SetCharset(kCharsetUtf8);
    EXPECT_EQ(file.Clone(true)->Tell(), -1);  // a closed file clones closed
    ASSERT_FALSE(file.Open(path));
    char two[2];
    ASSERT_EQ(file.Read(two, 2), 2u);

    // Clone(false) keeps none of the source's state: no stream, no name, and the process charset
    // rather than the UTF-8 set on the source.
    const std::unique_ptr<CFile> fresh = file.Clone(false);
    EXPECT_EQ(fresh->Tell(), -1);
    EXPECT_EQ(fresh->GetName(), "");
    EXPECT_EQ(fresh->GetCharset(), g_charset);

    const std::unique_ptr<CFile> copy = file.Clone(true);
    EXPECT_EQ(copy->GetCharset(), kCharsetUtf8);
    EXPECT_EQ(copy->GetName(), path);
    EXPECT_EQ(copy->Tell(), 2);
    // Both go on from position 2 and read the same four bytes, so the copy has its own position
    // and does not share the source's.
    EXPECT_EQ(ReadAll(*copy), "cdef");
    EXPECT_EQ(ReadAll(file), "cdef");
    EXPECT_EQ(copy->Close(), 0);
    EXPECT_EQ(file.Close(), 0);  // each stream is closed once, by its owner
}

TEST(CreateFolder, MakesTheFolderWithItsParents) {
    TempFolder folder;
    folder.Write("file.txt", "keep");
    // The path mixes '\' separators with Shift_JIS names whose trail byte is 0x5C, and the folders
    // come out under their UTF-8 names.
    EXPECT_FALSE(CreateFolder(folder.Path() + "\\" SJIS_SEBU "\\" SJIS_HYO, kCharsetShiftJis));
    EXPECT_TRUE(std::filesystem::is_directory(folder.Path() + "/セーブ/表"));
    EXPECT_FALSE(folder.Exists("\x83"));  // no folder from half of "ソ"
    EXPECT_FALSE(CreateFolder(folder.Path() + "/セーブ", kCharsetUtf8));  // one that is there already
    EXPECT_TRUE(CreateFolder(folder.Path() + "/file.txt", kCharsetUtf8));  // a file is no folder
    EXPECT_EQ(folder.Read("file.txt"), "keep");
}

// A file that is cut short on the disk as soon as its first read begins.
class CutOnRead : public CFile {
public:
    explicit CutOnRead(std::string path) : m_path(std::move(path)) {}
    uint64_t Read(void* buffer, uint64_t count) override {
        // The file is cut only once, so the first read already finds 10 bytes where one and a half
        // copy blocks were.
        if (!m_cut) std::filesystem::resize_file(m_path, 10);
        m_cut = true;
        return CFile::Read(buffer, count);
    }

private:
    std::string m_path;
    bool m_cut = false;
};

TEST(CopyWholeFile, AShortReadOrWriteFails) {
    TempFolder folder;
    folder.Write("source.bin", std::string(3 * kCopyBlock / 2, 'x'));
    CutOnRead source(folder.Path() + "/source.bin");
    ASSERT_FALSE(source.Open(folder.Path() + "/source.bin"));
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(CopyWholeFile(source, out));  // the size seen at the start is no longer there
    std::fclose(out);
    folder.Write("small.bin", "abc");
    CFile whole;
    ASSERT_FALSE(whole.Open(folder.Path() + "/small.bin"));
    // /dev/full opens normally, but every write to it fails for lack of space.
    std::FILE* full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    std::setvbuf(full, nullptr, _IONBF, 0);  // the write itself fails, not a later flush
    EXPECT_TRUE(CopyWholeFile(whole, full));
    std::fclose(full);
}

TEST(IsNameConfined, RefusesAbsoluteNamesAndParentFolders) {
    const struct {
        const char* name;
        bool confined;
    } kCases[] = {
        {"save/a.dat", true}, {"a..b/c", true},     {"..a", true},        {"a/./b", true},
        {"../a", false},      {"a\\..\\..\\b", false}, {"a/..", false}, {"/etc/x", false},
        {"\\x", false},       {"c:\\x", false},     {"C:x", false},       {"..", false},
    };
    // Only a whole ".." part is refused, so "a..b" and "..a" are plain names; a leading separator
    // or a drive letter such as "c:" or "C:" makes a name absolute.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsNameConfined(c.name, kCharsetShiftJis), c.confined);
    }
    // The trail byte 0x5C of a Shift_JIS character is no separator: "ソ.." is one name.
    EXPECT_TRUE(IsNameConfined("a/\x83\x5C../b", kCharsetShiftJis));
}

TEST(RemoveFile, DeletesFilesButNotFolders) {
    TempFolder folder;
    folder.Write("ソ/A.txt", "a");
    EXPECT_EQ(RemoveFile(folder.Path() + "/" SJIS_SOFUTO "/a.txt", kCharsetShiftJis), -1);  // no such folder
    // "\x83\x5C" is "ソ" in Shift_JIS, and "a.txt" finds "A.txt" in any case, so the file is
    // removed and 0 returned.
    EXPECT_EQ(RemoveFile(folder.Path() + "\\\x83\x5C\\a.txt", kCharsetShiftJis), 0);
    EXPECT_FALSE(folder.Exists("ソ/A.txt"));
    EXPECT_EQ(RemoveFile(folder.Path() + "/ソ/A.txt", kCharsetUtf8), -1);
    EXPECT_EQ(RemoveFile(folder.Path() + "/ソ", kCharsetUtf8), -1);
    EXPECT_TRUE(folder.Exists("ソ"));
}

TEST(SetCurrentDirectoryByCharset, RelativeNamesFollowIt) {
    TempFolder folder;
    folder.Write("セーブ/x.txt", "here");
    const auto saved = std::filesystem::current_path();
    SetCurrentDirectoryByCharset(folder.Path() + "\\" SJIS_SEBU, kCharsetShiftJis);
    CFile file;
    const bool failed = file.Open("x.txt");
    SetCurrentDirectoryByCharset(folder.Path() + "/missing", kCharsetShiftJis);  // stays where it was
    const bool stayed = std::filesystem::current_path() == std::filesystem::path(folder.Path()) / "セーブ";
    // The working directory is put back before the asserts, since a failing ASSERT returns at once
    // and would leave the process inside the temporary folder.
    std::filesystem::current_path(saved);
    ASSERT_FALSE(failed);
    EXPECT_EQ(ReadAll(file), "here");
    EXPECT_TRUE(stayed);
}

class GetFileLocalTimeTest : public testing::Test {
protected:
    void TearDown() override {
        // Each test ends in UTC, so the zones set below do not carry into later tests.
        setenv("TZ", "UTC", 1);
        tzset();
    }
    TempFolder m_folder;
};

TEST_F(GetFileLocalTimeTest, LastWriteTimeAsLocalFields) {
    const std::string path = m_folder.Write("表.dat", "x");
    const timespec times[2] = {{1614834367, 0}, {1614834367, 0}};  // 2021-03-04 05:06:07 UTC, a Thursday
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    // 05:06:07 UTC is 14:06 at nine hours ahead and 00:06 at five hours behind, so the date,
    // minutes and seconds match in every zone.
    const struct { const char* zone; int hour; } kCases[] = {{"UTC", 5}, {"JST-9", 14}, {"EST5", 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.zone);
        setenv("TZ", c.zone, 1);
        tzset();
        std::tm fields{};
        // The name is given in Shift_JIS with '\' and an upper-case extension, and still reaches
        // the UTF-8 file "表.dat".
        EXPECT_EQ(GetFileLocalTime(m_folder.Path() + "\\" SJIS_HYO ".DAT", &fields, kCharsetShiftJis), 1614834367);
        // tm_year counts from 1900 and tm_mon from 0, so 121 and 2 are 2021 and March.
        EXPECT_EQ(fields.tm_year, 121);
        EXPECT_EQ(fields.tm_mon, 2);
        EXPECT_EQ(fields.tm_mday, 4);
        EXPECT_EQ(fields.tm_hour, c.hour);
        EXPECT_EQ(fields.tm_min, 6);
        EXPECT_EQ(fields.tm_sec, 7);
        EXPECT_EQ(fields.tm_wday, 4);
        EXPECT_EQ(fields.tm_yday, 0);
        EXPECT_EQ(fields.tm_isdst, 0);
    }
    // A null fields pointer is allowed, and the time is still returned.
    EXPECT_EQ(GetFileLocalTime(path, nullptr, kCharsetUtf8), 1614834367);
}

TEST_F(GetFileLocalTimeTest, UnopenableFilesGiveZeroAndLeaveTheFields) {
    m_folder.Write("dir/x", "x");
    for (const std::string& bad : {m_folder.Path() + "/missing", m_folder.Path() + "/dir"}) {
        std::tm fields{};
        // tm_year is set beforehand so that a write to the fields on failure would show.
        fields.tm_year = 99;
        EXPECT_EQ(GetFileLocalTime(bad, &fields, kCharsetUtf8), 0) << bad;
        EXPECT_EQ(fields.tm_year, 99);
    }
}

}  // namespace
}  // namespace velmora
