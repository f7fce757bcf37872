// The record of what the engine wrote unsigned, in memory and in its file.
#include "save/known_saves.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

#include "platform/file_system.h"

namespace velmora {
namespace {

// The file: "VKNW", version 2, then (little-endian uint32 counts and
// lengths) the sources in the order of their digests, each its digest,
// length and bytes, then the entries, those to go first first, each its
// digest, its number of files, a count and the rising indices of its
// sources. A file of another version counts as none.
constexpr char kMagic[4] = {'V', 'K', 'N', 'W'};
constexpr uint32_t kVersion = 2;
constexpr size_t kWord = 4;
constexpr size_t kDigest = sizeof(Sha1Digest);

void PutWord(std::string& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// Reads what is there, never past the end: each call is false once the bytes ran out.
class Reader {
public:
    explicit Reader(const std::string& bytes) : m_bytes(bytes) {}
    bool Word(uint32_t& value) {
        if (m_bytes.size() - m_at < kWord) return false;
        value = 0;
        for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(m_bytes[m_at + i]);
        m_at += kWord;
        return true;
    }
    bool Bytes(size_t count, std::string& out) {
        if (m_bytes.size() - m_at < count) return false;
        out = m_bytes.substr(m_at, count);
        m_at += count;
        return true;
    }
    bool Digest(Sha1Digest& digest) {
        if (m_bytes.size() - m_at < kDigest) return false;
        std::memcpy(digest.data(), m_bytes.data() + m_at, kDigest);
        m_at += kDigest;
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
    m_sources.clear();
    m_unwritten = false;
    if (path.empty()) return;
    const platform::PrivateFile file = platform::ReadPrivateFile(path, kMostBytes);
    if (file.found != platform::PrivateFile::Found::kFile || file.shared) return;
    (void)Decode(file.bytes);  // damaged, it holds none
}

std::deque<CKnownSaves::Entry>::iterator CKnownSaves::Lookup(const Sha1Digest& digest) {
    return std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& entry) { return entry.digest == digest; });
}

void CKnownSaves::MakeLast(std::deque<Entry>::iterator entry) {
    Entry moved = std::move(*entry);
    m_entries.erase(entry);
    m_entries.push_back(std::move(moved));
}

const std::vector<Sha1Digest>* CKnownSaves::Find(const Sha1Digest& digest) {
    const auto entry = Lookup(digest);
    if (entry == m_entries.end()) return nullptr;
    MakeLast(entry);  // in the file from its next write
    return &m_entries.back().sources;
}

const std::string& CKnownSaves::Source(const Sha1Digest& digest) const { return m_sources.at(digest); }

bool CKnownSaves::Add(const Sha1Digest& written, const Sha1Digest* replaced, const Sources& sources) {
    const bool rewritten = replaced && *replaced == written;  // the same bytes where they were
    bool changed = false;
    if (replaced && !rewritten) {
        const auto entry = Lookup(*replaced);
        if (entry != m_entries.end()) {
            changed = true;
            if (--entry->files == 0) m_entries.erase(entry);
        }
    }
    std::vector<Sha1Digest> named;
    for (const auto& [digest, bytes] : sources) {
        named.push_back(digest);
        m_sources.try_emplace(digest, bytes);  // each source's bytes once, however many name it
    }
    const auto entry = Lookup(written);
    if (entry == m_entries.end()) {
        m_entries.push_back({written, 1, std::move(named)});
        changed = true;
    } else {
        if (!rewritten) {
            ++entry->files;
            changed = true;
        }
        if (entry->sources != named) {
            entry->sources = std::move(named);
            changed = true;
        }
        MakeLast(entry);
    }
    Trim();
    m_unwritten = m_unwritten || changed;
    if (!m_unwritten) return false;  // no sync for a record that holds what its file holds
    if (m_path.empty() || EncodedSize() > kMostBytes) return true;
    const std::string bytes = Encode();
    if (platform::ReplacePrivateFile(m_path, bytes.data(), bytes.size())) return true;
    m_unwritten = false;
    return false;
}

void CKnownSaves::Trim() {
    while (m_entries.size() > 1 && (m_entries.size() > kMostEntries || EncodedSize() > kMostBytes))
        m_entries.pop_front();
    std::set<Sha1Digest> named;
    for (const Entry& entry : m_entries) named.insert(entry.sources.begin(), entry.sources.end());
    for (auto source = m_sources.begin(); source != m_sources.end();)
        source = named.count(source->first) ? std::next(source) : m_sources.erase(source);
}

size_t CKnownSaves::EncodedSize() const {
    std::set<Sha1Digest> named;
    size_t size = sizeof kMagic + 3 * kWord;
    for (const Entry& entry : m_entries) {
        size += kDigest + 2 * kWord + entry.sources.size() * kWord;
        named.insert(entry.sources.begin(), entry.sources.end());
    }
    for (const Sha1Digest& digest : named) size += kDigest + kWord + m_sources.at(digest).size();
    return size;
}

std::string CKnownSaves::Encode() const {
    std::string out(kMagic, sizeof kMagic);
    out.reserve(EncodedSize());
    PutWord(out, kVersion);
    PutWord(out, static_cast<uint32_t>(m_sources.size()));
    std::map<Sha1Digest, uint32_t> indices;
    for (const auto& [digest, bytes] : m_sources) {
        indices.emplace(digest, static_cast<uint32_t>(indices.size()));
        out.append(digest.begin(), digest.end());
        PutWord(out, static_cast<uint32_t>(bytes.size()));
        out += bytes;
    }
    PutWord(out, static_cast<uint32_t>(m_entries.size()));
    for (const Entry& entry : m_entries) {
        out.append(entry.digest.begin(), entry.digest.end());
        PutWord(out, entry.files);
        PutWord(out, static_cast<uint32_t>(entry.sources.size()));
        for (const Sha1Digest& source : entry.sources) PutWord(out, indices.at(source));
    }
    return out;
}

bool CKnownSaves::Decode(const std::string& bytes) {
    m_entries.clear();
    m_sources.clear();
    Reader reader(bytes);
    std::string magic;
    uint32_t version = 0, count = 0;
    if (!reader.Bytes(sizeof kMagic, magic) || magic != std::string(kMagic, sizeof kMagic) || !reader.Word(version) ||
        version != kVersion || !reader.Word(count))
        return true;
    Sources sources;
    std::vector<Sha1Digest> digests;  // by index
    for (uint32_t i = 0; i < count; ++i) {  // each takes bytes: a false count runs out of them
        Sha1Digest digest{};
        uint32_t length = 0;
        std::string source;
        if (!reader.Digest(digest) || !reader.Word(length) || !reader.Bytes(length, source) ||
            Sha1(source.data(), source.size()) != digest || (!digests.empty() && !(digests.back() < digest)))
            return true;
        digests.push_back(digest);
        sources.emplace(digest, std::move(source));
    }
    if (!reader.Word(count) || count > kMostEntries) return true;
    std::deque<Entry> entries;
    std::set<Sha1Digest> seen, named;
    for (uint32_t i = 0; i < count; ++i) {
        Entry entry{};
        uint32_t listed = 0;
        if (!reader.Digest(entry.digest) || !seen.insert(entry.digest).second || !reader.Word(entry.files) ||
            entry.files == 0 || !reader.Word(listed))
            return true;
        for (uint32_t j = 0, last = 0; j < listed; ++j) {
            uint32_t index = 0;
            if (!reader.Word(index) || index >= digests.size() || (j > 0 && index <= last)) return true;
            last = index;
            entry.sources.push_back(digests[index]);
            named.insert(digests[index]);
        }
        entries.push_back(std::move(entry));
    }
    // The engine writes each source once, and only while an entry names it.
    if (!reader.AtEnd() || named.size() != sources.size()) return true;
    m_entries = std::move(entries);
    m_sources = std::move(sources);
    return false;
}

}  // namespace velmora
