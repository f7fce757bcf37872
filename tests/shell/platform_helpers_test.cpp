// The executable's path, special folders, the system version, fonts and plug-in calls.
#include "shell/platform_helpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/system_info.h"
#include "resources/globals.h"
#include "scoped_environment.h"
#include "temp_folder.h"

namespace velmora {
namespace {

// The module path is compared with /proc/self/exe after canonical resolution, so GetModuleFilePath
// has to return a path with symlinks resolved.
TEST(PlatformHelpersTest, TheModulePathIsThisTestProgram) {
    const std::string path = GetModuleFilePath();
    EXPECT_EQ(path, std::filesystem::canonical("/proc/self/exe").string());
    // The test binary's own file name has to appear in the path, so a path to some other
    // executable fails here.
    EXPECT_NE(path.find("velmora_shell_tests"), std::string::npos);
}

TEST(PlatformHelpersTest, SpecialFoldersComeFromXdgWithTheHomeFolderAsFallback) {
    const TempFolder folder;
    const std::string home = folder.Path();
    // The user-dirs file goes under HOME/.config. Its documents entry uses $HOME and non-ASCII
    // text, and its music entry is a relative path that has to be rejected.
    folder.Write(".config/user-dirs.dirs", "# written by a test\n"
                                           "XDG_DOCUMENTS_DIR=\"$HOME/文書\"\n"
                                           "XDG_MUSIC_DIR=\"relative/ignored\"\n");
    ScopedEnvironment homeVariable("HOME", home.c_str());
    // With no value for XDG_CONFIG_HOME, the user-dirs file has to be found under HOME/.config, as
    // the documents case below expects.
    ScopedEnvironment config("XDG_CONFIG_HOME", nullptr);
    // The trailing slash of this data folder has to be dropped, because both AppData cases expect
    // /srv/data.
    ScopedEnvironment data("XDG_DATA_HOME", "/srv/data/");

    // Each case pairs a CSIDL with its expected path. Pictures has no entry in the user-dirs file,
    // and profile is HOME itself.
    const struct { int32_t csidl; std::string expected; } kCases[] = {
        {platform::CSIDL_PERSONAL, home + "/文書"},
        {platform::CSIDL_MYMUSIC, home},  // an unusable entry falls back to home
        {platform::CSIDL_MYPICTURES, home},
        {platform::CSIDL_PROFILE, home},
        {platform::CSIDL_APPDATA, "/srv/data"},
        {platform::CSIDL_LOCAL_APPDATA, "/srv/data"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.csidl);
        std::string path;
        // GetSpecialFolderPath returns false when it fills the path.
        ASSERT_FALSE(GetSpecialFolderPath(c.csidl, path));
        EXPECT_EQ(path, c.expected);
    }
    // A folder with no counterpart here, and a CSIDL outside the known set, both fail and leave
    // the output string as it was.
    std::string path = "unchanged";
    EXPECT_TRUE(GetSpecialFolderPath(platform::CSIDL_WINDOWS, path));
    EXPECT_TRUE(GetSpecialFolderPath(0x7F, path));
    EXPECT_EQ(path, "unchanged");
    {
        // A relative XDG_DATA_HOME is not used, and the default HOME/.local/share is returned
        // instead.
        ScopedEnvironment relative("XDG_DATA_HOME", "data");
        ASSERT_FALSE(GetSpecialFolderPath(platform::CSIDL_APPDATA, path));
        EXPECT_EQ(path, home + "/.local/share");
    }
}

// A HOME of "/" or "" may still succeed through another source. The checks therefore only run on
// success, and they reject the bare root or an empty path.
TEST(PlatformHelpersTest, ARootHomeIsNoFolder) {
    ScopedEnvironment homeVariable("HOME", "/");
    std::string path;
    if (!GetSpecialFolderPath(platform::CSIDL_PERSONAL, path)) {  // the password database may still know one
        EXPECT_NE(path, "/");
    }
    ScopedEnvironment empty("HOME", "");
    if (!GetSpecialFolderPath(platform::CSIDL_PROFILE, path)) {
        EXPECT_NE(path, "");
        EXPECT_EQ(path[0], '/');
    }
}

TEST(PlatformHelpersTest, TheVersionIsTheKernelRelease) {
    int32_t major = -1, minor = -1;
    // GetWindowsVersion also reports success by returning false.
    ASSERT_FALSE(GetWindowsVersion(major, minor));
    std::ifstream release("/proc/sys/kernel/osrelease");
    std::string text;
    release >> text;
    // The major number has to match the kernel release up to its first dot. For example, a release
    // of 6.8.0 gives major 6.
    EXPECT_EQ(text.substr(0, text.find('.')), std::to_string(major));
    // Only a non-negative minor is required, not a particular value.
    EXPECT_GE(minor, 0);
}

TEST(PlatformHelpersTest, InstalledFontsWithTheirFilters) {
    std::set<std::string> all, japanese, fixedJapanese;
    // The second flag is the one that drops proportional faces: IPAPGothic passes
    // (true,false,true) but not (true,true,true).
    EnumInstalledFonts(all, false, false, false);
    EnumInstalledFonts(japanese, true, false, true);
    EnumInstalledFonts(fixedJapanese, true, true, true);
    EXPECT_TRUE(all.count("IPAGothic")) << "fonts-ipafont is installed by setup";
    EXPECT_TRUE(japanese.count("ＭＳ ゴシック")) << "a Windows face name whose stand-in is installed";
    EXPECT_TRUE(japanese.count("IPAPGothic"));
    EXPECT_FALSE(japanese.count("DejaVu Sans")) << "no Japanese";
    EXPECT_TRUE(fixedJapanese.count("IPAGothic"));
    EXPECT_FALSE(fixedJapanese.count("IPAPGothic")) << "proportional";
    // Every family kept by the Japanese filter also has to be in the unfiltered list.
    for (const std::string& name : japanese) EXPECT_TRUE(all.count(name)) << name;

    // Results are added into the set passed in, so enumerating again into a copy must give exactly
    // the same names.
    std::set<std::string> again = all;
    EnumInstalledFonts(again, false, false, false);
    EXPECT_EQ(again, all) << "each family once";
}

TEST(PlatformHelpersTest, PluginsLoadOnceAndHandTheirTextBack) {
    const std::string folder = VELMORA_TEST_PLUGINS;
    const std::string withDelete = folder + "\\test_plugin.DLL";  // a Windows name for the ".so"
    EXPECT_EQ(CallPluginDll(withDelete, "Echo", "こんにちは"), "echo:こんにちは");
    // Loads reports how many times the library's constructor ran. Seeing 1 on the second call
    // shows the module is cached by path, not reopened.
    EXPECT_EQ(CallPluginDll(withDelete, "Loads", ""), "1");
    EXPECT_EQ(CallPluginDll(withDelete, "Loads", ""), "1") << "the same module is loaded once";
    EXPECT_EQ(g_pluginModules.size(), 1u);
    // A missing export and an export that returns null both give an empty string.
    EXPECT_EQ(CallPluginDll(withDelete, "Missing", "x"), "");
    EXPECT_EQ(CallPluginDll(withDelete, "Nothing", "x"), "");

    EXPECT_EQ(CallPluginDll(folder + "/test_plugin_nodelete.dll", "Echo", "x"), "")
        << "without Delete the text cannot be handed back";
    // The count rises from 1 to 2 only through the nodelete library, so a path that fails to load
    // is not added to the cache.
    EXPECT_EQ(CallPluginDll(folder + "/no_such_plugin.dll", "Echo", "x"), "");
    EXPECT_EQ(g_pluginModules.size(), 2u);

    // FreePluginDlls empties the cache, so the next call opens the library again and its
    // constructor count starts over at 1.
    FreePluginDlls();
    EXPECT_TRUE(g_pluginModules.empty());
    EXPECT_EQ(CallPluginDll(withDelete, "Loads", ""), "1") << "loaded afresh";
    // The cache is freed again so later tests start with no modules.
    FreePluginDlls();
}

// A plug-in that does not load is asked for again at every call: standard
// error says so once, not once a call (a file that is there but no library, too).
TEST(PlatformHelpersTest, APlugInThatDoesNotLoadIsToldOnceNotOnceACall) {
    TempFolder folder;
    // broken.so exists but holds plain text, so it fails differently from absent. It is asked for
    // as broken.dll, matching the .so found beside it.
    std::ofstream(folder.Path() + "/broken.so") << "no library";
    for (const std::string name : {"/absent.dll", "/broken.dll"}) {
        SCOPED_TRACE(name);
        ::testing::internal::CaptureStderr();
        // Each of the twenty calls retries the load and returns empty text.
        for (int call = 0; call < 20; ++call) EXPECT_EQ(CallPluginDll(folder.Path() + name, "Echo", "x"), "");
        const std::string said = ::testing::internal::GetCapturedStderr();
        size_t lines = 0;
        // Each occurrence of the "plug-in: " prefix in the captured stderr counts as one message,
        // and exactly one is allowed across twenty calls.
        for (size_t at = 0; (at = said.find("plug-in: ", at)) != std::string::npos; ++at) ++lines;
        EXPECT_EQ(lines, 1u) << said;
    }
    // Failed loads leave the module cache empty.
    EXPECT_TRUE(g_pluginModules.empty());
}

}  // namespace
}  // namespace velmora
