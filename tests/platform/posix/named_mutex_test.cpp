// Named mutexes: one holder at a time, released when the holder dies, and
// names that never leave the runtime folder.
#include "platform/named_mutex.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace velmora::platform {
namespace {

std::string UniqueName(const char* what) { return std::string("test-") + what + "-" + std::to_string(getpid()); }

TEST(NamedMutexTest, OnlyTheFirstTakerHoldsTheName) {
    const std::string name = UniqueName("first");
    EXPECT_EQ(CreateNamedMutex(name), NamedMutexResult::kCreated);
    EXPECT_EQ(CreateNamedMutex(name), NamedMutexResult::kAlreadyExists);
    EXPECT_EQ(CreateNamedMutex(name + "-other"), NamedMutexResult::kCreated);
    unlink(NamedMutexPath(name).c_str());
    unlink(NamedMutexPath(name + "-other").c_str());
}

// A holder killed with SIGKILL never keeps the next program out.
TEST(NamedMutexTest, AKilledHolderReleasesTheName) {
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
    unlink(NamedMutexPath(name).c_str());
}

TEST(NamedMutexTest, NamesAreCodedIntoOneFileName) {
    const std::string path = NamedMutexPath("../a/b c\x83\x5C");
    const std::string file = path.substr(path.rfind('/') + 1);
    EXPECT_EQ(file.substr(file.size() - 26), "-..%2Fa%2Fb%20c%83%5C.lock");
    EXPECT_EQ(path.substr(0, path.size() - file.size() - 1).find(".."), std::string::npos);
}

TEST(NamedMutexTest, ANameTooLongForAFileFails) {
    EXPECT_EQ(CreateNamedMutex(std::string(300, 'x')), NamedMutexResult::kFailed);
}

}  // namespace
}  // namespace velmora::platform
