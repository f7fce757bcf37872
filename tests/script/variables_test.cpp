/*
 * Checks the variable table: reading an absent name gives 0 or an empty text and adds no entry,
 * setting a name again reuses its stored value, and erasing removes the name itself or, when no
 * such name exists, only its "name." members.
 */
#include "script/variables.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(CVariables, AbsentNamesReadAsDefaultsAndAreNotCreated) {
    CVariables table;
    EXPECT_EQ(table.Find("x"), nullptr);
    EXPECT_EQ(table.GetInt("x"), 0);
    EXPECT_EQ(table.GetString("x"), "");
    EXPECT_TRUE(table.GetTable().empty());
}

TEST(CVariables, SetCreatesAndOverwrites) {
    CVariables table;
    table.SetInt("a", 1);
    CVariant* a = table.Find("a");
    ASSERT_NE(a, nullptr);
    table.SetString("a", "0x10");
    // The overwrite keeps the same CVariant in place, so a pointer from Find stays valid, and
    // "0x10" then reads as 16.
    EXPECT_EQ(table.Find("a"), a);
    EXPECT_EQ(table.GetInt("a"), 16);
    EXPECT_EQ(table.GetString("a"), "0x10");
}

TEST(CVariables, EraseByNameOrByMembers) {
    CVariables table;
    for (const char* name : {"arr.0", "arr.size", "arr2", "arrx.1", "b", "b.1"}) table.SetInt(name, 1);
    table.Erase("arr");  // no variable "arr": its members go
    EXPECT_EQ(table.Find("arr.0"), nullptr);
    EXPECT_EQ(table.Find("arr.size"), nullptr);
    EXPECT_NE(table.Find("arr2"), nullptr);
    EXPECT_NE(table.Find("arrx.1"), nullptr);
    table.Erase("b");  // an existing name erases only itself
    EXPECT_EQ(table.Find("b"), nullptr);
    EXPECT_NE(table.Find("b.1"), nullptr);
    // An empty name empties the whole table, plain names and members alike.
    table.Erase("");
    EXPECT_TRUE(table.GetTable().empty());
}

}  // namespace
}  // namespace velmora
