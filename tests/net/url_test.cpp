// URL splitting, path normalisation and multipart bodies.
#include "net/url.h"

#include <gtest/gtest.h>

#include "net/mime_multi_part.h"
#include "resources/globals.h"
#include "resources/string_helpers.h"

namespace velmora {
namespace {

// Each row gives a URL and the scheme, host, port and request target CUrl is expected to split it
// into. A missing scheme stays empty, and a missing or empty port reads as 0. A port is read as
// digits up to the first other byte, so "99x" gives 99.
TEST(UrlTest, SplitsIntoItsFields) {
    const struct {
        const char* url;
        const char* scheme;
        const char* host;
        int32_t port;
        const char* target;
    } kCases[] = {
        {"x://h:8080/a/b?q=1#top", "x://", "h", 8080, "/a/b?q=1#top"},
        {"x://[::1]:81/p", "x://", "::1", 81, "/p"},
        {"x://[::1]/p", "x://", "::1", 0, "/p"},
        {"x://[::1/p", "x://", "[::1", 0, "/p"},  // no closing bracket: no port either
        {"h/p", "", "h", 0, "/p"},
        {"x://h/a?b#c?d#e", "x://", "h", 0, "/a?b#c?d#e"},
        {"x://h/a#b#c", "x://", "h", 0, "/a#b#c"},
        {"x://h:/p", "x://", "h", 0, "/p"},
        {"x://h:99x/p", "x://", "h", 99, "/p"},  // digits up to the first other byte
        {"x://h/a/./b/../c?z", "x://", "h", 0, "/a/c?z"},
        // Without a path "/" is requested; a query or fragment still ends the host.
        {"x://h", "x://", "h", 0, "/"},
        {"x://h:81?q=1#f", "x://", "h", 81, "/?q=1#f"},
        {"x://h#f", "x://", "h", 0, "/#f"},
        {"", "", "", 0, "/"},
    };
    for (const auto& c : kCases) {
        // The loop shares one set of EXPECT lines, so the trace puts the URL under test into every
        // failure message.
        SCOPED_TRACE(c.url);
        const CUrl url(c.url);
        EXPECT_EQ(url.GetScheme(), c.scheme);
        EXPECT_EQ(url.GetHost(), c.host);
        EXPECT_EQ(url.GetPort(), c.port);
        EXPECT_EQ(url.GetRequestTarget(), c.target);
    }
}

TEST(UrlTest, QueryAndFragmentSplitAsWritten) {
    const CUrl withQuery("x://h/a?b#c?d#e");
    EXPECT_EQ(withQuery.ToString(), "/a");
    const CUrl withoutQuery("x://h/a#b#c");
    EXPECT_EQ(withoutQuery.ToString(), "/a");
    EXPECT_EQ(withoutQuery.GetRequestTarget(), "/a#b#c");
}

// Each row gives a path and the result NormalizePath must give. "." segments are dropped, and ".."
// removes the segment before it. "/a/.." leaves an empty string, not "/". A ".." at the root also
// drops the leading slash, so "/../a" gives "a". Doubled and trailing slashes are kept.
TEST(UrlTest, NormalisesPaths) {
    const struct {
        const char* path;
        const char* normal;
    } kCases[] = {
        {"/a/./b/../c", "/a/c"}, {"/a/b/", "/a/b/"}, {"/", "/"},   {"//x", "//x"},
        {"/a/..", ""},           {"/a/../", "/"},    {"/../a", "a"}, {"/a/.", "/a"},
    };
    const CUrl url("x://h/");
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(url.NormalizePath(c.path), c.normal);
    }
}

TEST(UrlTest, TrailBytesAreNeverSeparators) {
    // g_charset is a global that changes how the URL is split, so its old value is saved here and
    // put back at the end. EXPECT_EQ does not return early, so the restore runs even after a
    // failed check.
    const int32_t old = g_charset;
    // Whole characters are kept together in both charsets.
    g_charset = kCharsetUtf8;
    // Under UTF-8 the multibyte segment counts as one segment, so ".." removes all of it and only
    // "/b" is left.
    EXPECT_EQ(CUrl("x://h/\xE3\x81\x82/../b").ToString(), "/b");
    // A lead byte at the end keeps what there is of its character, and the
    // walk stops at the end of the text.
    EXPECT_EQ(CUrl("x://h/a/\xE3").ToString(), "/a/\xE3");
    // A lead byte followed by only some of its trail bytes is kept as it stands.
    EXPECT_EQ(CUrl("x://h/a/\xE3\x81").ToString(), "/a/\xE3\x81");
    // Under Shift_JIS the trail byte of a two-byte character stays with its lead byte, so "."
    // after it is still removed as a segment of its own.
    g_charset = kCharsetShiftJis;
    EXPECT_EQ(CUrl("x://h/\x83\x5C/./c").ToString(), "/\x83\x5C/c");
    EXPECT_EQ(CUrl("x://h/a/\x83").ToString(), "/a/\x83");
    g_charset = old;
}

// Flattens everything written into one block and copies its bytes, embedded NULs included, into a
// string. A null block gives an empty string.
std::string BodyOf(CBinaryStream& stream) {
    const auto block = stream.Flatten();
    return block ? std::string(reinterpret_cast<const char*>(block->GetData()), block->GetLength()) : std::string();
}

// Each part is written as "--" plus the boundary, CRLF, its header, a blank line, its body and
// CRLF. A closing "--boundary--" line ends the body. The boundary is the given number as decimal
// text, and WriteBody also returns it.
TEST(MimeMultiPartTest, WritesPartsBetweenBoundaries) {
    // The file holds a NUL byte, so the string is built with an explicit length of 4. The expected
    // body must carry that byte unchanged.
    const std::string file = std::string("P\0NG", 4);
    // The file bytes sit at offset 2 of a 6-byte buffer. The part gets a CMemory over offset 2 and
    // length 4, so the two leading bytes must not appear in the body.
    auto buffer = std::make_shared<CMemory>(static_cast<uint32_t>(file.size() + 2));
    std::copy(file.begin(), file.end(), buffer->GetData() + 2);
    const CMimeMultiPart::Parts parts = {
        std::make_shared<CMimeMultiPart>("Content-Disposition: form-data; name=\"a\"", "1"),
        CMimeMultiPart::Create("Content-Disposition: form-data; name=\"f\"; filename=\"x.png\"",
                               std::make_shared<CMemory>(buffer->GetBuffer(), 2, 4)),
    };
    CBinaryStream stream;
    EXPECT_EQ(CMimeMultiPart::WriteBody(stream, parts, 1700000000), "1700000000");
    EXPECT_EQ(BodyOf(stream), "--1700000000\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n"
                              "--1700000000\r\nContent-Disposition: form-data; name=\"f\"; filename=\"x.png\"\r\n\r\n" +
                                  file + "\r\n--1700000000--\r\n");
}

// The boundary is the low 32 bits of the time value, printed as a signed number: 0x80000000
// becomes -2147483648, and 0x100000005 becomes 5.
TEST(MimeMultiPartTest, TheBoundaryIsTheSecondAsASigned32BitNumber) {
    CBinaryStream stream;
    EXPECT_EQ(CMimeMultiPart::WriteBody(stream, {}, 0x80000000LL), "-2147483648");
    // With no parts the body is only the closing line, and the "--" before a negative boundary
    // gives three dashes in a row.
    EXPECT_EQ(BodyOf(stream), "---2147483648--\r\n");
    CBinaryStream a;
    CBinaryStream b;
    EXPECT_EQ(CMimeMultiPart::WriteBody(a, {}, 0x100000005LL), "5");  // only the low 32 bits
    // Two bodies of the same second share their boundary: only digits, from the clock.
    const std::string first = CMimeMultiPart::WriteBody(a, {});
    const std::string second = CMimeMultiPart::WriteBody(b, {});
    EXPECT_TRUE(first == second || std::stoll(second) == std::stoll(first) + 1);
    // The boundary holds only digits and an optional minus sign.
    EXPECT_EQ(first.find_first_not_of("-0123456789"), std::string::npos);
}

}  // namespace
}  // namespace velmora
