// Host paths: the game's '\' between folders becomes '/', while a folder the
// system named (the game folder, a special folder) keeps its '\' as part of
// its own name.
#include "resources/host_path.h"

#include <gtest/gtest.h>

#include "resources/string_helpers.h"

namespace velmora {
namespace {

class HostPathTest : public ::testing::Test {
protected:
    void TearDown() override { ForgetHostFolders(); }
};

TEST_F(HostPathTest, OnlyTheGamesPartOfANameIsSplitAtBackslashes) {
    AddHostFolder("/home/p/back\\slash");
    AddHostFolder("/home/p/back\\slash/docs\\saves");  // a special folder inside another: the longer one holds
    AddHostFolder("/home/p/表\\x");                    // "表" ends in 0x5C in Shift_JIS
    AddHostFolder("relative\\folder");                 // not a host path: not taken
    const std::string shiftJisFolder = EngineText("/home/p/表\\x", kCharsetShiftJis);
    const struct {
        std::string name;
        int32_t charset;
        const char* path;
    } kCases[] = {
        {"/home/p/back\\slash", kCharsetUtf8, "/home/p/back\\slash"},
        {"/home/p/back\\slash\\save\\a.dat", kCharsetUtf8, "/home/p/back\\slash/save/a.dat"},
        {"/home/p/back\\slash/save/a.dat", kCharsetUtf8, "/home/p/back\\slash/save/a.dat"},
        {"/home/p/back\\slash\\a.dat", kCharsetShiftJis, "/home/p/back\\slash/a.dat"},
        {"/home/p/back\\slash/docs\\saves\\a.dat", kCharsetUtf8, "/home/p/back\\slash/docs\\saves/a.dat"},
        {"/home/p/back\\slash\\docs\\saves\\a.dat", kCharsetUtf8, "/home/p/back\\slash/docs/saves/a.dat"},
        {"/home/p/back\\slashes\\a.dat", kCharsetUtf8, "/home/p/back/slashes/a.dat"},  // only begins alike
        {shiftJisFolder + "\\" + EngineText("ソ", kCharsetShiftJis) + ".dat", kCharsetShiftJis, "/home/p/表\\x/ソ.dat"},
        {"/home/p/表\\x\\a.dat", kCharsetUtf8, "/home/p/表\\x/a.dat"},
        {"relative\\folder\\a.dat", kCharsetUtf8, "relative/folder/a.dat"},
        {"save\\" + EngineText("表", kCharsetShiftJis) + ".dat", kCharsetShiftJis, "save/表.dat"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string path;
        EXPECT_FALSE(ToHostPath(c.name, c.charset, path));
        EXPECT_EQ(path, c.path);
    }
    std::string path;
    EXPECT_TRUE(ToHostPath(std::string("/home/p/back\\slash\\a\0b", 22), kCharsetUtf8, path));  // a NUL would cut it
    ForgetHostFolders();
    EXPECT_FALSE(ToHostPath("/home/p/back\\slash\\a.dat", kCharsetUtf8, path));
    EXPECT_EQ(path, "/home/p/back/slash/a.dat");
}

}  // namespace
}  // namespace velmora
