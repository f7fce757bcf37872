/*
 * Tests the process-wide CDynamicVariables store: typed setters and getters by name, defaults for
 * missing or mistyped names, string maps handed out as copies, and a reset through DeleteInstance.
 */
#include "resources/dynamic_variables.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

class DynamicVariablesTest : public testing::Test {
protected:
    // Deleting the instance after each test makes the next GetInstance start empty, so tests share
    // no names.
    void TearDown() override { CDynamicVariables::DeleteInstance(); }
    CDynamicVariables& store = *CDynamicVariables::GetInstance();
};

TEST_F(DynamicVariablesTest, MissingNamesGiveDefaults) {
    EXPECT_EQ(store.GetString("never"), "");
    EXPECT_EQ(store.GetInt("never"), 0);
    EXPECT_FALSE(store.GetBool("never"));
    std::string out = "unchanged";
    // Get and GetStringMap return true when nothing is found, and they leave the output as it was.
    EXPECT_TRUE(store.Get("never", out));
    EXPECT_EQ(out, "unchanged");
    CDynamicVariables::StringMap map{{"k", "v"}};
    EXPECT_TRUE(store.GetStringMap("never", map));
    EXPECT_EQ(map.size(), 1u);
}

TEST_F(DynamicVariablesTest, SettingAgainReplacesValueAndType) {
    store.SetInt("ini.Width", 800);
    store.SetInt("ini.Width", 1024);
    EXPECT_EQ(store.GetInt("ini.Width"), 1024);
    // A name holds one value of one type, and setting it with another type replaces both.
    store.SetString("ini.Width", "wide");
    EXPECT_EQ(store.GetString("ini.Width"), "wide");
    EXPECT_EQ(store.GetInt("ini.Width"), 0);  // wrong type reads as missing, never throws
    EXPECT_FALSE(store.GetBool("ini.Width"));
    CDynamicVariables::StringMap map;
    EXPECT_TRUE(store.GetStringMap("ini.Width", map));
    std::string text;
    store.SetBool("flag", true);
    // Get for a string finds a bool under this name, so it reports failure.
    EXPECT_TRUE(store.Get("flag", text));
    EXPECT_TRUE(store.GetBool("flag"));
}

TEST_F(DynamicVariablesTest, StringMapIsCopiedOut) {
    store.SetStringMap("ApplicationArguments", {{"fsr", ""}, {"0", "game"}});
    CDynamicVariables::StringMap copy;
    ASSERT_FALSE(store.GetStringMap("ApplicationArguments", copy));
    EXPECT_EQ(copy.at("0"), "game");
    copy["0"] = "changed";
    CDynamicVariables::StringMap again;
    ASSERT_FALSE(store.GetStringMap("ApplicationArguments", again));
    EXPECT_EQ(again.at("0"), "game");
}

TEST_F(DynamicVariablesTest, DeleteInstanceForgetsEverything) {
    store.SetString("GameDataPath", "/games/x/");
    CDynamicVariables::DeleteInstance();
    // store would still refer to the deleted instance, so the test asks GetInstance for the new,
    // empty one.
    EXPECT_EQ(CDynamicVariables::GetInstance()->GetString("GameDataPath"), "");
}

}  // namespace
}  // namespace velmora
