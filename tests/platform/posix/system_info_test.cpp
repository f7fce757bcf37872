// The program's own path: the path it was started by, so that a symbolic
// link beside a game's data runs that game; else the file the system ran.
#include "platform/system_info.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace velmora::platform {
namespace {

TEST(SystemInfoTest, TheProgramIsWhereItWasStartedEvenThroughALink) {
    SetStartedPath("");
    const std::string real = GetModuleFileName();  // /proc/self/exe
    ASSERT_FALSE(real.empty());
    char folder[] = "/tmp/velmora_started_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string link = std::string(folder) + "/game";
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);

    const struct {
        std::string started;
        std::string program;
    } kCases[] = {
        {link, link},                          // the link, not its target
        {"game", real},                        // found on the PATH: the file the system ran
        {std::string(folder) + "/gone", real}, // a path that names nothing now
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.started);
        SetStartedPath(c.started);
        EXPECT_EQ(GetModuleFileName(), c.program);
    }
    ASSERT_EQ(chdir(folder), 0);
    SetStartedPath("./game");  // relative to the folder it was started in
    EXPECT_EQ(GetModuleFileName(), link);
    ASSERT_EQ(chdir(here), 0);

    SetStartedPath("");
    unlink(link.c_str());
    rmdir(folder);
}

}  // namespace
}  // namespace velmora::platform
