/*
 * Tests Base64 encoding and decoding, SHA-1 and HMAC-SHA1 against fixed expected values and
 * against the coreutils base64 and openssl commands. RunShell runs those commands and collects
 * their output. Hex and Base64OfHex turn digests and hexadecimal text into the forms the functions
 * return, so results compare as plain strings.
 */
#include "resources/digest.h"

#include <cstdio>
#include <memory>

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace velmora {
namespace {

std::string Base64(const std::string& bytes) { return Base64Encode(bytes.data(), bytes.size()); }

std::string Hex(const Sha1Digest& digest) {
    std::string out;
    char pair[3];
    for (uint8_t b : digest) {
        std::snprintf(pair, sizeof pair, "%02x", b);
        out += pair;
    }
    return out;
}

// The Base64 text of hexadecimal digits' bytes.
std::string Base64OfHex(const std::string& hex) {
    std::string bytes;
    // Each two hex digits become one byte, so "7c" gives 0x7c.
    for (size_t i = 0; i < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return Base64(bytes);
}

// Output of a command run through the shell, without its last line end.
std::string RunShell(const std::string& command) {
    // With pclose as deleter, the pipe is closed on return; if popen fails, the loop below reads
    // nothing and the result is empty.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    char buffer[256];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe.get())) out += buffer;
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

TEST(Base64, PadsTheLastGroup) {
    const struct { std::string bytes; const char* text; } kCases[] = {
        {"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {"foobar", "Zm9vYmFy"},
        {std::string("\0\xFF\xFE", 3), "AP/+"}, {"\xFB\xEF", "++8="},
    };
    for (const auto& c : kCases) {
        // "a" is 0x61, bits 011000|01: 24 gives 'Y', and the last two bits padded to 010000 give
        // 'Q', then two '=' fill the group; "\xFB\xEF" reaches '+' (62) and "\0\xFF\xFE" reaches
        // '/'.
        EXPECT_EQ(Base64(c.bytes), c.text) << c.text;
        std::string decoded;
        // Base64Decode returns false on success, so each text must decode back to its exact bytes.
        EXPECT_FALSE(Base64Decode(c.text, decoded)) << c.text;
        EXPECT_EQ(decoded, c.bytes) << c.text;
    }
}

TEST(Base64, DecodesWithoutPaddingAndRefusesWhatIsNoBase64) {
    std::string bytes;
    EXPECT_FALSE(Base64Decode("YQ", bytes));
    EXPECT_EQ(bytes, "a");
    // The output is replaced, not appended to: after "a", this decode leaves "ab".
    EXPECT_FALSE(Base64Decode("YWI", bytes));
    EXPECT_EQ(bytes, "ab");
    // Each is refused: a lone trailing character holds too few bits for a byte, there is padding
    // beyond a group or inside one, or a character lies outside the alphabet.
    for (const char* text : {"Y", "YQ===", "Y=Q=", "YW I", "YW-j", "Zm9vY"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(Base64Decode(text, bytes));
    }
}

TEST(Base64, AgreesWithCoreutils) {
    std::string bytes;
    for (int i = 0; i < 300; ++i) bytes += static_cast<char>(i * 37 + 11);
    const TempFolder folder;
    const std::string path = folder.Write("input", bytes);
    for (size_t length : {0u, 1u, 2u, 3u, 58u, 299u, 300u}) {
        SCOPED_TRACE(length);
        // -w 0 stops base64 from wrapping, so its output is one line like Base64Encode's.
        const std::string expected = RunShell("head -c " + std::to_string(length) + " " + path + " | base64 -w 0");
        EXPECT_EQ(Base64Encode(bytes.data(), length), expected);
    }
}

TEST(Sha1, KnownDigests) {
    EXPECT_EQ(Hex(Sha1("", 0)), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(Hex(Sha1("abc", 3)), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

// RFC 2202's test cases: the digest takes a key of any length; its Base64
// form, as scripts ask for it, refuses the 4-byte "Jefe" of case 2.
TEST(HmacSha1, Rfc2202Vectors) {
    const struct { std::string key; std::string message; const char* mac; } kCases[] = {
        {std::string(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
        {"Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {std::string(20, '\xaa'), std::string(50, '\xdd'), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
        {"\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19",
         std::string(50, '\xcd'), "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
        {std::string(20, '\x0c'), "Test With Truncation", "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
         "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.mac);
        EXPECT_EQ(Hex(HmacSha1Digest(c.key, c.message.data(), c.message.size())), c.mac);
        CHmacSha1 pieces(c.key);  // the same bytes in two pieces, as a file written piece by piece
        const size_t half = c.message.size() / 2;
        pieces.Add(c.message.data(), half);
        pieces.Add(c.message.data() + half, c.message.size() - half);
        EXPECT_EQ(Hex(pieces.Finish()), c.mac);
        // Only the Base64 form refuses short keys, and of these cases only "Jefe" is under 20
        // bytes.
        EXPECT_EQ(HmacSha1(c.key, c.message), c.key.size() < 20 ? "" : Base64OfHex(c.mac));
    }
}

TEST(HmacSha1, KeysShorterThanTheDigestAreRefused) {
    EXPECT_EQ(HmacSha1("Jefe", "what do ya want for nothing?"), "");
    EXPECT_EQ(HmacSha1(std::string(19, 'k'), "m"), "");
    // A 20-byte digest takes 6 full groups plus one group for its last 2 bytes with one '=', so 7
    // groups of 4 make 28 characters.
    EXPECT_EQ(HmacSha1(std::string(20, 'k'), "m").size(), 28u);
    EXPECT_EQ(HmacSha1(std::string(64, 'k'), "").size(), 28u);
}

TEST(HmacSha1, KeyLongerThanABlockIsHashedFirst) {
    const std::string key(100, 'K');
    // 100 bytes exceed the 64-byte SHA-1 block, so the key is replaced by its 20-byte digest,
    // which is also long enough for the Base64 form.
    const Sha1Digest hashed = Sha1(key.data(), key.size());
    EXPECT_EQ(HmacSha1(key, "message"), HmacSha1(std::string(hashed.begin(), hashed.end()), "message"));
}

TEST(HmacSha1, AgreesWithOpenssl) {
    const struct { const char* key; const char* message; } kCases[] = {
        {"0123456789abcdefghij", "GET&http%3A%2F%2Fexample.invalid%2F&a%3D1"},
        {"a key of exactly sixty-four bytes for one full SHA-1 block......", ""},
        {"a key of sixty-five bytes, one more than a SHA-1 block holds.....", "x"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.key);
        // printf '%s' keeps a line end out of the message; -r prints the hex digest first, and cut
        // keeps only that field.
        const std::string hex = RunShell(std::string("printf '%s' '") + c.message + "' | openssl dgst -sha1 -hmac '" +
                                    c.key + "' -r | cut -d' ' -f1");
        // 40 hex digits are the 20 bytes of a SHA-1 digest; any other length means the command
        // gave no digest.
        ASSERT_EQ(hex.size(), 40u);
        EXPECT_EQ(HmacSha1(c.key, c.message), Base64OfHex(hex));
    }
}

}  // namespace
}  // namespace velmora
