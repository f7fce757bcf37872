// The save container: its bytes, the versions it reads and the damaged files it refuses.
#include "save/save_container.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "allocation_refusal.h"
#include "child_process.h"
#include "platform/file_system.h"
#include "resources/globals.h"
#include "temp_folder.h"

namespace velmora {
namespace {

using test::AllocationsCanBeRefused;
using test::CountRefusedAllocations;
using test::ScopedAllocationRefusal;

constexpr int32_t kUtf8 = 2;

std::vector<uint8_t> TextBytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

void PutWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A container written the real way, with a string in field 7.
std::vector<uint8_t> WrittenContainer(TempFolder& folder, const std::string& value, char kind = kSlotSave) {
    CSerializer body;
    body.WriteString(value, 7);
    uint32_t hint = 1024;
    EXPECT_FALSE(WriteSaveContainer(folder.Path(), "save.dat", kUtf8, body, kind, hint, ""));
    return TextBytes(folder.Read("save.dat"));
}

// A container whose stream really inflates to length zero bytes, deflated
// in pieces (some 1000 times smaller than the body).
std::vector<uint8_t> ZerosContainer(uint32_t length) {
    std::vector<uint8_t> bytes = TextBytes(std::string("BOWS\xEB\x03\0\0....", 12));
    PutWord(bytes, 8, length);
    z_stream stream{};
    EXPECT_EQ(deflateInit(&stream, 9), Z_OK);
    const std::vector<uint8_t> zeros(1 << 20);
    std::vector<uint8_t> out(1 << 16);
    for (uint32_t left = length; left > 0 || stream.avail_in > 0;) {
        if (stream.avail_in == 0) {
            stream.next_in = const_cast<uint8_t*>(zeros.data());
            stream.avail_in = std::min<uint32_t>(left, zeros.size());
            left -= stream.avail_in;
        }
        stream.next_out = out.data();
        stream.avail_out = out.size();
        deflate(&stream, Z_NO_FLUSH);
        bytes.insert(bytes.end(), out.data(), stream.next_out);
    }
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        stream.next_out = out.data();
        stream.avail_out = out.size();
        result = deflate(&stream, Z_FINISH);
        bytes.insert(bytes.end(), out.data(), stream.next_out);
    }
    deflateEnd(&stream);
    return bytes;
}

// Field 7 of a container, or "(refused)".
std::string ReadField(const std::vector<uint8_t>& bytes, int32_t* version = nullptr) {
    CSerializer reader;
    char kind = 0;
    int32_t loaded = 0;
    const bool refused = ReadSaveContainer(bytes.data(), bytes.size(), reader, kind, loaded);
    if (version != nullptr) *version = loaded;
    if (refused) return "(refused)";
    std::string value = "(absent)";
    reader.ReadString(value, 7);
    return value;
}

TEST(SaveContainer, HeaderThenOneZlibStreamOfTheStatedLength) {
    TempFolder folder;
    const std::vector<uint8_t> bytes = WrittenContainer(folder, "hello");
    ASSERT_GT(bytes.size(), 14u);
    const uint8_t header[] = {0x42, 0x4F, 0x57, 0x53, 0xEB, 0x03, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(bytes.data(), header, sizeof header), 0);
    EXPECT_EQ(bytes[12], 0x78);  // zlib, window 32 KiB
    EXPECT_EQ(bytes[13], 0xDA);  // level 9
    uint32_t length = 0;
    std::memcpy(&length, bytes.data() + 8, 4);
    std::vector<uint8_t> body(length + 16);
    uLongf inflated = body.size();
    ASSERT_EQ(uncompress(body.data(), &inflated, bytes.data() + 12, bytes.size() - 12), Z_OK);
    EXPECT_EQ(inflated, length);
    EXPECT_EQ(folder.List(""), "save.dat;");  // no temporary file left
    EXPECT_EQ(ReadField(bytes), "hello");
}

TEST(SaveContainer, ReadsTheVersionsItKnowsByTheirLayout) {
    // Tagged body of field 7 = "abc", stored raw for version 1001.
    CSerializer writer;
    writer.WriteString("abc", 7);
    writer.Finish();
    const auto block = writer.GetStream()->Flatten();
    std::vector<uint8_t> tagged(block->GetData(), block->GetData() + block->GetLength());
    // Legacy body: the root's field table (one field: 7 at offset 12), then the string.
    std::vector<uint8_t> legacy = {1, 0, 0, 0, 7, 0, 0, 0, 12, 0, 0, 0, 3, 0, 0, 0, 'x', 'y', 'z'};
    const auto raw = [](int32_t version, const std::vector<uint8_t>& body) {
        std::vector<uint8_t> bytes = TextBytes("BOWS....");
        PutWord(bytes, 4, static_cast<uint32_t>(version));
        bytes.insert(bytes.end(), body.begin(), body.end());
        return bytes;
    };
    TempFolder folder;
    std::vector<uint8_t> current = WrittenContainer(folder, "def");
    std::vector<uint8_t> newest = current;
    PutWord(newest, 4, 1099);
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* value;
        int32_t version;  // set even when refused
    } kCases[] = {
        {"999", raw(999, tagged), "(refused)", 999},       {"1000 legacy", raw(1000, legacy), "xyz", 1000},
        {"1001 raw", raw(1001, tagged), "abc", 1001},      {"1003", current, "def", 1003},
        {"1099", newest, "def", 1099},                     {"1100", raw(1100, tagged), "(refused)", 1100},
        {"no BOW", TextBytes("BOXS\xEB\x03\0\0"), "(refused)", 0}, {"7 bytes", TextBytes("BOWS\xEB\x03\0"), "(refused)", 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        int32_t version = 0;
        EXPECT_EQ(ReadField(c.bytes, &version), c.value);
        EXPECT_EQ(version, c.version);
    }
}

TEST(SaveContainer, RefusesDamagedFiles) {
    TempFolder folder;
    const std::vector<uint8_t> good = WrittenContainer(folder, std::string(300, 'q'));
    ASSERT_EQ(ReadField(good), std::string(300, 'q'));
    uint32_t length = 0;
    std::memcpy(&length, good.data() + 8, 4);
    const auto withLength = [&](uint32_t n) {
        std::vector<uint8_t> bytes = good;
        PutWord(bytes, 8, n);
        return bytes;
    };
    std::vector<uint8_t> cut(good.begin(), good.end() - 4);  // the check value gone
    std::vector<uint8_t> flipped = good;
    flipped[flipped.size() / 2 + 6] ^= 0x10;
    // A stream that ends properly but whose body's index offset lies outside it.
    std::vector<uint8_t> body = {1, 0, 0, 0, 0xFF, 0xFF, 0, 0};
    std::vector<uint8_t> badIndex = TextBytes("BOWS\xEB\x03\0\0\x08\0\0\0");
    std::vector<uint8_t> stream(compressBound(body.size()));
    uLongf size = stream.size();
    ASSERT_EQ(compress2(stream.data(), &size, body.data(), body.size(), 9), Z_OK);
    badIndex.insert(badIndex.end(), stream.begin(), stream.begin() + size);
    std::vector<uint8_t> trailing = good;
    trailing.insert(trailing.end(), {'j', 'u', 'n', 'k'});
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } kCases[] = {
        {"trailer cut", cut},
        {"bytes after the stream", trailing},
        {"a zlib bomb", ZerosContainer(kMaxSaveBodySize + 1)},
        {"only the header", std::vector<uint8_t>(good.begin(), good.begin() + 12)},
        {"a flipped byte", flipped},
        {"N one too big", withLength(length + 1)},
        {"N one too small", withLength(length - 1)},
        {"N 0xFFFFFFFF", withLength(0xFFFFFFFFu)},
        {"index outside the body", badIndex},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadField(c.bytes), "(refused)");
    }
}

