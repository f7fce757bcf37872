// Byte vectors to and from CMemory blocks, for the stream and serializer tests.
#pragma once
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "resources/memory.h"

namespace velmora {

using Bytes = std::vector<uint8_t>;

// Sizes the block to the vector, with the length cast to uint32_t. The copy is skipped for an
// empty vector, which leaves a zero-length block.
inline std::shared_ptr<CMemory> MemoryOf(const Bytes& bytes) {
    auto memory = std::make_shared<CMemory>(static_cast<uint32_t>(bytes.size()));
    if (!bytes.empty()) std::memcpy(memory->GetData(), bytes.data(), bytes.size());
    return memory;
}

// A null pointer gives an empty vector. Otherwise exactly GetLength bytes are copied from GetData.
inline Bytes BytesOf(const std::shared_ptr<CMemory>& memory) {
    if (!memory) return {};
    return Bytes(memory->GetData(), memory->GetData() + memory->GetLength());
}

// If the fixture cannot be opened, the stream iterator yields nothing and the result is empty.
inline Bytes ReadFixture(const std::string& name) {
    std::ifstream in(std::string(VELMORA_FIXTURES) + "/resources/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace velmora
