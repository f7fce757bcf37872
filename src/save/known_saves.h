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

#include "resources/digest.h"

namespace velmora {

class CKnownSaves {
public:
    using Sources = std::map<Sha1Digest, std::string>;  // each file's bytes by their digest

    static constexpr size_t kMostEntries = 256;  // the oldest go first
    static constexpr size_t kMostBytes = 16u << 20;  // of the record's file

    // Takes the record from the file at path ("" keeps it in memory only); a
    // file that cannot be used as the key could not, or that is damaged,
    // counts as none.
    void Open(const std::string& path);
    // The sources of the file whose bytes have this digest; null when it is not known.
    const Sources* Find(const Sha1Digest& digest) const;
    // Knows the bytes of the digest written, with their sources, and no
    // longer those of replaced (what the write replaced, when known); then
    // writes the record. True when it could not be written: it is known in
    // this run all the same.
    [[nodiscard]] bool Add(const Sha1Digest& written, const Sha1Digest* replaced, const Sources& sources);

    // The record's bytes, and back (true when damaged); for the file and its tests.
    std::string Encode() const;
    [[nodiscard]] bool Decode(const std::string& bytes);

private:
    struct Entry {
        Sha1Digest digest;
        Sources sources;
    };
    std::deque<Entry> m_entries;  // oldest first
    std::string m_path;
};

}  // namespace velmora
