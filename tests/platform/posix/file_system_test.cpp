#include "platform/file_system.h"

#include "platform/charset.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace velmora::platform {
namespace {

// The path looked up within a search, after a missing name in the same
// folder whose walk the search keeps for it: a lookup from a kept walk must
// find what a lookup alone does.
std::string ResolvedInASearch(const std::string& path) {
    const CNameSearch search(".pfs");
    (void)ResolvePathCase(path.substr(0, path.rfind('/') + 1) + "missing");
    return ResolvePathCase(path);
}

TEST(ResolvePathCase, MatchesEachMissingComponentInAnyCase) {
    TempFolder folder;
    folder.Write("Game/Data/Image.PNG", "x");
    folder.Write("Game/data2/a", "x");
    std::filesystem::create_directory_symlink("Data", folder.Path() + "/Game/Link");
    std::filesystem::create_directory_symlink("nowhere", folder.Path() + "/Game/Gone");
    const std::string base = folder.Path() + "/";
    const struct { const char* path; const char* resolved; } kCases[] = {
        {"Game/Data/Image.PNG", "Game/Data/Image.PNG"},
        {"game/DATA/image.png", "Game/Data/Image.PNG"},
        {"GAME/./data/../Data2/A", "Game/./Data/../data2/a"},
        {"game/nothing/image.png", "Game/nothing/image.png"},  // lost after the first miss
        {"game//data/", "Game//Data/"},
        {"game/LINK/image.png", "Game/Link/Image.PNG"},  // a link to a folder is followed
        {"game/link/../DATA2/a", "Game/Link/../data2/a"},  // and back up from where it leads
        {"game/data2/A/b", "Game/data2/a/b"},            // a file holds nothing
        {"Game/Gone/x", "Game/Gone/x"},                  // a link that leads nowhere holds nothing
        {"game/GONE/x", "Game/Gone/x"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ResolvePathCase(base + c.path), base + c.resolved);
        EXPECT_EQ(ResolvedInASearch(base + c.path), base + c.resolved);
    }
    EXPECT_EQ(ResolvePathCase(""), "");
}

// A game unpacked from a Windows archive without converting names has them
// as Shift_JIS bytes on disk; names as UTF-8 still come first.
TEST(ResolvePathCase, NamesNotFoundAsUtf8AreTriedAsShiftJis) {
    auto sjis = [](const std::string& utf8) {
        std::string bytes;
        EXPECT_FALSE(ConvertCodepage(utf8, Codepage::kUtf8, Codepage::kShiftJis, bytes));
        return bytes;
    };
    TempFolder folder;
    folder.Write(sjis("画像") + "/" + sjis("背景") + ".png", "x");
    folder.Write("ゲーム/" + sjis("開始") + ".iet", "x");  // a UTF-8 folder holding a Shift_JIS name
    folder.Write(sjis("ヂ") + ".txt", "x");  // 0x83 0x61: its second byte is 'a'
    folder.Write(sjis("両方") + ".txt", "x");
    folder.Write("両方.txt", "x");
    const std::string base = folder.Path() + "/";
    const struct { std::string path, resolved; } kCases[] = {
        {"画像/背景.png", sjis("画像") + "/" + sjis("背景") + ".png"},
        {"画像/背景.PNG", sjis("画像") + "/" + sjis("背景") + ".png"},  // then in any case
        {"ゲーム/開始.iet", "ゲーム/" + sjis("開始") + ".iet"},
        {"ヂ.TXT", sjis("ヂ") + ".txt"},
        {"ア.txt", "ア.txt"},  // 0x83 0x41 ('A'): never the same character as 0x83 0x61
        {"両方.txt", "両方.txt"},  // the UTF-8 name wins
        {"無い/背景.png", "無い/背景.png"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ResolvePathCase(base + c.path), base + c.resolved);
        EXPECT_EQ(ResolvedInASearch(base + c.path), base + c.resolved);
    }
    std::FILE* file = OpenFileForReading(base + "画像/背景.png");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    const CNameSearch search(".pfs");
    EXPECT_EQ(OpenFileForReading(base + "画像/背景.jpg"), nullptr);
    file = OpenFileForReading(base + "画像/背景.png");  // in the folder the search keeps
    ASSERT_NE(file, nullptr);
    std::fclose(file);
}

// A folder whose entries take more than one read of them is read to its end.
TEST(ResolvePathCase, FindsEveryNameOfALargeFolder) {
    TempFolder folder;
    constexpr int kNames = 600;  // of about 56 bytes each as the system hands them over
    const auto name = [](int i) { return "an-entry-of-a-large-folder-" + std::to_string(i); };
    for (int i = 0; i < kNames; ++i) folder.Write("Many/" + name(i), "");
    const std::string base = folder.Path() + "/";
    for (int i = 0; i < kNames; ++i) {
        std::string upper = name(i);
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        ASSERT_EQ(ResolvePathCase(base + "MANY/" + upper), base + "Many/" + name(i));
    }
}

// A folder that may be searched but not read (mode 0111) is still gone
// through: below it names are found in any case where the folders may be
// read; in it only as written. Root reads every folder, so the child that
// looks drops to another user then.
TEST(ResolvePathCase, GoesThroughAFolderThatMayBeSearchedButNotRead) {
    TempFolder folder;
    folder.Write("locked/Sub/File", "x");
    const std::string locked = folder.Path() + "/locked";
    ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(locked.c_str(), 0111), 0);
    const struct { const char* path; const char* resolved; bool opens; } kCases[] = {
        {"locked/Sub/File", "locked/Sub/File", true},
        {"locked/Sub/FILE", "locked/Sub/File", true},
        {"LOCKED/Sub/file", "locked/Sub/File", true},
        {"locked/SUB/File", "locked/SUB/File", false},  // the locked folder's entries cannot be read
    };
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            constexpr unsigned kNobody = 65534;
            if (chdir(folder.Path().c_str()) != 0 || (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)))
                _exit(2);
            int wrong = 0;
            for (const auto& c : kCases) {
                std::FILE* file = OpenFileForReading(c.path);
                if (file != nullptr) std::fclose(file);
                if (ResolvePathCase(c.path) != c.resolved || ResolvedInASearch(c.path) != c.resolved ||
                    (file != nullptr) != c.opens) {
                    std::fprintf(stderr, "%s ", c.path);
                    wrong = 1;
                }
            }
            _exit(wrong);
        },
        testing::ExitedWithCode(0), "");
    chmod(locked.c_str(), 0755);  // for the folder's removal
}

