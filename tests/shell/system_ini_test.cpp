// "system.ini" into the "ini." settings: defaults, value rules, charsets and files.
#include "shell/system_ini.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "resources/dynamic_variables.h"
#include "resources/file.h"
#include "resources/globals.h"

namespace velmora {
namespace {

// Fixture that remembers the working folder, restores it after each test, and then deletes the
// settings store and resets g_charset to 0.
class SystemIniTest : public ::testing::Test {
protected:
    void SetUp() override { m_folder = std::filesystem::current_path(); }
    void TearDown() override {
        std::filesystem::current_path(m_folder);
        CDynamicVariables::DeleteInstance();
        g_charset = 0;
    }
    // Loads the "system.ini" of a fixture folder through a file object, as the process entry does.
    void LoadFixture(const std::string& folder) {
        // LoadSystemIni finds system.ini through the working folder, so the fixture folder is
        // entered first.
        std::filesystem::current_path(std::string(VELMORA_FIXTURES) + "/shell/system_ini/" + folder);
        g_charset = 2;  // the process charset while settings load
        CFile file;
        LoadSystemIni(file);
    }
    CDynamicVariables& Store() { return *CDynamicVariables::GetInstance(); }

    std::filesystem::path m_folder;
};

TEST_F(SystemIniTest, WithoutAFileEverySettingHasItsDefault) {
    Store().SetInt("ini.Width", 1024);  // a default replaces what the store held
    Store().SetString("ini.Boot", "other.iet");
    std::filesystem::current_path(std::string(VELMORA_FIXTURES) + "/shell");  // no system.ini here
    g_charset = 2;
    CFile file;
    LoadSystemIni(file);
    EXPECT_EQ(Store().GetInt("ini.Width"), 800);
    EXPECT_EQ(Store().GetInt("ini.Height"), 600);
    EXPECT_EQ(Store().GetString("ini.Boot"), "main.iet");
    EXPECT_EQ(Store().GetString("ini.Charset"), "SHIFT_JIS");
    EXPECT_EQ(Store().GetInt("ini.SavePathCSIDL"), -1);
    EXPECT_EQ(Store().GetInt("ini.FontCacheSize"), 0) << "created by the loader, with no default of its own";
    std::string text;
    // Without a file, Get must return false and leave the text empty for this setting.
    EXPECT_FALSE(Store().Get("ini.PreventMultipleProcess", text));
    EXPECT_EQ(text, "");
    // Each of these flags defaults to false.
    for (const char* name : {"ini.SideCut", "ini.NoSave", "ini.ScreenSaver", "ini.Frameless", "ini.Resizable",
                             "ini.FixedAspectRatio", "ini.ForceSoftwareRender"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Store().GetBool(name));
    }
    // Without a file, g_charset ends at 0, replacing the 2 set before loading.
    EXPECT_EQ(g_charset, 0);
}

TEST_F(SystemIniTest, ValuesFollowTheRulesOfTheirType) {
    const struct {
        const char* line;
        const char* name;
        int32_t expected;  // for texts: 1 when the text below is expected
        const char* text;
    } kCases[] = {
        {"WIDTH=", "ini.Width", 800, nullptr},  // empty: the default stays
        {"WIDTH=1280x", "ini.Width", 1280, nullptr},
        {"WIDTH=abc", "ini.Width", 0, nullptr},
        {"HEIGHT=  -5", "ini.Height", -5, nullptr},  // no range check here
        {"HEIGHT=99999999999", "ini.Height", 2147483647, nullptr},
        {"FONT_CACHE_SIZE=64", "ini.FontCacheSize", 64, nullptr},
        {"NO_SAVE=0", "ini.NoSave", 0, nullptr},
        {"NO_SAVE=yes", "ini.NoSave", 0, nullptr},
        {"NO_SAVE=on", "ini.NoSave", 0, nullptr},
        {"NO_SAVE=1", "ini.NoSave", 1, nullptr},
        {"NO_SAVE=2", "ini.NoSave", 1, nullptr},
        {"NO_SAVE=-1", "ini.NoSave", 1, nullptr},
        {"NO_SAVE=", "ini.NoSave", 0, nullptr},
        {"BOOT=", "ini.Boot", 1, ""},  // empty text replaces the default; the boot then fails
        {"BOOT=start.iet", "ini.Boot", 1, "start.iet"},
        {"SAVEPATH=save\\data", "ini.SavePath", 1, "save\\data"},
        {"SAVEPATH_CSIDL=5", "ini.SavePathCSIDL", 5, nullptr},
        {"CHARSET=utf-8", "ini.Charset", 1, "UTF-8"},
        {"CHARSET=UTF8", "ini.Charset", 1, "UTF8"},
        {"width=1024", "ini.Width", 800, nullptr},  // key names are exact
    };
    // Each line is loaded alone under [WINDOWS]. For example, WIDTH=1280x keeps the leading 1280,
    // WIDTH=abc gives 0, and HEIGHT=99999999999 clamps to the int32 maximum.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.line);
        // Each load starts again from the defaults. That is why the lowercase width case reads 800
        // although an earlier case stored 0.
        LoadSystemIniText((std::string("[WINDOWS]\n") + c.line + "\n").c_str());
        // NoSave is read as a boolean: only a nonzero number sets it, so yes and on count as
        // false.
        if (c.text)
            EXPECT_EQ(Store().GetString(c.name), c.text);
        else if (std::string(c.name) == "ini.NoSave")
            EXPECT_EQ(Store().GetBool(c.name), c.expected != 0);
        else
            EXPECT_EQ(Store().GetInt(c.name), c.expected);
    }
}

TEST_F(SystemIniTest, OnlyTheExactCharsetNameUtf8SelectsUtf8) {
    const struct { const char* value; int32_t charset; } kCases[] = {
        {"UTF-8", 2}, {"utf-8", 2}, {"Utf-8", 2}, {"UTF8", 0}, {"EUC-JP", 0}, {"SHIFT_JIS", 0}, {" UTF-8 x", 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.value);
        // Only UTF-8 in any letter case sets g_charset to 2. UTF8, other charsets and padded text
        // leave it at 0.
        LoadSystemIniText((std::string("[WINDOWS]\nCHARSET=") + c.value + "\n").c_str());
        EXPECT_EQ(g_charset, c.charset);
    }
}

TEST_F(SystemIniTest, OtherSectionsAreIgnored) {
    // Keys before any section and keys under other sections are dropped. Only HEIGHT=3 under
    // [WINDOWS] applies, so the width and boot keep their defaults.
    LoadSystemIniText("WIDTH=1\n[GAME]\nWIDTH=2\nBOOT=x.iet\n[WINDOWS]\nHEIGHT=3\n[OTHER]\nHEIGHT=4\n");
    EXPECT_EQ(Store().GetInt("ini.Width"), 800);
    EXPECT_EQ(Store().GetInt("ini.Height"), 3);
    EXPECT_EQ(Store().GetString("ini.Boot"), "main.iet");
}

TEST_F(SystemIniTest, AShiftJisFileIsScannedAsShiftJis) {
    // A Shift_JIS file keeps the default charset name and leaves g_charset at 0.
    LoadFixture("shift_jis");
    EXPECT_EQ(Store().GetString("ini.ScreenSaverTitle"), "\xEA\xA3");  // 凜
    EXPECT_EQ(Store().GetInt("ini.Width"), 1024) << "the line after the title is its own";
    EXPECT_EQ(Store().GetString("ini.Charset"), "SHIFT_JIS");
    EXPECT_EQ(g_charset, 0);
}

TEST_F(SystemIniTest, AUtf8FileWithAByteOrderMarkAndCrLf) {
    // The byte order mark and the CRLF line ends must not reach any key or value.
    LoadFixture("utf8");
    EXPECT_EQ(Store().GetString("ini.ScreenSaverTitle"), "スクリーンセーバー");
    EXPECT_EQ(Store().GetInt("ini.Height"), 720);
    EXPECT_EQ(Store().GetString("ini.Charset"), "UTF-8");
    // CHARSET=UTF-8 in the file switches g_charset to 2.
    EXPECT_EQ(g_charset, 2);
}

TEST_F(SystemIniTest, AFileCutInsideACharacterKeepsWhatCameBefore) {
    // The file ends partway through a multibyte character, but settings before the cut, such as
    // width 640, still load.
    LoadFixture("malformed/truncated_lead");
    EXPECT_EQ(Store().GetInt("ini.Width"), 640);
    EXPECT_EQ(g_charset, 0);
}

}  // namespace
}  // namespace velmora
