/*
 * Tests the variable store. Lookups read the innermost local scope before the store's own table,
 * while writes always go to the table. Setting a value whose text equals the current one keeps its
 * type. The global-changed flag is raised only by writes that change or create "g." names. Erasing
 * everything and clearing temporaries keep names by prefix. FormatFileTime expands date tokens,
 * and FormatFileDate writes a formatted file time found under the save folder.
 */
#include "script/velmora_variables.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "resources/dynamic_variables.h"
#include "resources/file.h"
#include "resources/string_helpers.h"
#include "temp_folder.h"

namespace velmora {
namespace {

TEST(CVelmoraVariables, LocalScopeIsReadFirstButNeverWritten) {
    CVelmoraVariables store;
    store.SetInt("a", 2);
    store.PushLocalScope();
    store.GetLocalScope()->SetInt("a", 1);
    EXPECT_EQ(store.GetInt("a"), 1);
    store.SetInt("a", 3);  // writes the own table
    EXPECT_EQ(store.GetInt("a"), 1);
    // The table holds the integer 3, which reads back as the text "3".
    EXPECT_EQ(store.GetTable().at("a").GetString(), "3");
    store.PopLocalScope();
    EXPECT_EQ(store.GetInt("a"), 3);
    EXPECT_EQ(store.GetLocalScope(), nullptr);
    store.PopLocalScope();  // nothing to pop: harmless
}

TEST(CVelmoraVariables, OnlyTheInnermostScopeIsSearched) {
    CVelmoraVariables store;
    store.SetInt("b", 9);
    store.PushLocalScope();
    store.GetLocalScope()->SetInt("a", 1);
    store.PushLocalScope();  // a callee does not see its caller's locals
    // A name found in neither the innermost scope nor the table gives null from Find and "" from
    // GetString.
    EXPECT_EQ(store.Find("a"), nullptr);
    EXPECT_EQ(store.GetString("a"), "");
    EXPECT_EQ(store.GetInt("b"), 9);  // but sees the table
    EXPECT_EQ(store.GetLocalScopeCount(), 2u);
    store.PopLocalScope();
    EXPECT_EQ(store.GetInt("a"), 1);
}

TEST(CVelmoraVariables, ExpressionsReadLocalScopes) {
    CVelmoraVariables store;
    store.AddQuoteChar('\'');
    store.SetInt("a", 2);
    store.PushLocalScope();
    store.GetLocalScope()->SetString("a", "10");
    // Worked case: the scope's text "10" hides the table's 2, so "a*2" gives "20".
    EXPECT_EQ(store.Evaluate("a*2"), "20");
    EXPECT_EQ(store.Evaluate("fresh"), "0");  // created in the table, not the scope
    EXPECT_EQ(store.GetLocalScope()->Find("fresh"), nullptr);
    EXPECT_NE(store.GetTable().find("fresh"), store.GetTable().end());
}

TEST(CVelmoraVariables, SettingTheSameValueChangesNothing) {
    CVelmoraVariables store;
    store.SetString("v", "5");
    store.SetInt("v", 5);  // the text "5" equals 5: it stays text
    EXPECT_TRUE(store.Find("v")->IsString());
    // 6 differs from the text "5", so the value is replaced and becomes an integer.
    store.SetInt("v", 6);
    EXPECT_FALSE(store.Find("v")->IsString());
    store.SetInt("w", 7);
    store.SetString("w", "7");  // equal text forms: it stays an integer
    EXPECT_FALSE(store.Find("w")->IsString());
}

TEST(CVelmoraVariables, GlobalChangedFlag) {
    CVelmoraVariables store;
    store.SetInt("x", 1);
    store.SetString("s.x", "a");
    EXPECT_FALSE(store.IsGlobalChanged());
    // Only a "g." name raises the flag; "x" and "s.x" above did not.
    store.SetInt("g.x", 1);
    EXPECT_TRUE(store.IsGlobalChanged());
    store.ClearGlobalChanged();
    store.SetInt("g.x", 1);  // the value it already has
    // Neither write changes anything, because "1" and 1 are equal in text form.
    store.SetString("g.x", "1");
    EXPECT_FALSE(store.IsGlobalChanged());
    store.SetString("g.x", "2");
    EXPECT_TRUE(store.IsGlobalChanged());
    store.ClearGlobalChanged();
    store.Erase("g.x");  // erasing never sets it
    EXPECT_FALSE(store.IsGlobalChanged());
    store.AddQuoteChar('\'');
    store.Evaluate("g.new+1");  // creation by an expression does
    EXPECT_TRUE(store.IsGlobalChanged());
}

TEST(CVelmoraVariables, EraseAndClearTemporariesKeepByPrefix) {
    // "G.x", "s" and "g" show that the kept prefixes are case-sensitive and need the dot.
    const char* kNames[] = {"s.bgmvol", "g.x", "t.x", "x", "G.x", "s", "g"};
    const struct { bool clearTemporaries; const char* kept; } kCases[] = {
        {false, "s.bgmvol"},      // Erase("")
        {true, "s.bgmvol g.x"},   // ClearTemporaries()
    };
    // Erase("") keeps only "s." names; ClearTemporaries keeps "s." and "g." names; neither touches
    // the local scope.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.kept);
        CVelmoraVariables store;
        for (const char* name : kNames) store.SetInt(name, 1);
        store.PushLocalScope();
        store.GetLocalScope()->SetInt("local", 1);
        if (c.clearTemporaries)
            store.ClearTemporaries();
        else
            store.Erase("");
        std::string kept;
        for (const char* name : kNames)
            if (store.GetTable().count(name)) kept += (kept.empty() ? "" : " ") + std::string(name);
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(store.GetInt("local"), 1);  // only the own table
    }
}

TEST(CVelmoraVariables, EraseByNameRemovesArrayMembers) {
    CVelmoraVariables store;
    store.SetInt("arr.0", 1);
    store.SetInt("arr.size", 1);
    store.SetInt("s.arr.0", 1);
    // Worked case: "arr.0" and "arr.size" are removed, while "s.arr.0" does not match "arr" and is
    // left, so one entry remains.
    store.Erase("arr");
    EXPECT_EQ(store.GetTable().size(), 1u);
}

TEST(FormatFileTime, TokensAndTheirShortForms) {
    std::tm time{};
    time.tm_year = 2024 - 1900;
    time.tm_mon = 2;  // March
    time.tm_mday = 2;
    time.tm_hour = 9;
    time.tm_min = 5;
    time.tm_sec = 3;
    // The empty format gives the same text as the full "yyyy/MM/dd hh:mm:ss" pattern, and tokens
    // match inside words, as "date" shows.
    const struct { const char* format; const char* text; } kCases[] = {
        {"yy-M-d h:m:s", "24-3-2 9:5:3"}, {"", "2024/03/02 09:05:03"}, {"yyyy/MM/dd hh:mm:ss", "2024/03/02 09:05:03"},
        {"yyyyyy", "2024yy"}, {"M/MM", "M/03"}, {"date: d", "2ate: 2"}, {"plain", "plain"},
        {"\x83\x6D m", "\x83\x6D 5"},  // a trail byte 'm' is no token
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(FormatFileTime(c.format, time, kCharsetShiftJis), c.text);
    }
    time.tm_year = 2007 - 1900;
    // A two-digit year keeps its leading zero: 2007 gives "07".
    EXPECT_EQ(FormatFileTime("yy", time, kCharsetShiftJis), "07");
}

// Names are resolved against the save folder without changing the working folder.
TEST(CVelmoraVariables, FormatFileDateReadsTheSaveFolder) {
    TempFolder save;
    const std::string file = save.Write("sub/slot.dat", "x");
    CDynamicVariables* settings = CDynamicVariables::GetInstance();
    const std::string savedSetting = settings->GetString("SaveDataPath");
    // The save folder is pointed at the temporary folder for this test and restored at the end.
    settings->SetString("SaveDataPath", save.Path());
    const auto workingFolder = std::filesystem::current_path();
    std::tm time{};
    // The expected text is built from the file's own local time, so the check does not depend on
    // when the file was written.
    ASSERT_NE(GetFileLocalTime(file, &time, kCharsetUtf8), 0);

    CVelmoraVariables store;
    store.SetString("d", "old");
    // For a missing file the call returns true and leaves the variable as it was; a found file
    // returns false.
    EXPECT_TRUE(store.FormatFileDate("d", "missing.dat", ""));
    EXPECT_EQ(store.GetString("d"), "old");
    // A backslash in the name is accepted as a folder separator.
    EXPECT_FALSE(store.FormatFileDate("d", "sub\\slot.dat", ""));
    EXPECT_EQ(store.GetString("d"), FormatFileTime("", time, kCharsetUtf8));
    EXPECT_FALSE(store.FormatFileDate("g.d", "sub/slot.dat", "yyyy"));
    EXPECT_EQ(store.GetString("g.d"), std::to_string(time.tm_year + 1900));
    // Writing "g.d" through FormatFileDate leaves the global-changed flag unset.
    EXPECT_FALSE(store.IsGlobalChanged());
    EXPECT_EQ(std::filesystem::current_path(), workingFolder);
    settings->SetString("SaveDataPath", savedSetting);
}

}  // namespace
}  // namespace velmora
