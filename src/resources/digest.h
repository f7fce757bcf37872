// SHA-1, Base64 and HMAC-SHA1, with which scripts sign requests to web services.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace velmora {

using Sha1Digest = std::array<uint8_t, 20>;

Sha1Digest Sha1(const void* bytes, uint64_t length);
// Standard Base64 (RFC 4648, '+' and '/'), padded with '=', no line breaks.
std::string Base64Encode(const void* bytes, uint64_t length);
// The bytes of such a text (padding optional); true when it is no Base64.
[[nodiscard]] bool Base64Decode(const std::string& text, std::string& bytes);
// The HMAC-SHA1 (RFC 2104) of the bytes under key, a key of any length.
Sha1Digest HmacSha1Digest(const std::string& key, const void* bytes, uint64_t length);

// The same two digests over bytes that come in pieces (a file written piece
// by piece): Add each piece in order, then Finish once.
class CSha1 {
public:
    CSha1();
    ~CSha1();
    void Add(const void* bytes, uint64_t length);
    Sha1Digest Finish();

private:
    struct SState;
    std::unique_ptr<SState> m_state;
};

class CHmacSha1 {
public:
    explicit CHmacSha1(const std::string& key);  // a key of any length
    void Add(const void* bytes, uint64_t length) { m_inner.Add(bytes, length); }
    Sha1Digest Finish();

private:
    std::array<uint8_t, 64> m_block{};  // the key, zero-padded to one SHA-1 block
    CSha1 m_inner;                      // over the inner pad and the bytes
};
// Its Base64 text, as scripts ask for it. A key shorter than the 20-byte
// digest is refused: the result is then "".
std::string HmacSha1(const std::string& key, const std::string& message);

}  // namespace velmora
