// The record of what the engine wrote unsigned, in memory and in its file.
#include "save/known_saves.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/file_system.h"

namespace velmora {
namespace {

// The file: "VKNW", version 1, then (little-endian uint32 counts and
// lengths) the sources, each its digest, length and bytes, then the
// entries, oldest first, each its digest, a count and the indices of its
// sources among those before.
constexpr char kMagic[4] = {'V', 'K', 'N', 'W'};
constexpr uint32_t kVersion = 1;

void PutWord(std::string& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// Reads what is there, never past the end: each call is false once the bytes ran out.
class Reader {
public:
    explicit Reader(const std::string& bytes) : m_bytes(bytes) {}
    bool Word(uint32_t& value) {
        if (m_bytes.size() - m_at < 4) return false;
        value = 0;
        for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(m_bytes[m_at + i]);
        m_at += 4;
        return true;
    }
    bool Bytes(size_t count, std::string& out) {
        if (m_bytes.size() - m_at < count) return false;
        out = m_bytes.substr(m_at, count);
        m_at += count;
        return true;
    }
    bool Digest(Sha1Digest& digest) {
        std::string bytes;
        if (!Bytes(digest.size(), bytes)) return false;
        std::memcpy(digest.data(), bytes.data(), digest.size());
        return true;
    }
    bool AtEnd() const { return m_at == m_bytes.size(); }

private:
    const std::string& m_bytes;
    size_t m_at = 0;
};

}  // namespace

void CKnownSaves::Open(const std::string& path) {
    m_path = path;
    m_entries.clear();
    if (path.empty()) return;
    const platform::PrivateFile file = platform::ReadPrivateFile(path, kMostBytes);
    if (file.found != platform::PrivateFile::Found::kFile || file.shared || Decode(file.bytes)) m_entries.clear();
}

const CKnownSaves::Sources* CKnownSaves::Find(const Sha1Digest& digest) const {
    for (const Entry& entry : m_entries)
        if (entry.digest == digest) return &entry.sources;
    return nullptr;
}

bool CKnownSaves::Add(const Sha1Digest& written, const Sha1Digest* replaced, const Sources& sources) {
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [&](const Entry& entry) {
                                       return entry.digest == written || (replaced && entry.digest == *replaced);
                                   }),
                    m_entries.end());
    m_entries.push_back({written, sources});
    while (m_entries.size() > kMostEntries) m_entries.pop_front();
    std::string bytes = Encode();
    while (bytes.size() > kMostBytes && m_entries.size() > 1) {
        m_entries.pop_front();
        bytes = Encode();
    }
    if (m_path.empty() || bytes.size() > kMostBytes) return true;
    return platform::ReplacePrivateFile(m_path, bytes.data(), bytes.size());
}

std::string CKnownSaves::Encode() const {
    std::vector<const Sources::value_type*> sources;  // each once
    std::map<Sha1Digest, uint32_t> indices;
    for (const Entry& entry : m_entries)
        for (const auto& source : entry.sources)
            if (indices.emplace(source.first, static_cast<uint32_t>(sources.size())).second)
                sources.push_back(&source);
    std::string out(kMagic, sizeof kMagic);
    PutWord(out, kVersion);
    PutWord(out, static_cast<uint32_t>(sources.size()));
    for (const auto* source : sources) {
        out.append(source->first.begin(), source->first.end());
        PutWord(out, static_cast<uint32_t>(source->second.size()));
        out += source->second;
    }
    PutWord(out, static_cast<uint32_t>(m_entries.size()));
    for (const Entry& entry : m_entries) {
        out.append(entry.digest.begin(), entry.digest.end());
        PutWord(out, static_cast<uint32_t>(entry.sources.size()));
        for (const auto& source : entry.sources) PutWord(out, indices.at(source.first));
    }
    return out;
}

bool CKnownSaves::Decode(const std::string& bytes) {
    m_entries.clear();
    Reader reader(bytes);
    std::string magic;
    uint32_t version = 0, count = 0;
    if (!reader.Bytes(sizeof kMagic, magic) || magic != std::string(kMagic, sizeof kMagic) || !reader.Word(version) ||
        version != kVersion || !reader.Word(count))
        return true;
    std::vector<std::pair<Sha1Digest, std::string>> sources;
    for (uint32_t i = 0; i < count; ++i) {  // each takes bytes: a false count runs out of them
        Sha1Digest digest{};
        uint32_t length = 0;
        std::string source;
        if (!reader.Digest(digest) || !reader.Word(length) || !reader.Bytes(length, source) ||
            Sha1(source.data(), source.size()) != digest)
            return true;
        sources.emplace_back(digest, std::move(source));
    }
    if (!reader.Word(count) || count > kMostEntries) return true;
    std::deque<Entry> entries;
    for (uint32_t i = 0; i < count; ++i) {
        Entry entry{};
        uint32_t named = 0;
        if (!reader.Digest(entry.digest) || !reader.Word(named)) return true;
        for (uint32_t j = 0; j < named; ++j) {
            uint32_t index = 0;
            if (!reader.Word(index) || index >= sources.size()) return true;
            entry.sources.insert(sources[index]);
        }
        entries.push_back(std::move(entry));
    }
    if (!reader.AtEnd()) return true;
    m_entries = std::move(entries);
    return false;
}

}  // namespace velmora
