#include "script/compute.h"

#include <gtest/gtest.h>

#include "resources/globals.h"
#include "resources/string_helpers.h"
#include "script/compute_expression.h"
#include "script/velmora_variables.h"

namespace velmora {
namespace {

// A store set up as the engine sets it up: the single quote opens text.
class Expression : public testing::Test {
protected:
    Expression() {
        m_store.AddQuoteChar('\'');
        m_store.SetInt("x", 5);
        m_store.SetInt("n", 2);
        m_store.SetString("s", "abc");
        m_store.SetString("t5", "5");
        m_store.SetInt("item3", 42);
        m_store.SetInt("big", INT32_MAX);
        m_store.SetInt("min", INT32_MIN);
    }

    struct Case {
        const char* expression;
        const char* result;
    };
    void ExpectAll(std::initializer_list<Case> cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.expression);
            EXPECT_EQ(m_store.Evaluate(c.expression), c.result);
        }
    }

    CVelmoraVariables m_store;
};

TEST_F(Expression, ArithmeticAndPrecedence) {
    ExpectAll({
        {"2+3*4", "14"}, {"10-2-3", "5"}, {"7%3", "1"}, {"-7/2", "-3"}, {"-7%2", "-1"}, {"7%-2", "1"},
        {"100/10/5", "2"}, {"2*3+4*5", "26"}, {"(2+3)*4", "20"}, {"2*(3+4)", "14"}, {"((1))", "1"},
        {"1+2<4", "1"}, {"1<2==1", "1"}, {"2>1&&0||1", "1"}, {"0||1&&0", "0"}, {"1 || 0 && 0", "1"},
        {"3<3", "0"}, {"3<=3", "1"}, {"3>3", "0"}, {"3>=3", "1"}, {"-1<0", "1"}, {"2!=3", "1"},
        {"1&&2", "1"}, {"0&&1", "0"}, {"0||0", "0"}, {"5==5", "1"}, {"5!=5", "0"},
        {" \t\r\n 1 +\n2 ", "3"}, {"x*n", "10"}, {"x - n", "3"},
    });
}

TEST_F(Expression, SignsBeforeNumbers) {
    ExpectAll({
        {"3*-2", "-6"}, {"5 - -3", "8"}, {"5+-3", "2"}, {"-5", "-5"}, {"+5", "5"}, {"2*+3", "6"},
        {"- 5", "-5"}, {"1<-1", "0"}, {"--5", ""}, {"*5", ""}, {"3*/2", ""}, {"1 2", ""},
        // a sign is not an operator of its own: before a name or a bracket it leaves no value
        {"-x", ""}, {"-(1)", ""}, {"+x", ""}, {"-x+1", ""}, {"1+-x", ""},
    });
}

TEST_F(Expression, NumberLiterals) {
    ExpectAll({
        {"0x10+1", "17"}, {"0XfF", "255"}, {"0x", "0"}, {"007", "7"}, {"2147483647", "2147483647"},
        // literals clamp to the signed range, and the sign comes after
        {"2147483648", "2147483647"}, {"-2147483648", "-2147483647"}, {"0xFFFFFFFF", "2147483647"},
        {"99999999999999999999", "2147483647"}, {"1.5", ""}, {"12abc", ""}, {"00x5", ""},
    });
}

TEST_F(Expression, TextAndNumberConversions) {
    ExpectAll({
        {"'5'+'5'", "10"}, {"'a'+1", "a1"}, {"1+'a'", "1a"}, {"'abc'=='abc'", "1"}, {"'abc'!='abd'", "1"},
        {"x=='5'", "1"}, {"'05'==5", "0"}, {"'05'-5", "0"}, {"'0x10'+1", "17"}, {"'-'+1", "1"},
        {"s+x", "abc5"}, {"s*2", "0"}, {"'12abc'-2", "10"}, {"t5==5", "1"}, {"t5+1", "6"},
        {"'a b'", "a b"}, {"'it\\'s'", "it's"}, {"'\\\\'", "\\"}, {"''", ""}, {"''+''", ""},
        {"'x'+'y'=='xy'", "1"}, {"'4'*'3'", "12"}, {"\"q\"", "0"},  // the double quote is a name byte
    });
}

TEST_F(Expression, Names) {
    ExpectAll({
        {"x", "5"}, {"s", "abc"}, {"item(n+1)", "42"}, {"item(n+1)+1", "43"}, {"item( n + 1 )", "42"},
        {"(x)", "5"}, {"x)+1", "5"}, {"1)+2", "1"}, {"(1+2", "3"}, {"(x", "5"},
        {"x 1", ""}, {"x'a'", ""}, {"x(1", "0"},
    });
    // an unknown name reads as 0 and now exists
    EXPECT_EQ(m_store.Evaluate("y+1"), "1");
    ASSERT_NE(m_store.Find("y"), nullptr);
    EXPECT_EQ(m_store.Find("y")->GetString(), "0");
    // a lone "=" is part of a name
    EXPECT_EQ(m_store.Evaluate("a=b"), "0");
    EXPECT_NE(m_store.Find("a=b"), nullptr);
    EXPECT_EQ(m_store.Find("a"), nullptr);
    EXPECT_EQ(m_store.Evaluate("a+=1"), "0");
    EXPECT_NE(m_store.Find("a+=1"), nullptr);
    // evaluation never changes a variable
    EXPECT_EQ(m_store.Evaluate("x+1"), "6");
    EXPECT_EQ(m_store.GetInt("x"), 5);
}