// A signed container: the same container, with the signature after its
// stream, where a reader that stops at the stream's end never looks.
TEST(SaveContainer, ASignatureFollowsTheStreamAndVerifiesOnlyWithItsKey) {
    TempFolder folder;
    const std::string key(32, 'k');
    CSerializer body;
    body.WriteString("signed", 7);
    uint32_t hint = 1024;
    ASSERT_FALSE(WriteSaveContainer(folder.Path(), "save.dat", kUtf8, body, kSlotSave, hint, key));
    const std::vector<uint8_t> bytes = TextBytes(folder.Read("save.dat"));
    const std::vector<uint8_t> plain = WrittenContainer(folder, "signed");
    ASSERT_EQ(bytes.size(), plain.size() + kSignatureSize);
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), bytes.begin()));  // the container as it was
    EXPECT_EQ(std::string(bytes.end() - kSignatureSize, bytes.end() - 20), "VSIG");

    // One inflate call from offset 12, as every reader of the format makes.
    std::vector<uint8_t> inflated(64);
    z_stream stream{};
    ASSERT_EQ(inflateInit(&stream), Z_OK);
    stream.next_in = const_cast<uint8_t*>(bytes.data() + 12);
    stream.avail_in = static_cast<uInt>(bytes.size() - 12);
    stream.next_out = inflated.data();
    stream.avail_out = static_cast<uInt>(inflated.size());
    EXPECT_EQ(inflate(&stream, Z_NO_FLUSH), Z_STREAM_END);
    EXPECT_EQ(stream.avail_in, kSignatureSize);
    inflateEnd(&stream);

    const auto read = [](const std::vector<uint8_t>& file, SaveSignature& signature) {
        CSerializer reader;
        char kind = 0;
        int32_t version = 0;
        return ReadSaveContainer(file.data(), file.size(), reader, kind, version, &signature) == nullptr;
    };
    SaveSignature signature;
    ASSERT_TRUE(read(bytes, signature));
    EXPECT_TRUE(signature.present);
    EXPECT_EQ(ReadField(bytes), "signed");
    EXPECT_TRUE(IsSignedWith(bytes.data(), signature, key));
    EXPECT_FALSE(IsSignedWith(bytes.data(), signature, std::string(32, 'o')));  // another user's key
    EXPECT_FALSE(IsSignedWith(bytes.data(), signature, ""));
    // The same told from a file already read, by its last bytes.
    const auto asText = [](const std::vector<uint8_t>& file) { return std::string(file.begin(), file.end()); };
    EXPECT_TRUE(IsFileSignedWith(asText(bytes), key));
    EXPECT_FALSE(IsFileSignedWith(asText(bytes), std::string(32, 'o')));
    EXPECT_FALSE(IsFileSignedWith(asText(plain), key));
    EXPECT_FALSE(IsFileSignedWith("short", key));
    ASSERT_TRUE(read(plain, signature));
    EXPECT_FALSE(signature.present);
    EXPECT_FALSE(IsSignedWith(plain.data(), signature, key));
    // Any byte changed before the signature, or in it, no longer verifies.
    for (const size_t at : {size_t{3}, size_t{8}, plain.size() - 1, bytes.size() - 1}) {
        SCOPED_TRACE(at);
        std::vector<uint8_t> edited = bytes;
        edited[at] ^= 1;
        if (read(edited, signature)) {
            EXPECT_FALSE(IsSignedWith(edited.data(), signature, key));
        }
    }
    // A signature cut short, or two, is no signature: the file is damaged.
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 1), twice = bytes;
    twice.insert(twice.end(), bytes.end() - kSignatureSize, bytes.end());
    EXPECT_EQ(ReadField(cut), "(refused)");
    EXPECT_EQ(ReadField(twice), "(refused)");
}

