// Writing and reading the compressed save container.
#include "save/save_container.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "resources/replacing_file.h"

namespace velmora {
namespace {

constexpr size_t kHeaderSize = 12;         // "BOW", kind, int32 version, uint32 length
constexpr uint64_t kMaxInflateRatio = 1032;  // deflate never expands data further than this
constexpr uint64_t kRatioSlack = 64;         // the zlib header and trailer of a tiny stream
constexpr size_t kFirstInflateChunk = 65536;

void PutWord(uint8_t* out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetWord(const uint8_t* in) {
    return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 | static_cast<uint32_t>(in[2]) << 16 |
           static_cast<uint32_t>(in[3]) << 24;
}

// True on failure; out holds the whole zlib stream.
bool Deflate(const CMemory* body, std::vector<uint8_t>& out) {
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return true;
    const uint32_t length = body ? body->GetLength() : 0;
    out.resize(deflateBound(&stream, length));  // room for incompressible input
    stream.next_in = body ? body->GetData() : nullptr;
    stream.avail_in = length;
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const bool failed = deflate(&stream, Z_FINISH) != Z_STREAM_END;
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return failed;
}

// True unless the stream inflates, to its verified end, to exactly length
// bytes; rest is the count of bytes after its end.
bool Inflate(const uint8_t* in, size_t size, uint32_t length, std::shared_ptr<CMemory>& out, size_t& rest) {
    // a crafted length must not make us allocate gigabytes
    if (length > size * kMaxInflateRatio + kRatioSlack) return true;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return true;
    stream.next_in = const_cast<uint8_t*>(in);
    stream.avail_in = static_cast<uInt>(size);
    // The buffer grows with what really comes out, never straight to a length
    // that only the header claims, in steps no larger than the body. It is
    // not cleared: a body that inflates to its length has had every byte
    // written, and it becomes the body as it is, uncopied.
    size_t capacity = std::min<size_t>(length, size * 4 + kFirstInflateChunk);
    std::shared_ptr<uint8_t[]> body(new uint8_t[std::max<size_t>(capacity, 1)]);
    uint8_t spare = 0;  // once the body is full: catches a longer stream
    int result = Z_OK;
    while (result == Z_OK && stream.total_out <= length) {
        if (stream.total_out == capacity && capacity < length) {
            const size_t grown = std::min<size_t>(length, capacity * 2);
            std::shared_ptr<uint8_t[]> larger(new uint8_t[grown]);
            std::memcpy(larger.get(), body.get(), capacity);
            body = std::move(larger);
            capacity = grown;
        }
        const bool full = stream.total_out == length;
        stream.next_out = full ? &spare : body.get() + stream.total_out;
        stream.avail_out = full ? 1 : static_cast<uInt>(capacity - stream.total_out);
        result = inflate(&stream, Z_NO_FLUSH);
    }
    const bool failed = result != Z_STREAM_END || stream.total_out != length;
    rest = stream.avail_in;
    inflateEnd(&stream);
    if (failed) return true;
    out = std::make_shared<CMemory>(std::move(body), 0, length);
    return false;
}

// A tagged body ends with the offset of its index, which must lie inside it.
bool HasIndexOutside(const CMemory& body) {
    const uint32_t length = body.GetLength();
    return length < 4 || GetWord(body.GetData() + length - 4) > length - 4;
}

}  // namespace

uint64_t MaxSaveContainerSize() { return kHeaderSize + compressBound(kMaxSaveBodySize); }

bool WriteSaveContainer(const std::string& folder, const std::string& name, int32_t charset, CSerializer& body,
                        char kind, uint32_t& bufferHint, const std::string& signingKey, std::string* failure,
                        Sha1Digest* written) {
    std::string unused;
    std::string& why = failure != nullptr ? *failure : unused;
    body.Finish();
    const std::shared_ptr<CMemory> block = body.GetStream()->Flatten();
    const uint32_t length = block ? block->GetLength() : 0;
    if (length > kMaxSaveBodySize) {
        why = "its body is larger than any save";  // no load would take it back
        return true;
    }
    while (bufferHint != 0 && bufferHint < length) bufferHint *= 2;  // the next body fits one chunk
    std::vector<uint8_t> compressed;
    if (Deflate(block.get(), compressed)) {
        why = "its body could not be compressed";
        return true;
    }
    uint8_t header[kHeaderSize] = {'B', 'O', 'W', static_cast<uint8_t>(kind)};
    PutWord(header + 4, static_cast<uint32_t>(kSaveFileVersion));
    PutWord(header + 8, length);
    compressed.insert(compressed.begin(), header, header + kHeaderSize);
    if (!signingKey.empty()) {
        const Sha1Digest mac = HmacSha1Digest(signingKey, compressed.data(), compressed.size());
        compressed.insert(compressed.end(), kSignatureMark, kSignatureMark + sizeof kSignatureMark);
        compressed.insert(compressed.end(), mac.begin(), mac.end());
    }
    CReplacingFile file;
    if (file.Open(folder, name, charset, WrittenBytes::kComposed) ||
        file.Write(compressed.data(), compressed.size()) || file.Commit()) {
        why = file.GetFailure();
        return true;  // a temporary file goes with file
    }
    if (written != nullptr) *written = Sha1(compressed.data(), compressed.size());
    return false;
}

const char* ReadSaveContainer(const uint8_t* bytes, size_t size, CSerializer& reader, char& kind,
                              int32_t& version, SaveSignature* signature) {
    SaveSignature unused;
    SaveSignature& found = signature != nullptr ? *signature : unused;
    found = SaveSignature();
    if (size < 8 || std::memcmp(bytes, "BOW", 3) != 0) return "it is not a save file";
    kind = static_cast<char>(bytes[3]);
    version = static_cast<int32_t>(GetWord(bytes + 4));
    if (version < 1000 || version > 1099) return "its version is not one this engine reads";
    std::shared_ptr<CMemory> body;
    if (version >= 1002) {
        if (size < kHeaderSize) return "it is cut short";
        if (GetWord(bytes + 8) > kMaxSaveBodySize) return "its body is larger than any save";
        size_t rest = 0;
        if (Inflate(bytes + kHeaderSize, size - kHeaderSize, GetWord(bytes + 8), body, rest))
            return "its compressed body is damaged";
        if (rest != 0) {
            const uint8_t* mark = bytes + size - rest;
            if (rest != kSignatureSize || std::memcmp(mark, kSignatureMark, sizeof kSignatureMark) != 0)
                return "its compressed body is damaged";  // bytes after the stream that are no signature
            found.present = true;
            found.signedSize = size - rest;
            std::memcpy(found.mac.data(), mark + sizeof kSignatureMark, found.mac.size());
        }
    } else {
        if (size - 8 > kMaxSaveBodySize) return "its body is larger than any save";
        body = std::make_shared<CMemory>(static_cast<uint32_t>(size - 8));
        std::memcpy(body->GetData(), bytes + 8, size - 8);
    }
    const bool legacy = version == 1000;
    if (!legacy && HasIndexOutside(*body)) return "its field index is damaged";
    reader.Begin(body, legacy);
    return nullptr;
}

bool IsSignedWith(const uint8_t* bytes, const SaveSignature& signature, const std::string& key) {
    if (!signature.present || key.empty()) return false;
    const Sha1Digest mac = HmacSha1Digest(key, bytes, signature.signedSize);
    uint8_t difference = 0;  // every byte compared, whatever the first differing one
    for (size_t i = 0; i < mac.size(); ++i) difference |= mac[i] ^ signature.mac[i];
    return difference == 0;
}

bool IsFileSignedWith(const std::string& bytes, const std::string& key) {
    SaveSignature signature;
    if (bytes.size() < kSignatureSize) return false;
    signature.signedSize = bytes.size() - kSignatureSize;
    signature.present = bytes.compare(signature.signedSize, sizeof kSignatureMark, kSignatureMark,
                                      sizeof kSignatureMark) == 0;
    std::memcpy(signature.mac.data(), bytes.data() + signature.signedSize + sizeof kSignatureMark,
                signature.mac.size());
    return IsSignedWith(reinterpret_cast<const uint8_t*>(bytes.data()), signature, key);
}

}  // namespace velmora
