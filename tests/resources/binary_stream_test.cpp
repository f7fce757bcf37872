#include "resources/binary_stream.h"

#include <gtest/gtest.h>

#include "resources/memory_bytes.h"

namespace velmora {
namespace {

std::vector<uint32_t> ChunkLengths(const CBinaryStream& stream) {
    std::vector<uint32_t> lengths;
    for (const auto& chunk : stream.GetChunks()) lengths.push_back(chunk->GetLength());
    return lengths;
}

TEST(BinaryStream, ChunksDoubleAndFlattenKeepsOrder) {
    CBinaryStream stream;
    Bytes expected;
    for (int i = 0; i < 3000; ++i) {
        const uint8_t byte = static_cast<uint8_t>(i * 7);
        stream.Write(&byte, 1);
        expected.push_back(byte);
    }
    EXPECT_EQ(ChunkLengths(stream), (std::vector<uint32_t>{1024, 2048}));
    EXPECT_EQ(stream.GetPosition(), 3000u);
    const auto flat = stream.Flatten();
    EXPECT_EQ(BytesOf(flat), expected);
    EXPECT_EQ(ChunkLengths(stream), (std::vector<uint32_t>{1024, 1976}));  // the last cut to its bytes
    EXPECT_EQ(BytesOf(stream.Flatten()), expected);

    // Writing goes on in a new chunk; a second Flatten holds everything.
    const uint8_t more[3] = {1, 2, 3};
    stream.Write(more, 3);
    expected.insert(expected.end(), more, more + 3);
    EXPECT_EQ(ChunkLengths(stream), (std::vector<uint32_t>{1024, 1976, 3952}));
    EXPECT_EQ(BytesOf(stream.Flatten()), expected);
    // A block handed out stays valid after the stream is reset.
    stream.Reset();
    EXPECT_EQ(flat->GetLength(), 3000u);
    EXPECT_EQ(flat->GetData()[2999], static_cast<uint8_t>(2999 * 7));
}

TEST(BinaryStream, LargeWriteMakesOneChunk) {
    CBinaryStream stream;
    const Bytes big(5000, 0xAB);
    stream.Write(big.data(), big.size());
    EXPECT_EQ(ChunkLengths(stream), (std::vector<uint32_t>{5000}));
    // A write that spans chunks fills the free bytes of the last one first.
    CBinaryStream split(16);
    const Bytes ten(10, 1), twenty(20, 2);
    split.Write(ten.data(), ten.size());
    split.Write(twenty.data(), twenty.size());
    EXPECT_EQ(ChunkLengths(split), (std::vector<uint32_t>{16, 32}));  // twice the full one
    Bytes expected(ten);
    expected.insert(expected.end(), twenty.begin(), twenty.end());
    EXPECT_EQ(BytesOf(split.Flatten()), expected);
}

TEST(BinaryStream, EmptyStreamFlattensToNothing) {
    CBinaryStream stream;
    EXPECT_EQ(stream.Flatten(), nullptr);
    stream.Write("", 0);
    EXPECT_EQ(stream.Flatten(), nullptr);
}

TEST(BinaryStream, ReadsStayInsideTheAttachedBlock) {
    CBinaryStream stream;
    stream.Write("abc", 3);
    stream.Attach(MemoryOf({1, 2, 3, 4, 5}));
    EXPECT_TRUE(stream.GetChunks().empty());
    EXPECT_EQ(stream.GetPosition(), 0u);
    uint8_t out[4] = {};
    EXPECT_FALSE(stream.Read(out, 4));
    EXPECT_EQ(out[3], 4);
    EXPECT_TRUE(stream.Read(out, 2));  // one byte left: nothing read
    EXPECT_EQ(stream.GetPosition(), 4u);
    EXPECT_EQ(stream.GetRemaining(), 1u);
    stream.SetPosition(0xFFFFFFFF);  // far past the end: no wrap in the bound check
    EXPECT_TRUE(stream.Read(out, 4));
    EXPECT_EQ(stream.GetRemaining(), 0u);
}

}  // namespace
}  // namespace velmora