TEST(ResolvePathCase, RelativePathsStartInTheCurrentFolder) {
    TempFolder folder;
    folder.Write("Sub/File", "x");
    const auto saved = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
    const std::string resolved = ResolvePathCase("sub/file");
    std::filesystem::current_path(saved);
    EXPECT_EQ(resolved, "Sub/File");
}

// Which leading parts of a path name files, with or without a suffix,
// found as files are found; the walk ends below a part that is no folder.
TEST(FindFilesAlongPath, TellsWhichLeadingPartsNameFiles) {
    TempFolder folder;
    folder.Write("bgm.pfs", "x");
    folder.Write("bgm/loose.ogg", "x");
    folder.Write("Voice/CH1.PFS", "x");
    folder.Write("se", "x");
    folder.Write("deep/er/x", "x");
    ASSERT_EQ(mkfifo((folder.Path() + "/pipe.pfs").c_str(), 0600), 0);
    const uint8_t kBare = kFileAsWritten, kSuffixed = kFileWithSuffix;
    const struct {
        std::vector<std::string> parts;
        std::vector<uint8_t> found;
    } kCases[] = {
        {{"bgm", "x.ogg"}, {kSuffixed, 0}},
        {{"voice", "ch1", "line.ogg"}, {0, kSuffixed}},  // in any case; no folder ch1 to go on in
        {{"se", "click.wav"}, {kBare}},                     // a file: nothing below it
        {{"deep", "er", "x"}, {0, 0, kBare}},
        {{"deep", "..", "bgm", "loose.ogg"}, {0, 0, kSuffixed, kBare}},
        {{"nothing", "a", "a", "a"}, {0}},
        {{"pipe", "x"}, {0}},  // not a regular file
        {{}, {}},
    };
    const auto saved = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.parts.empty() ? "" : c.parts.back());
        EXPECT_EQ(FindFilesAlongPath(c.parts, false, ".pfs"), c.found);
        // As a pack file's open asks, within a search: the loose file
        // first, whose walk (and reads of folders) the folder packs share.
        const CNameSearch search(".pfs");
        std::string path;
        for (const std::string& part : c.parts) path += (path.empty() ? "" : "/") + part;
        if (std::FILE* loose = OpenFileForReading(path)) std::fclose(loose);
        EXPECT_EQ(FindFilesAlongPath(c.parts, false, ".pfs"), c.found);
    }
    std::filesystem::current_path(saved);
    std::vector<std::string> absolute;
    for (const auto& part : std::filesystem::path(folder.Path()).relative_path()) absolute.push_back(part.string());
    absolute.push_back("bgm");
    const std::vector<uint8_t> found = FindFilesAlongPath(absolute, true, ".pfs");
    ASSERT_EQ(found.size(), absolute.size());
    EXPECT_EQ(found.back(), kSuffixed);
}

