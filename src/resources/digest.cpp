// Digests over Boost's SHA-1.
#include "resources/digest.h"

#include <boost/uuid/detail/sha1.hpp>

namespace velmora {
namespace {

constexpr size_t kSha1BlockSize = 64;
constexpr size_t kShortestKey = 20;

// get_digest gives five 32-bit words; byte i is taken from word i/4, most significant byte first,
// so byte 5 is bits 16 to 23 of word 1.
Sha1Digest DigestOf(boost::uuids::detail::sha1& sha) {
    boost::uuids::detail::sha1::digest_type words;
    sha.get_digest(words);
    Sha1Digest digest;
    for (size_t i = 0; i < digest.size(); ++i)  // the words are big-endian
        digest[i] = static_cast<uint8_t>(words[i / 4] >> (24 - 8 * (i % 4)));
    return digest;
}

}  // namespace

struct CSha1::SState {
    boost::uuids::detail::sha1 sha;
};

CSha1::CSha1() : m_state(std::make_unique<SState>()) {}

CSha1::~CSha1() = default;

void CSha1::Add(const void* bytes, uint64_t length) { m_state->sha.process_bytes(bytes, static_cast<size_t>(length)); }

Sha1Digest CSha1::Finish() { return DigestOf(m_state->sha); }

Sha1Digest Sha1(const void* bytes, uint64_t length) {
    CSha1 sha;
    sha.Add(bytes, length);
    return sha.Finish();
}

std::string Base64Encode(const void* bytes, uint64_t length) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto* in = static_cast<const uint8_t*>(bytes);
    std::string out;
    out.reserve((length + 2) / 3 * 4);
    // Each group of three bytes makes 24 bits, split into four 6-bit letters; a last group of one
    // byte writes two letters and "==", a group of two writes three letters and "=", so 4 bytes
    // give 8 characters.
    for (uint64_t i = 0; i < length; i += 3) {
        const uint64_t left = length - i;
        const uint32_t group = in[i] << 16 | (left > 1 ? in[i + 1] << 8 : 0) | (left > 2 ? in[i + 2] : 0);
        out += kAlphabet[group >> 18 & 63];
        out += kAlphabet[group >> 12 & 63];
        out += left > 1 ? kAlphabet[group >> 6 & 63] : '=';
        out += left > 2 ? kAlphabet[group & 63] : '=';
    }
    return out;
}

bool Base64Decode(const std::string& text, std::string& bytes) {
    // find_last_not_of gives npos for an empty text or one of padding alone, and adding 1 wraps
    // that to 0.
    const size_t end = text.find_last_not_of('=') + 1;  // 0 for a text of padding alone
    // More than two padding characters, or a single letter left over (6 bits, not a whole byte),
    // makes the text invalid.
    if (text.size() - end > 2 || end % 4 == 1) return true;
    bytes.clear();
    uint32_t group = 0;
    for (size_t i = 0; i < end; ++i) {
        const char c = text[i];
        const int value = c >= 'A' && c <= 'Z'   ? c - 'A'
                          : c >= 'a' && c <= 'z' ? c - 'a' + 26
                          : c >= '0' && c <= '9' ? c - '0' + 52
                          : c == '+'             ? 62
                          : c == '/'             ? 63
                                                 : -1;
        // Any other character, including '=' before the last letter, rejects the text.
        if (value < 0) return true;
        group = group << 6 | static_cast<uint32_t>(value);
        // The low 24 bits of group hold the last four letters, and the char casts take only their
        // low byte each.
        if (i % 4 == 3) bytes += {static_cast<char>(group >> 16), static_cast<char>(group >> 8), static_cast<char>(group)};
    }
    // Two leftover letters carry 12 bits and yield one byte; three carry 18 bits and yield two,
    // with the lowest bits dropped.
    if (end % 4 == 2) bytes += static_cast<char>(group >> 4);
    if (end % 4 == 3) bytes += {static_cast<char>(group >> 10), static_cast<char>(group >> 2)};
    return false;
}

CHmacSha1::CHmacSha1(const std::string& key) {
    static_assert(sizeof m_block == kSha1BlockSize, "one SHA-1 block");
    // A key longer than one block is replaced by its 20-byte digest, which is then zero-padded
    // like a short key.
    if (key.size() > kSha1BlockSize) {
        const Sha1Digest hashed = Sha1(key.data(), key.size());
        std::copy(hashed.begin(), hashed.end(), m_block.begin());
    } else {
        std::copy(key.begin(), key.end(), m_block.begin());
    }
    std::array<uint8_t, kSha1BlockSize> pad{};
    for (size_t i = 0; i < kSha1BlockSize; ++i) pad[i] = m_block[i] ^ 0x36;
    // The inner pad is hashed first, so every later Add continues the inner hash over the message.
    m_inner.Add(pad.data(), pad.size());
}

Sha1Digest CHmacSha1::Finish() {
    // The outer hash covers the outer pad and then the inner digest; m_inner is finished here, so
    // each object gives one result.
    const Sha1Digest innerDigest = m_inner.Finish();
    std::array<uint8_t, kSha1BlockSize> pad{};
    for (size_t i = 0; i < kSha1BlockSize; ++i) pad[i] = m_block[i] ^ 0x5C;
    CSha1 outer;
    outer.Add(pad.data(), pad.size());
    outer.Add(innerDigest.data(), innerDigest.size());
    return outer.Finish();
}

Sha1Digest HmacSha1Digest(const std::string& key, const void* bytes, uint64_t length) {
    CHmacSha1 mac(key);  // over the bytes, with no copy of them
    mac.Add(bytes, length);
    return mac.Finish();
}

std::string HmacSha1(const std::string& key, const std::string& message) {
    // A key shorter than 20 bytes gives an empty string rather than a signature.
    if (key.size() < kShortestKey) return {};
    const Sha1Digest mac = HmacSha1Digest(key, message.data(), message.size());
    return Base64Encode(mac.data(), mac.size());
}

}  // namespace velmora
