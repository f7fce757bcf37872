// While no sound device opens, not even the silent one, each sound played
// asks again; standard error says so once, not once a sound.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "child_process.h"
#include "platform/direct_sound.h"
#include "temp_folder.h"

namespace velmora::platform {
namespace {

TEST(DirectSoundNoDeviceTest, EachSoundAsksAgainButTheLineIsWrittenOnce) {
    if (const char* why = WhyAddressSpaceCannotBeLimited()) GTEST_SKIP() << why;
    TempFolder folder;
    const std::string log = folder.Path() + "/stderr.log";
    // No driver of the environment's, and too little address space for the
    // silent driver's thread: every open fails.
    const std::string end = RunInFreshChild([&log] {
        setenv("SDL_AUDIODRIVER", "none-such", 1);
        if (!std::freopen(log.c_str(), "w", stderr)) return 2;
        rlimit before{};
        if (getrlimit(RLIMIT_AS, &before) != 0 || !LimitAddressSpaceGrowth(256 * 1024)) return 3;
        for (int sound = 0; sound < 20; ++sound) {
            std::shared_ptr<IDirectSound> device;
            if (DirectSoundCreate(&device) != DSERR_NODRIVER) return 4;
        }
        std::fflush(stderr);
        if (setrlimit(RLIMIT_AS, &before) != 0) return 5;
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        size_t lines = 0;
        for (size_t at = 0; (at = text.str().find("sound: no sound device", at)) != std::string::npos; ++at) ++lines;
        return lines == 1 ? 0 : 6;
    });
    EXPECT_EQ(end, "exit 0");
}

}  // namespace
}  // namespace velmora::platform