// Within a search, what this process changes through this layer, on any
// thread, is seen by the next lookup; what another program changes is seen
// by the next search. A walk kept past either would give the old folder, and
// open a file in a folder renamed meanwhile.
TEST(NameSearch, SeesChangesThroughThisLayerAtOnceAndOthersByTheNextSearch) {
    const struct {
        const char* what;
        std::vector<const char*> files;
        std::function<void(const std::string& base)> change;
        // What "Game/SUB/x" resolves to before the change, after it within
        // the search (null: not asked) and in the next search.
        const char *before, *within, *next;
    } kCases[] = {
        {"a missing folder made", {"Game/x"},
         [](const std::string& base) { EXPECT_FALSE(MakeFolders(base + "Game/Sub")); }, "Game/SUB/x", "Game/Sub/x",
         "Game/Sub/x"},
        {"a folder of the exact name made", {"Game/sub/x"},
         [](const std::string& base) { MakePrivateFolders(base + "Game/SUB"); }, "Game/sub/x", "Game/SUB/x",
         "Game/SUB/x"},
        {"made on another thread", {"Game/sub/x"},
         [](const std::string& base) { std::thread([&] { MakePrivateFolders(base + "Game/SUB"); }).join(); },
         "Game/sub/x", "Game/SUB/x", "Game/SUB/x"},
        {"made for a private file", {"Game/sub/x"},
         [](const std::string& base) { EXPECT_EQ(CreatePrivateFile(base + "Game/SUB/key", "k", 1), 0); },
         "Game/sub/x", "Game/SUB/x", "Game/SUB/x"},
        {"the folder renamed", {"Game/sub/x"},
         [](const std::string& base) { EXPECT_EQ(RenameFile(base + "Game/sub", base + "Game/gone"), 0); },
         "Game/sub/x", "Game/SUB/x", "Game/SUB/x"},
        {"a file of the exact name deleted", {"Game/sub/x", "Game/SUB"},
         [](const std::string& base) { EXPECT_EQ(DeleteFile(base + "Game/SUB"), 0); }, "Game/SUB/x", "Game/sub/x",
         "Game/sub/x"},
        {"the current folder changed", {"Game/sub/x", "Other/Game/SUB/x"},
         [](const std::string& base) { EXPECT_EQ(ChangeFolder(base + "Other"), 0); }, "Game/sub/x", "Game/SUB/x",
         "Game/SUB/x"},
        {"a folder made by another program", {"Game/sub/x"},
         [](const std::string& base) { std::filesystem::create_directory(base + "Game/SUB"); }, "Game/sub/x",
         nullptr, "Game/SUB/x"},
    };
    const auto saved = std::filesystem::current_path();
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        for (const char* file : c.files) folder.Write(file, "x");
        std::filesystem::current_path(folder.Path());  // relative names, as a game asks
        {
            const CNameSearch search(".pfs");
            EXPECT_EQ(ResolvePathCase("Game/SUB/x"), c.before);
            c.change(folder.Path() + "/");
            if (c.within != nullptr) {
                EXPECT_EQ(ResolvePathCase("Game/SUB/x"), c.within);
                std::FILE* file = OpenFileForReading("Game/SUB/x");
                EXPECT_EQ(file != nullptr, std::filesystem::exists(c.within));
                if (file != nullptr) std::fclose(file);
            }
        }
        const CNameSearch next(".pfs");
        EXPECT_EQ(ResolvePathCase("Game/SUB/x"), c.next);
        std::filesystem::current_path(saved);
    }
}

TEST(FileSystem, OnlyRegularFilesOpen) {
    TempFolder folder;
    folder.Write("dir/file", "x");
    const std::string pipe = folder.Path() + "/pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // none of these may block or succeed
    for (const std::string& path : {folder.Path() + "/dir", pipe, std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(OpenFileForReading(path), nullptr);
        EXPECT_FALSE(IsReadableRegularFile(path));
        int64_t seconds = 0;
        EXPECT_TRUE(GetFileWriteTime(path, seconds));
    }
    EXPECT_TRUE(IsReadableRegularFile(folder.Path() + "/dir/file"));
    EXPECT_EQ(DeleteFile(folder.Path() + "/dir"), -1);
    EXPECT_TRUE(folder.Exists("dir/file"));
}

TEST(FileSystem, ChangeFolderFindsFoldersInAnyCase) {
    TempFolder folder;
    folder.Write("Saves/x", "x");
    const auto saved = std::filesystem::current_path();
    const int changed = ChangeFolder(folder.Path() + "/SAVES");
    const auto now = std::filesystem::current_path();
    const int missing = ChangeFolder(folder.Path() + "/none");
    std::filesystem::current_path(saved);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(now, std::filesystem::path(folder.Path()) / "Saves");
    EXPECT_EQ(missing, -1);
}

}  // namespace
}  // namespace velmora::platform
