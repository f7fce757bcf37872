// Writing and reading the compressed save container.
#include "save/save_container.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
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

// zlib takes its memory as the rest of the save does, so that a shortage
// fails as every other one: with std::bad_alloc, which the callers report as
// a lack of memory, never as a body that cannot be compressed or is damaged.
voidpf TakeMemory(voidpf, uInt items, uInt size) {
    return ::operator new(static_cast<size_t>(items) * size, std::nothrow);  // two 32-bit counts fit
}

void GiveMemory(voidpf, voidpf memory) { ::operator delete(memory); }

// A stream set up with that memory; a shortage at its start throws.
class ZStream {
public:
    explicit ZStream(bool deflates) : m_deflates(deflates) {
        m_stream.zalloc = TakeMemory;
        m_stream.zfree = GiveMemory;
        const int status = deflates ? deflateInit2(&m_stream, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY)
                                    : inflateInit(&m_stream);
        if (status == Z_MEM_ERROR) throw std::bad_alloc();
        m_ready = status == Z_OK;
    }
    ~ZStream() {
        if (m_ready) (void)(m_deflates ? deflateEnd(&m_stream) : inflateEnd(&m_stream));
    }
    ZStream(const ZStream&) = delete;
    ZStream& operator=(const ZStream&) = delete;
    bool Ready() const { return m_ready; }
    z_stream& operator*() { return m_stream; }

private:
    z_stream m_stream{};
    bool m_deflates;
    bool m_ready = false;
};

// The body is compressed and written in pieces of this much: under half a
// second even for the slowest bytes to compress (a text of two letters).
constexpr size_t kPieceSize = 1 << 16;

enum class DeflateResult { kDone, kNotCompressed, kNotWritten };

// Compresses the body as one zlib stream into put (true when it could not
// take a piece), piece by piece: a large body takes seconds, and each piece
// written shows that the save still goes on (replacing_file.h), so put
// hears of every piece, even one that brought no bytes out yet.
template <typename Put>
DeflateResult Deflate(const CMemory* body, Put put) {
    ZStream deflating(true);
    if (!deflating.Ready()) return DeflateResult::kNotCompressed;
    z_stream& stream = *deflating;
    std::vector<uint8_t> piece(kPieceSize);
    const uint8_t* next = body ? body->GetData() : nullptr;
    size_t left = body ? body->GetLength() : 0;
    DeflateResult result = DeflateResult::kDone;
    int flush = Z_NO_FLUSH;
    while (result == DeflateResult::kDone && flush != Z_FINISH) {
        const size_t taken = std::min(left, kPieceSize);
        stream.next_in = const_cast<uint8_t*>(next);
        stream.avail_in = static_cast<uInt>(taken);
        next += taken;
        left -= taken;
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        do {  // until deflate has room to spare: it has taken the piece whole
            stream.next_out = piece.data();
            stream.avail_out = static_cast<uInt>(piece.size());
            const int status = deflate(&stream, flush);
            if (status == Z_STREAM_ERROR || (flush == Z_FINISH && status != Z_STREAM_END && stream.avail_out != 0)) {
                result = DeflateResult::kNotCompressed;
                break;
            }
            if (put(piece.data(), piece.size() - stream.avail_out)) {
                result = DeflateResult::kNotWritten;
                break;
            }
        } while (stream.avail_out == 0);
    }
    return result;
}

// True unless the stream inflates, to its verified end, to exactly length
// bytes; rest is the count of bytes after its end.
bool Inflate(const uint8_t* in, size_t size, uint32_t length, std::shared_ptr<CMemory>& out, size_t& rest) {
    // a crafted length must not make us allocate gigabytes
    if (length > size * kMaxInflateRatio + kRatioSlack) return true;
    ZStream inflating(false);
    if (!inflating.Ready()) return true;
    z_stream& stream = *inflating;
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
        if (result == Z_MEM_ERROR) throw std::bad_alloc();  // its window, taken at the first bytes out
    }
    const bool failed = result != Z_STREAM_END || stream.total_out != length;
    rest = stream.avail_in;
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
    uint8_t header[kHeaderSize] = {'B', 'O', 'W', static_cast<uint8_t>(kind)};
    PutWord(header + 4, static_cast<uint32_t>(kSaveFileVersion));
    PutWord(header + 8, length);
    // The digests follow the bytes as they are written: the signature
    // covers all before its mark, *written the whole file.
    CReplacingFile file;
    CSha1 whole;
    std::unique_ptr<CHmacSha1> mac = signingKey.empty() ? nullptr : std::make_unique<CHmacSha1>(signingKey);
    const auto put = [&](const void* bytes, size_t size) {
        whole.Add(bytes, size);
        if (mac) mac->Add(bytes, size);
        return file.Write(bytes, size);
    };
    if (file.Open(folder, name, charset, WrittenBytes::kComposed) || put(header, kHeaderSize)) {
        why = file.GetFailure();
        return true;  // a temporary file goes with file
    }
    const DeflateResult compressed = Deflate(block.get(), put);
    if (compressed != DeflateResult::kDone) {
        why = compressed == DeflateResult::kNotCompressed ? "its body could not be compressed" : file.GetFailure();
        return true;
    }
    if (mac) {
        const Sha1Digest signature = mac->Finish();
        whole.Add(kSignatureMark, sizeof kSignatureMark);
        whole.Add(signature.data(), signature.size());
        if (file.Write(kSignatureMark, sizeof kSignatureMark) || file.Write(signature.data(), signature.size())) {
            why = file.GetFailure();
            return true;
        }
    }
    if (file.Commit()) {
        why = file.GetFailure();
        return true;
    }
    if (written != nullptr) *written = whole.Finish();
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
