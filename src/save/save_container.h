// The save container: "BOW", a kind byte, the version and the body's length,
// then the serializer body as one zlib stream. Writing goes through a
// temporary file; reading refuses a damaged file before anything uses it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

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

// Finishes the body (closes its root scope with the index) and writes the
// container to name inside folder through CReplacingFile (replacing_file.h),
// which refuses a name no save may take. bufferHint is doubled while it is
// below the body's length. True on failure (a body above kMaxSaveBodySize
// among them: it could not be read back), with any old file left whole and
// the reason in *failure when given.
[[nodiscard]] bool WriteSaveContainer(const std::string& folder, const std::string& name, int32_t charset,
                                      CSerializer& body, char kind, uint32_t& bufferHint,
                                      std::string* failure = nullptr);

// Hands the body of a container's bytes to reader (tagged or legacy by the
// version). version is set as soon as the header reads "BOW", before its
// range is tested. Null when read; else why the bytes are refused (too short,
// not "BOW", a version outside 1000-1099, a body above kMaxSaveBodySize, a
// stream that does not end with exactly the stated length or has bytes after
// its end, or a tagged body whose index trailer lies outside it).
[[nodiscard]] const char* ReadSaveContainer(const uint8_t* bytes, size_t size, CSerializer& reader, char& kind,
                                     int32_t& version);

}  // namespace velmora
