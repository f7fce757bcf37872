// Named mutexes: one holder at a time, released when the holder dies, names
// that never leave their folder, and a folder and a file that are the
// player's alone: a lock file another user could have made is never taken.
#include "platform/named_mutex.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "scoped_environment.h"
#include "temp_folder.h"

namespace velmora::platform {
namespace {

std::string UniqueName(const char* what) { return std::string("test-") + what + "-" + std::to_string(getpid()); }

// The runtime folder and the data folder are the test's own.
class NamedMutexTest : public ::testing::Test {
protected:
    TempFolder m_runtime, m_data;
    ScopedEnvironment m_runtimeVariable{"XDG_RUNTIME_DIR", m_runtime.Path()};
    ScopedEnvironment m_dataVariable{"XDG_DATA_HOME", m_data.Path()};
};

TEST_F(NamedMutexTest, OnlyTheFirstTakerHoldsTheName) {
    const std::string name = UniqueName("first");
    EXPECT_EQ(CreateNamedMutex(name), NamedMutexResult::kCreated);
    EXPECT_EQ(CreateNamedMutex(name), NamedMutexResult::kAlreadyExists);
    EXPECT_EQ(CreateNamedMutex(name + "-other"), NamedMutexResult::kCreated);
    const std::string path = NamedMutexPath(name);
    EXPECT_EQ(path.rfind(m_runtime.Path() + "/", 0), 0u) << path;
    struct stat info;
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

// A holder killed with SIGKILL never keeps the next program out.
TEST_F(NamedMutexTest, AKilledHolderReleasesTheName) {
    const std::string name = UniqueName("killed");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const char taken = CreateNamedMutex(name) == NamedMutexResult::kCreated ? '1' : '0';
        if (write(ready[1], &taken, 1) != 1) _exit(1);
        for (;;) pause();
    }
    char taken = 0;
    ASSERT_EQ(read(ready[0], &taken, 1), 1);
    EXPECT_EQ(taken, '1');
    EXPECT_EQ(CreateNamedMutex(name), NamedMutexResult::kAlreadyExists);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(CreateNamedMutex(name), NamedMutexResult::kCreated);
    close(ready[0]);
    close(ready[1]);
}

TEST_F(NamedMutexTest, NamesAreCodedIntoOneFileName) {
    const std::string path = NamedMutexPath("../a/b c\x83\x5C");
    const std::string file = path.substr(path.rfind('/') + 1);
    EXPECT_EQ(file.substr(file.size() - 26), "-..%2Fa%2Fb%20c%83%5C.lock");
    EXPECT_EQ(path.substr(0, path.size() - file.size() - 1), m_runtime.Path());
}

TEST_F(NamedMutexTest, ANameTooLongForAFileFails) {
    EXPECT_EQ(CreateNamedMutex(std::string(300, 'x')), NamedMutexResult::kFailed);
}

// A file of the lock's name that is not a regular file of the player's with
// mode 0600 is not taken, nor touched: the game starts without the lock.
TEST_F(NamedMutexTest, ALockFileNotThePlayersOwnIsNotTaken) {
    const std::string mine = m_runtime.Write("mine", "");
    const struct {
        const char* what;
        const char* why;
    } kCases[] = {
        {"another user's", "belongs to another user"},
        {"of mode 0644", "has a mode other than 0600"},
        {"a symbolic link", "is a symbolic link"},
        {"a pipe", "is not a regular file"},
        {"a folder", "is not a regular file"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        const std::string name = UniqueName("foreign");
        const std::string path = NamedMutexPath(name);
        const std::string kind = c.what;
        if (kind == "a symbolic link") {
            ASSERT_EQ(chmod(mine.c_str(), 0600), 0);
            ASSERT_EQ(symlink(mine.c_str(), path.c_str()), 0);
        } else if (kind == "a pipe") {
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        } else if (kind == "a folder") {
            ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
        } else {
            m_runtime.Write(path.substr(m_runtime.Path().size() + 1), "theirs");
            ASSERT_EQ(chmod(path.c_str(), kind == "of mode 0644" ? 0644 : 0600), 0);
            // Only root can give a file away; as another user the case cannot be made.
            if (kind == "another user's" && chown(path.c_str(), geteuid() + 1000, getegid()) != 0) {
                std::filesystem::remove(path);
                continue;
            }
        }
        struct stat before;
        ASSERT_EQ(lstat(path.c_str(), &before), 0);
        std::string why;
        EXPECT_EQ(CreateNamedMutex(name, &why), NamedMutexResult::kFailed);
        EXPECT_EQ(why, "its file " + path + " " + c.why);
        struct stat after;
        ASSERT_EQ(lstat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_size, before.st_size);
        std::filesystem::remove(path);
    }
}

// The runtime folder holds the locks only when no one else may write in it;
// else they go to the engine's folder in the player's data folder, made for
// the player alone. No folder of the player's own: no lock at all.
TEST_F(NamedMutexTest, TheLockLiesInAFolderOnlyThePlayerCanWrite) {
    const std::string name = UniqueName("folder");
    const std::string data = m_data.Path() + "/velmora/";
    for (const mode_t shared : {0777, 0770, 0702}) {
        SCOPED_TRACE(shared);
        ASSERT_EQ(chmod(m_runtime.Path().c_str(), shared), 0);
        EXPECT_EQ(NamedMutexPath(name).rfind(data, 0), 0u) << NamedMutexPath(name);
    }
    ASSERT_EQ(chmod(m_runtime.Path().c_str(), 0700), 0);
    if (chown(m_runtime.Path().c_str(), geteuid() + 1000, getegid()) == 0) {  // as root: another user's folder
        EXPECT_EQ(NamedMutexPath(name).rfind(data, 0), 0u) << NamedMutexPath(name);
        ASSERT_EQ(chown(m_runtime.Path().c_str(), geteuid(), getegid()), 0);
    }
    {
        const ScopedEnvironment none("XDG_RUNTIME_DIR", nullptr);
        EXPECT_EQ(CreateNamedMutex(name), NamedMutexResult::kCreated);
        EXPECT_EQ(NamedMutexPath(name).rfind(data, 0), 0u);
        struct stat info;
        ASSERT_EQ(lstat(data.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0700u);

        ASSERT_EQ(chmod(data.c_str(), 0777), 0);
        std::string why;
        EXPECT_EQ(CreateNamedMutex(name + "-shared", &why), NamedMutexResult::kFailed);
        EXPECT_EQ(why, "no folder that only the player can write can be had for its file");
        ASSERT_EQ(chmod(data.c_str(), 0700), 0);
    }
}

}  // namespace
}  // namespace velmora::platform
