/*
 * Checks CVariant as an integer or a text: a new value is integer zero, text reads as an unsigned
 * 32-bit number stored in an int32_t, integers read as decimal text, and IsNumber and EqualsInt
 * accept only text that is wholly a number.
 */
#include "script/variant.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(CVariant, NewValueIsTheIntegerZero) {
    CVariant v;
    EXPECT_FALSE(v.IsString());
    EXPECT_EQ(v.GetInt(), 0);
    EXPECT_EQ(v.GetString(), "0");
}

TEST(CVariant, TextReadsAsUnsigned32BitNumber) {
    // "4294967296" saturates at 0xFFFFFFFF, which is -1; "2147483648" becomes INT32_MIN;
    // "-4294967295" negates to 1; "-0x10" reads only its "0".
    const struct { const char* text; int32_t value; } kCases[] = {
        {"0x1F", 31}, {"0X1f", 31}, {"-5", -5}, {"4294967295", -1}, {"4294967296", -1},
        {"2147483648", INT32_MIN}, {"12abc", 12}, {"abc", 0}, {"", 0}, {"  42", 42}, {"+8", 8},
        {"0xFFFFFFFF", -1}, {"0x", 0}, {"0xg", 0}, {"-0x10", 0}, {"1.5", 1}, {"-4294967295", 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        CVariant v;
        v.SetString(c.text);
        EXPECT_EQ(v.GetInt(), c.value);
        EXPECT_TRUE(v.IsString());
        EXPECT_EQ(v.GetString(), c.text);  // the text form stays as it was set
    }
}

TEST(CVariant, IntegerReadsAsDecimalText) {
    CVariant v;
    v.SetInt(7);
    EXPECT_EQ(v.GetString(), "7");
    v.SetInt(INT32_MIN);
    EXPECT_EQ(v.GetString(), "-2147483648");
    v.SetString("8");  // the conversion made before must not survive a new value
    EXPECT_EQ(v.GetInt(), 8);
    v.SetInt(9);
    EXPECT_EQ(v.GetString(), "9");
}

TEST(CVariant, IsNumber) {
    // A lone "-" or "0x" counts as a number, but blanks, a "+" sign or a sign before "0x" do not.
    const struct { const char* text; bool number; } kCases[] = {
        {"-12", true}, {"0xff", true}, {"0XFF", true}, {"-", true}, {"0x", true}, {"007", true},
        {"", false}, {" 1", false}, {"1 ", false}, {"+1", false}, {"1.5", false}, {"--1", false},
        {"0xg", false}, {"-0x1", false}, {"12abc", false}, {"x", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        CVariant v;
        v.SetString(c.text);
        EXPECT_EQ(v.IsNumber(), c.number);
    }
    CVariant v;
    v.SetInt(-3);
    EXPECT_TRUE(v.IsNumber());
}

TEST(CVariant, EqualsIntNeedsANumber) {
    CVariant v;
    v.SetString("5");
    EXPECT_TRUE(v.EqualsInt(5));
    v.SetString("5x");  // reads as 5, but is no number
    EXPECT_FALSE(v.EqualsInt(5));
    v.SetString("");
    EXPECT_FALSE(v.EqualsInt(0));
    v.SetInt(0);
    EXPECT_TRUE(v.EqualsInt(0));
}

}  // namespace
}  // namespace velmora
