// What the player's engine wrote unsigned, for want of a key it could use:
// the digests of those files' bytes, kept beside the key and for the player
// alone as the key is, so that a later run knows them as the player's. A run
// that held files it could not check (signed with a key it could not use)
// names them as the sources of what it wrote, and a run with the key takes
// such a file as the player's only when every source is signed with that
// key: only bytes the engine wrote become known, and never with what a
// foreign file put in them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "resources/digest.h"

namespace velmora {

class CKnownSaves {
public:
    using Sources = std::map<Sha1Digest, std::string>;  // each file's bytes by their digest

    // The files whose bytes are known go first when the record would hold
    // more, those least lately written or found first; files written again
    // take the place of what they held, so only files the player no longer
    // uses make way.
    static constexpr size_t kMostEntries = 256;
    static constexpr size_t kMostBytes = 16u << 20;  // of the record's file

    // Takes the record from the file at path ("" keeps it in memory only); a
    // file that cannot be used as the key could not, or that is damaged,
    // counts as none.
    void Open(const std::string& path);
    // The digests of the sources of the file whose bytes have this digest
    // (Source gives their bytes), which then go last; null when not known.
    const std::vector<Sha1Digest>* Find(const Sha1Digest& digest);
    const std::string& Source(const Sha1Digest& digest) const;
    // Knows the bytes of the digest written, with their sources, as those of
    // one file more, and those of replaced (what the write replaced, when it
    // was a file) as those of one file fewer; then writes the record if that
    // changed it. True when it could not be written: it is known in this run
    // all the same.
    [[nodiscard]] bool Add(const Sha1Digest& written, const Sha1Digest* replaced, const Sources& sources);

    // The record's bytes, and back (true when damaged); for the file and its tests.
    std::string Encode() const;
    [[nodiscard]] bool Decode(const std::string& bytes);

private:
    struct Entry {
        Sha1Digest digest;
        uint32_t files = 1;               // written with these bytes and not replaced since
        std::vector<Sha1Digest> sources;  // in order, each in m_sources
    };
    std::deque<Entry>::iterator Lookup(const Sha1Digest& digest);
    void MakeLast(std::deque<Entry>::iterator entry);
    // Drops the first entries until the record is within its bounds (the
    // last one stays), and the sources that no entry names then.
    void Trim();
    size_t EncodedSize() const;

    std::deque<Entry> m_entries;  // those to go first first
    Sources m_sources;            // what the entries name, each once
    std::string m_path;
    bool m_unwritten = false;  // changed since the file was last written
};

}  // namespace velmora
