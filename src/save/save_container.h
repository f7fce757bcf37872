// The save container: "BOW", a kind byte, the version and the body's length,
// then the serializer body as one zlib stream. Writing goes through a
// temporary file; reading refuses a damaged file before anything uses it.
// Either throws std::bad_alloc when its memory, zlib's included, cannot be had.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "resources/digest.h"
#include "resources/serializer.h"

namespace velmora {

constexpr int32_t kSaveFileVersion = 1003;
constexpr char kSlotSave = 'S';
constexpr char kGlobalSave = 'G';
constexpr char kSystemSave = 'X';
// The largest body a save may hold, far above any real game's: a header
// claiming more is refused before any memory is taken, and a body that
// inflates past it is cut off there.
constexpr uint32_t kMaxSaveBodySize = 64u << 20;
// The largest container file that can hold such a body (header, and a stream
// of bytes that deflate could not shrink).
uint64_t MaxSaveContainerSize();

// The engine signs what it saves: after the zlib stream comes kSignatureMark
// and the HMAC-SHA1 of every byte before the mark under the player's key. A
// reader of the format stops at the stream's end and never sees it, and a
// container without it is the same container as before.
constexpr char kSignatureMark[4] = {'V', 'S', 'I', 'G'};
constexpr size_t kSignatureSize = sizeof kSignatureMark + sizeof(Sha1Digest);
// What a container read says of its signature.
struct SaveSignature {
    bool present = false;   // the stream is followed by a signature
    size_t signedSize = 0;  // the bytes it covers: all before the mark
    Sha1Digest mac{};
};

// Finishes the body (closes its root scope with the index) and writes the
// container to name inside folder through CReplacingFile (replacing_file.h),
// which refuses a name no save may take; with a signing key (not empty) it
// is signed. bufferHint is doubled while it is below the body's length. True
// on failure (a body above kMaxSaveBodySize among them: it could not be read
// back), with any old file left whole and the reason in *failure when given;
// else *written, when given, holds the SHA-1 of the bytes written.
[[nodiscard]] bool WriteSaveContainer(const std::string& folder, const std::string& name, int32_t charset,
                                      CSerializer& body, char kind, uint32_t& bufferHint,
                                      const std::string& signingKey, std::string* failure = nullptr,
                                      Sha1Digest* written = nullptr);

// Hands the body of a container's bytes to reader (tagged or legacy by the
// version), and what follows its stream to *signature when given. version
// is set as soon as the header reads "BOW", before its range is tested. Null
// when read; else why the bytes are refused (too short, not "BOW", a version
// outside 1000-1099, a body above kMaxSaveBodySize, a stream that does not
// end with exactly the stated length or is followed by anything but one
// signature, or a tagged body whose index trailer lies outside it).
[[nodiscard]] const char* ReadSaveContainer(const uint8_t* bytes, size_t size, CSerializer& reader, char& kind,
                                            int32_t& version, SaveSignature* signature = nullptr);
// Whether the signature read from bytes is that of key (an empty key signs nothing).
bool IsSignedWith(const uint8_t* bytes, const SaveSignature& signature, const std::string& key);
// Whether a container already read (so any signature is its last bytes) is signed with key.
bool IsFileSignedWith(const std::string& bytes, const std::string& key);

}  // namespace velmora
