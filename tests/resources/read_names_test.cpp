#include "resources/read_names.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "pack_test_folder.h"
#include "resources/replacing_file.h"
#include "resources/string_helpers.h"

namespace velmora {
namespace {

TEST(ReadNames, TheReadersTestsOfANameMatchInAnyCase) {
    const struct {
        const char* name;
        bool script, lua, plugin;
    } kCases[] = {
        {"a.iet", true, false, false},     {".IET", true, false, false},      {"x/y.iEt", true, false, false},
        {"a.iet.dat", false, false, false}, {"iet", false, false, false},     {"", false, false, false},
        {"lua\\Game.LUA", false, true, false}, {"a.lua.txt", false, false, false}, {"a.DLL", false, false, true},
        {"b/c.so", false, false, true},    {"libc.so.6", false, false, false},  // callnative loads no versioned name
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsScriptFileName(c.name), c.script);
        EXPECT_EQ(IsLuaFileName(c.name), c.lua);
        EXPECT_EQ(IsPluginFileName(c.name), c.plugin);
    }
    EXPECT_EQ(ClassifyName("libc.so.6"), ReadAs::kPlugin);  // yet no writer writes it
}

// A pack file that notes every name the reader tries to mount.
class RecordingPackFile : public CPackFile {
public:
    PackPointer Mount(const std::string& name, bool isPatch) override {
        m_tried.insert(name);
        return CPackFile::Mount(name, isPatch);
    }
    std::set<std::string> m_tried;
};

// Whatever the engine writes can never become a pack: every name the pack
// reader tries (root, patches, folder packs with and without ".pfs") is one
// that the check of every writer refuses.
TEST(ReadNames, EveryNameThePackReaderMountsIsOnTheList) {
    PackTestFolder folder;
    folder.WritePack("root.pfs", {{"a.txt", "root"}}, PackLayout{6});
    folder.WritePack("root.pfs.003", {{"b.txt", "patch"}}, PackLayout{0});
    folder.WritePack("bgm.pfs", {{"x.ogg", "bgm x"}}, PackLayout{2});
    folder.WritePack("se", {{"click.wav", "se click"}}, PackLayout{1});
    folder.WritePack("se.001", {{"beep.wav", "se patch"}}, PackLayout{1});
    folder.WritePack("v1.2.pfs", {{"a.txt", "v1.2 pack"}}, PackLayout{2});
    // A file of data named like a folder with a '.' (any writer may write
    // one): never taken for the folder's pack.
    folder.WritePack("v1.2", {{"a.txt", "written by a download"}}, PackLayout{2});
    RecordingPackFile file;
    const struct {
        const char* name;
        const char* bytes;  // null: not found
    } kOpens[] = {
        {"a.txt", "root"},          {"b.txt", "patch"},         {"bgm/x.ogg", "bgm x"},
        {"se/click.wav", "se click"}, {"se/beep.wav", "se patch"}, {"v1.2/a.txt", "v1.2 pack"},
        {"a.b/c.d/e.png", nullptr}, {"deep/er/x.png", nullptr},  {"x.iet/y", nullptr},
    };
    for (const auto& o : kOpens) {
        SCOPED_TRACE(o.name);
        if (o.bytes == nullptr) {
            EXPECT_TRUE(file.Open(o.name));
            continue;
        }
        ASSERT_FALSE(file.Open(o.name));
        EXPECT_EQ(ReadRest(file), o.bytes);
    }
    ASSERT_GT(file.m_tried.size(), 3000u);  // every patch number of four packs, and more
    for (const std::string& name : file.m_tried) {
        SCOPED_TRACE(name);
        EXPECT_NE(ClassifyName(name), ReadAs::kNothing);
        EXPECT_NE(CheckWrittenName("", name, kCharsetUtf8, WrittenBytes::kFromOutside), "");
    }
}

}  // namespace
}  // namespace velmora
