#include "platform/posix/file_system.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace velmora::platform {
namespace {

TEST(ResolvePathCase, MatchesEachMissingComponentInAnyCase) {
    TempFolder folder;
    folder.Write("Game/Data/Image.PNG", "x");
    folder.Write("Game/data2/a", "x");
    const std::string base = folder.Path() + "/";
    const struct { const char* path; const char* resolved; } kCases[] = {
        {"Game/Data/Image.PNG", "Game/Data/Image.PNG"},
        {"game/DATA/image.png", "Game/Data/Image.PNG"},
        {"GAME/./data/../Data2/A", "Game/./Data/../data2/a"},
        {"game/nothing/image.png", "Game/nothing/image.png"},  // lost after the first miss
        {"game//data/", "Game//Data/"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ResolvePathCase(base + c.path), base + c.resolved);
    }
    EXPECT_EQ(ResolvePathCase(""), "");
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

TEST(FileSystem, OnlyRegularFilesOpen) {
    TempFolder folder;
    folder.Write("dir/file", "x");
    const std::string pipe = folder.Path() + "/pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // none of these may block or succeed
    for (const std::string& path : {folder.Path() + "/dir", pipe, std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(OpenFileForReading(path), nullptr);
        int64_t seconds = 0;
        EXPECT_TRUE(GetFileWriteTime(path, seconds));
        EXPECT_EQ(CreateFileForWriting(path), nullptr);
    }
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