TEST(SaveContainer, ABodyBelowTheCeilingInflatesWhole) {
    // Zeros are a body with an empty index: what they mean is the whole-state check's to judge.
    EXPECT_EQ(ReadField(ZerosContainer(1 << 20)), "(absent)");
    EXPECT_LE(MaxSaveContainerSize(), kMaxSaveBodySize + kMaxSaveBodySize / 500);
}

TEST(SaveContainer, KeepsIncompressibleBytesAndGrowsTheHint) {
    std::mt19937 random(7);
    std::string noise(50000, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    TempFolder folder;
    CSerializer body;
    body.WriteString(noise, 7);
    uint32_t hint = 20480;
    ASSERT_FALSE(WriteSaveContainer(folder.Path(), "a/b.dat", kUtf8, body, kSlotSave, hint, ""));
    EXPECT_EQ(hint, 81920u);  // the body is a little over 50000 bytes
    EXPECT_EQ(ReadField(TextBytes(folder.Read("a/b.dat"))), noise);
}

// A body of several mebibytes is compressed and written piece by piece: one
// stream still, signed over all of it, and *written is the whole file's SHA-1.
TEST(SaveContainer, ABodyOfManyPiecesIsOneSignedStream) {
    std::mt19937 random(11);
    std::string noise(3 << 20, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    TempFolder folder;
    CSerializer body;
    body.WriteString(noise, 7);
    uint32_t hint = 0;
    const std::string key(32, 'k');
    Sha1Digest written{};
    ASSERT_FALSE(WriteSaveContainer(folder.Path(), "big.dat", kUtf8, body, kSlotSave, hint, key, nullptr, &written));
    const std::vector<uint8_t> bytes = TextBytes(folder.Read("big.dat"));
    EXPECT_EQ(written, Sha1(bytes.data(), bytes.size()));
    CSerializer reader;
    char kind = 0;
    int32_t version = 0;
    SaveSignature signature;
    ASSERT_EQ(ReadSaveContainer(bytes.data(), bytes.size(), reader, kind, version, &signature), nullptr);
    EXPECT_TRUE(IsSignedWith(bytes.data(), signature, key));
    std::string value;
    reader.ReadString(value, 7);
    EXPECT_TRUE(value == noise);
}

TEST(SaveContainer, AWritePastTheFileSizeLimitFailsAndKeepsTheOldFile) {
    TempFolder folder;
    folder.Write("slot.dat", "old bytes");
    std::mt19937 random(3);
    std::string noise(64 * 1024, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    // Without the signal ignored, SIGXFSZ would end the process in the middle of the write.
    const std::string end = RunInChild([&] {
        platform::IgnoreFileSizeLimitSignal();
        if (!LimitFileSize(16 * 1024)) return 2;
        CSerializer body;
        body.WriteString(noise, 7);
        uint32_t hint = 1024;
        return WriteSaveContainer(folder.Path(), "slot.dat", kUtf8, body, kSlotSave, hint, "") ? 0 : 1;
    });
    EXPECT_EQ(end, "exit 0");
    EXPECT_EQ(folder.Read("slot.dat"), "old bytes");
    EXPECT_EQ(folder.List(""), "slot.dat;");
}

TEST(SaveContainer, AFailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
    TempFolder folder;
    folder.Write("keep.d/old.dat", "old bytes");
    CSerializer body;
    body.WriteString("new", 7);
    uint32_t hint = 1024;
    // A folder cannot be replaced by a file, no file is made inside a file,
    // and no save takes a name the engine would run.
    std::string why;
    EXPECT_TRUE(WriteSaveContainer(folder.Path(), "keep.d", kUtf8, body, kSlotSave, hint, "", &why));
    EXPECT_EQ(why, "it could not be put in place (Is a directory)");
    EXPECT_TRUE(WriteSaveContainer(folder.Path(), "keep.d/old.dat/x.dat", kUtf8, body, kSlotSave, hint, "", &why));
    EXPECT_EQ(why, "it could not be created (Not a directory)");
    EXPECT_TRUE(WriteSaveContainer(folder.Path(), "new/x.pfs", kUtf8, body, kSlotSave, hint, "", &why));
    EXPECT_EQ(why, "the engine would mount it as a pack");
    EXPECT_EQ(folder.Read("keep.d/old.dat"), "old bytes");
    EXPECT_EQ(folder.List("keep.d"), "old.dat;");
    EXPECT_EQ(folder.List(""), "keep.d;");
}

// zlib's memory is the save's own: without it a read or a write fails as
// every shortage does (std::bad_alloc, which the engine reports as a lack of
// memory), not as a damaged body that a game would write over or a body that
// cannot be compressed; the old file stays, and once memory is back the same
// bytes read and write. Each case refuses only the sizes of one of zlib's
// allocations, so that nothing else of the read or write meets the shortage.
TEST(SaveContainer, ZlibWithoutMemoryFailsAsAShortage) {
    if (!AllocationsCanBeRefused()) GTEST_SKIP() << "a sanitizer's allocator stands before the refusal";
    TempFolder folder;
    const std::string kept(200 << 10, 'k');  // inflated in several passes: zlib then takes a window
    const std::vector<uint8_t> bytes = WrittenContainer(folder, kept);
    const auto read = [&] {
        CSerializer reader;
        char kind = 0;
        int32_t version = 0;
        (void)ReadSaveContainer(bytes.data(), bytes.size(), reader, kind, version);
    };
    const auto write = [&] {
        CSerializer body;
        body.WriteString("new", 7);
        uint32_t hint = 1024;
        (void)WriteSaveContainer(folder.Path(), "save.dat", kUtf8, body, kSlotSave, hint, "");
    };
    const struct {
        const char* what;
        std::function<void()> use;
        size_t from, below;
    } shortages[] = {
        {"a read, for the stream's state (7 KB)", read, 5000, 8000},
        {"a read, for the window of 32 KB", read, 30000, 40000},
        {"a write, for the stream's state (6 KB)", write, 5000, 60000},
    };
    for (const auto& shortage : shortages) {
        SCOPED_TRACE(shortage.what);
        const size_t before = CountRefusedAllocations();
        {
            ScopedAllocationRefusal refusal(shortage.from, shortage.below);
            EXPECT_THROW(shortage.use(), std::bad_alloc);
        }
        EXPECT_GT(CountRefusedAllocations(), before);
        EXPECT_EQ(folder.List(""), "save.dat;");
        EXPECT_EQ(ReadField(TextBytes(folder.Read("save.dat"))), kept);
    }
    write();
    EXPECT_EQ(ReadField(TextBytes(folder.Read("save.dat"))), "new");
}

}  // namespace
}  // namespace velmora