TEST_F(Expression, Failures) {
    ExpectAll({
        {"", ""}, {"   ", ""}, {"()", ""}, {"1+", ""}, {"+", ""}, {"1 + * 2", ""}, {"(1)(2)", ""},
        {"(1) 2", ""}, {"x (1)", ""}, {"1/0", ""}, {"1%0", ""}, {"x/(n-2)", ""}, {"'a' 'b'", ""},
        {"1 'a'", ""}, {"1 == ", ""}, {"(1/0)+1", ""}, {"1 = 1", ""}, {"1 ! 1", ""}, {"1 & 1", ""},
    });
    // variables named by a failed expression stay
    EXPECT_EQ(m_store.Evaluate("(1/0)+z"), "");
    EXPECT_NE(m_store.Find("z"), nullptr);
}

TEST_F(Expression, UnterminatedTextIsDropped) {
    ExpectAll({{"'abc", ""}, {"1+'abc", ""}, {"1 'abc", "1"}, {"'a\\", ""}});
}

TEST_F(Expression, WrapsInsteadOfOverflowing) {
    ExpectAll({
        {"big+1", "-2147483648"}, {"min-1", "2147483647"}, {"big*2", "-2"}, {"min*-1", "-2147483648"},
        {"min/-1", "-2147483648"}, {"min%-1", "0"}, {"min/1", "-2147483648"}, {"min%3", "-2"},
        {"'4294967295'+0", "-1"},
    });
}

TEST_F(Expression, NestingIsBounded) {
    EXPECT_EQ(m_store.Evaluate(std::string(100, '(') + "7" + std::string(100, ')')), "7");
    EXPECT_EQ(m_store.Evaluate(std::string(100000, '(') + "7"), "");
    EXPECT_EQ(m_store.Evaluate("a" + std::string(100000, '(') + "7"), "");
}

TEST_F(Expression, QuoteCharactersAreASet) {
    EXPECT_EQ(m_store.Evaluate("\"q\"+1"), "1");  // a name, created as 0
    m_store.AddQuoteChar('"');
    EXPECT_EQ(m_store.Evaluate("\"q\"+1"), "q1");
    EXPECT_EQ(m_store.Evaluate("'q\"+1"), "q1");  // any quote closes
}

TEST_F(Expression, TemporariesAreDeletedAfterEachEvaluation) {
    struct Probe : CVelmoraVariables {
        size_t Temporaries() const { return m_temporaries.size(); }
    } probe;
    EXPECT_EQ(probe.Evaluate("1+2*3"), "7");
    EXPECT_EQ(probe.Temporaries(), 0u);
}

TEST(ReadOperator, RecognisesOneAndTwoByteOperators) {
    const struct { const char* text; uint32_t op; } kCases[] = {
        {"*", kOpMultiply}, {"/", kOpDivide}, {"%", kOpRemainder}, {"+", kOpAdd}, {"-", kOpSubtract},
        {"<", kOpLess}, {">", kOpGreater}, {"<=", kOpLessEqual}, {">=", kOpGreaterEqual},
        {"==", kOpEqual}, {"!=", kOpNotEqual}, {"&&", kOpAnd}, {"||", kOpOr}, {"<>", kOpLess},
        {"=", 0}, {"!", 0}, {"&", 0}, {"|", 0}, {"+=", 0}, {"-&", 0}, {"*|", 0}, {"a", 0}, {"", 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadOperator(c.text), c.op);
    }
}

// Trail bytes of multibyte characters are never syntax.
TEST(ExpressionCharsets, MultibyteCharactersAreSteppedWhole) {
    const int32_t saved = g_charset;
    g_charset = kCharsetShiftJis;
    CVelmoraVariables store;
    g_charset = saved;
    store.AddQuoteChar('\'');
    store.SetInt("\x81\x7C", 3);  // the character's trail byte is '|'
    EXPECT_EQ(store.Evaluate("\x81\x7C||0"), "1");
    EXPECT_EQ(store.Evaluate("\x81\x7C\x81\x7C+1"), "1");
    // a text literal whose character has the trail byte 0x5C (backslash) keeps it
    EXPECT_EQ(store.Evaluate("'\x83\x5C'"), "\x83\x5C");
    // a lead byte before the closing quote, which cannot be its trail byte, is a character of its own
    EXPECT_EQ(store.Evaluate("'\x83'"), "\x83");
}

}  // namespace
}  // namespace velmora
