/*
 * Checks the 32-bit number parsers. Strtol32 and Strtoul32 hold out-of-range values at the int32
 * and uint32 limits while still consuming every digit. Within range they match the host strtol,
 * end position included. Atoi32 saturates the same way, and AtofC matches atof.
 */
#include "resources/number_parsing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace velmora {
namespace {

TEST(Strtol32, SaturatesLikeA32BitLong) {
    // Saturating texts still report all of their digits as used. "0x" in base 16 uses only the
    // "0". Base 0 reads "09" as octal and stops before the 9. A base of 1 or 37, or text without
    // digits, gives 0 with nothing used.
    const struct { const char* text; int base; int32_t value; size_t used; } kCases[] = {
        {"123", 10, 123, 3}, {"  \t\n-45x", 10, -45, 7}, {"+7", 10, 7, 2},
        {"2147483647", 10, INT32_MAX, 10}, {"2147483648", 10, INT32_MAX, 10},
        {"-2147483648", 10, INT32_MIN, 11}, {"-2147483649", 10, INT32_MIN, 11},
        {"99999999999999999999999", 10, INT32_MAX, 23}, {"-99999999999999999999999", 10, INT32_MIN, 24},
        {"0x7fffffff", 16, INT32_MAX, 10}, {"0xFFFFFFFF", 16, INT32_MAX, 10}, {"-0x10", 16, -16, 5},
        {"ff", 16, 255, 2}, {"0x", 16, 0, 1}, {"0xg", 16, 0, 1}, {"0x1g", 0, 1, 3},
        {"010", 0, 8, 3}, {"09", 0, 0, 1}, {"10", 0, 10, 2}, {"z", 36, 35, 1}, {"12", 2, 1, 1},
        {"", 10, 0, 0}, {"abc", 10, 0, 0}, {"-", 10, 0, 0}, {" +", 10, 0, 0}, {"5", 1, 0, 0}, {"5", 37, 0, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" base " << c.base);
        const char* end = nullptr;
        EXPECT_EQ(Strtol32(c.text, &end, c.base), c.value);
        EXPECT_EQ(static_cast<size_t>(end - c.text), c.used);
    }
}

// "-5" negates to 2^32 - 5 = 4294967291. "-4294967296" has a magnitude past the limit, so it
// saturates to UINT32_MAX instead.
TEST(Strtoul32, NegatesInUnsignedArithmeticAndSaturatesTheMagnitude) {
    const struct { const char* text; int base; uint32_t value; } kCases[] = {
        {"4294967295", 10, UINT32_MAX}, {"4294967296", 10, UINT32_MAX}, {"-1", 10, UINT32_MAX},
        {"-5", 10, 4294967291u}, {"-4294967295", 10, 1}, {"-4294967296", 10, UINT32_MAX},
        {"0x1F", 16, 31}, {"0xFFFFFFFF", 16, UINT32_MAX}, {"0x100000000", 16, UINT32_MAX},
        {"12abc", 10, 12}, {"abc", 10, 0}, {"2147483648", 10, 0x80000000u},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        // A null end pointer is accepted.
        EXPECT_EQ(Strtoul32(c.text, nullptr, c.base), c.value);
    }
}

// Within the 32-bit range the helpers must agree with the host C library,
// end position included.
TEST(Strtol32, AgreesWithTheCLibraryInsideTheRange) {
    // Every text stays in the int32 range, so the host long is the reference. "1e5" stops at the
    // 'e', and "+-1" yields no digits.
    const char* kTexts[] = {"0", "-0", "  42 ", "0x1A", "0X1a", "0x", "077", "-077", "1e5", "\v\f\r 8", "+-1"};
    for (const char* text : kTexts) {
        for (int base : {0, 8, 10, 16}) {
            SCOPED_TRACE(testing::Message() << '"' << text << "\" base " << base);
            char* hostEnd = nullptr;
            const long host = std::strtol(text, &hostEnd, base);
            const char* end = nullptr;
            EXPECT_EQ(Strtol32(text, &end, base), host);
            // The end pointers are compared as well, not just the values.
            EXPECT_EQ(end, hostEnd);
        }
    }
}

TEST(Atoi32, SaturatesInsteadOfWrapping) {
    EXPECT_EQ(Atoi32("3000000000"), INT32_MAX);
    EXPECT_EQ(Atoi32("-3000000000"), INT32_MIN);
    EXPECT_EQ(Atoi32(" 12px"), 12);
    // Atoi32 reads base 10 only, so "0x10" stops at the 'x'.
    EXPECT_EQ(Atoi32("0x10"), 0);
    EXPECT_EQ(Atoi32(""), 0);
}

TEST(AtofC, AgreesWithTheCLibrary) {
    // The test process runs in the C locale, so std::atof is the reference.
    const char* const kCases[] = {
        "", "abc", "  1.5x", "-2.25", "+3", "--1", "+-1", ".5", "5.", "1e3", "1e-3", "-1E+2x", "0x1p4", "0x",
        "0x.8", "inf", "-Infinity", "nan", "1e999", "-1e999", "1e-999", "12ab", "\t\n7", "1,5",
    };
    for (const char* text : kCases) {
        SCOPED_TRACE(testing::Message() << '"' << text << '"');
        const double expected = std::atof(text);
        const double value = AtofC(text);
        // NaN never compares equal, so it is checked with isnan on both sides.
        if (std::isnan(expected)) {
            EXPECT_TRUE(std::isnan(value));
        } else {
            EXPECT_EQ(value, expected);
        }
    }
}

}  // namespace
}  // namespace velmora
