// The causes behind "the file is missing or of a format not read".
#include "engine/tags/file_cause.h"

#include <algorithm>
#include <cstdint>

#include "graphics/image_loader.h"
#include "platform/file_system.h"
#include "resources/pack_file.h"
#include "resources/script_block.h"
#include "sound/wave.h"
#include "sound/wave_samples.h"

namespace velmora {

namespace {
// Returned both for a header that fails its own size checks and for one whose format, bits and
// channels all pass the checks below.
constexpr char kIncoherentWave[] = "a WAVE whose header does not hold together";
constexpr char kPlayedForms[] = " (PCM of 8, 16, 24 or 32 bits and floats of 32 or 64 are played)";

// Reads size bytes at at as a little-endian number; bytes past the end of the string count as
// zero, so a short head gives a smaller value instead of reading out of range. For example, bytes
// 0x10 0x00 at 34 give 16.
uint32_t Little(const std::string& bytes, size_t at, size_t size) {
    uint32_t value = 0;
    for (size_t i = 0; i < size && at + i < bytes.size(); ++i)
        value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

// The first bytes of the file, or false when it does not open.
bool ReadHead(const std::string& name, std::string& head) {
    CVelmoraPackFile file;
    // A nonzero result from Open is taken as the file not opening.
    if (file.Open(name)) return false;
    head.resize(64);
    // Trimmed to the bytes actually read, so a file shorter than 64 bytes leaves a shorter head
    // for the size checks in DescribeUnplayedFormat.
    head.resize(file.Read(head.data(), head.size()));
    return true;
}
}  // namespace

std::string DescribeUnplayedFormat(const std::string& head) {
    // Plain RIFF WAVE layout: format tag at 20, channel count at 22, bits per sample at 34, so 36
    // bytes are needed before any field is read.
    if (head.size() >= 36 && head.compare(0, 4, "RIFF") == 0 && head.compare(8, 8, "WAVEfmt ") == 0) {
        uint32_t format = Little(head, 20, 2);
        const uint32_t channels = Little(head, 22, 2), bits = Little(head, 34, 2);
        // What the players take: PCM of 8 to 32 bits or floats of 32 or 64
        // in one or two channels, the header plain or extensible (the
        // sub-format's GUID at byte 44).
        if (format == kWaveExtensible) {
            // A format chunk too short for the GUID, or a file that ends before it, names no sub-format.
            if (Little(head, 16, 4) < 40 || head.size() < 60) return kIncoherentWave;
            // The GUID fills bytes 44 to 59, which the check for 60 bytes above keeps inside the
            // head.
            uint8_t guid[16] = {};
            for (size_t i = 0; i < sizeof guid; ++i) guid[i] = static_cast<uint8_t>(Little(head, 44 + i, 1));
            // A zero from WaveSubFormat is handled as a GUID it does not name.
            format = WaveSubFormat(guid);
            if (format == 0)
                return std::string("an extensible WAVE of a sub-format that is neither PCM nor float") + kPlayedForms;
            if (format != kWaveFormatPcm && format != kWaveFormatFloat)
                return "an extensible WAVE of sub-format " + std::to_string(format) + ", neither PCM nor float" +
                       kPlayedForms;
        } else if (format != kWaveFormatPcm && format != kWaveFormatFloat) {
            return "a WAVE of format " + std::to_string(format) + ", neither PCM nor float" + kPlayedForms;
        }
        EWaveSamples form;
        // Format and bit depth are judged together, so 32-bit PCM and 32-bit float are told apart.
        if (!FindWaveSamples(static_cast<uint16_t>(format), static_cast<uint16_t>(bits), form))
            return "a WAVE of " + std::to_string(bits) + (format == kWaveFormatFloat ? "-bit floats" : "-bit samples") +
                   kPlayedForms;
        if (channels < 1 || channels > 2)
            return "a WAVE of " + std::to_string(channels) + " channels (only 1 or 2 are played)";
        return kIncoherentWave;
    }
    // RF64 and the other signatures are tested only when the RIFF test above fails; compare clamps
    // to the head's length, so an empty or short head simply matches none.
    if (head.compare(0, 4, "RF64") == 0) return "an RF64 WAVE, whose sizes take 64 bits (only RIFF WAVE is played)";
    if (head.compare(0, 4, "OggS") == 0) return "an Ogg file that does not decode as Vorbis or Theora";
    if (head.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) return "a PNG that does not decode";
    if (head.compare(0, 3, "\xFF\xD8\xFF") == 0) return "a JPEG that does not decode";
    if (head.compare(0, 4, "8BPS") == 0) return "a PSD of a kind not read";
    return {};
}

bool FileIsThere(const std::string& name, const std::vector<std::string>& extensions) {
    std::string head;
    // The bare name is tried first, then each extension in order; the first that opens ends the
    // search.
    if (ReadHead(name, head)) return true;
    for (const std::string& extension : extensions)
        if (ReadHead(name + extension, head)) return true;
    return false;
}

namespace {
std::string Cause(const CScriptBlock& tag, const std::string& key, const std::vector<std::string>& extensions,
                  const char* refusal) {
    const std::string& name = tag.GetAttribute(key);
    if (name.empty()) {
        // A key of the same letters in another order is mostly the one meant (flie=).
        std::string letters = key;
        // Sorting both keys finds anagrams: "file" and "flie" both sort to "efil". The other !=
        // key test skips the key itself when it is present with an empty value.
        std::sort(letters.begin(), letters.end());
        for (const auto& [other, value] : tag.GetAttributes()) {
            std::string its = other;
            std::sort(its.begin(), its.end());
            if (other != key && its == letters) return "no \"" + key + "\" given; is \"" + other + "\" meant?";
        }
        return "no \"" + key + "\" given";
    }
    // Checked before any open, so an overlong name is never looked up.
    if (name.size() > platform::kMaxPathBytes)
        return "its name is " + std::to_string(name.size()) + " bytes long, more than the " +
               std::to_string(platform::kMaxPathBytes) + " a file's name may have";
    // found keeps the name that opened, so the message names "bgm.ogg" when "bgm" opened only with
    // ".ogg".
    std::string head, found = name;
    bool exists = ReadHead(name, head);
    for (size_t i = 0; !exists && i < extensions.size(); ++i) {
        found = name + extensions[i];
        exists = ReadHead(found, head);
    }
    if (!exists) return "no file \"" + name + "\" in the packs nor loose in the game folder";
    // Once the file exists, a refusal noted by the loader takes the place of any description of
    // the head.
    if (refusal != nullptr) return "\"" + found + "\" is there, but " + refusal;
    const std::string kind = DescribeUnplayedFormat(head);
    return "\"" + found + "\" is there, but " + (kind.empty() ? "not in a format that is read" : "it is " + kind);
}

}  // namespace

std::string UnloadedFileCause(const CScriptBlock& tag, const std::string& key,
                              const std::vector<std::string>& extensions) {
    return Cause(tag, key, extensions, nullptr);
}

std::string UnloadedPictureCause(const CScriptBlock& tag, const std::string& key) {
    // No extensions are tried for pictures, and the loader's refusal from this thread, when not
    // null, becomes the cause.
    return Cause(tag, key, {}, ImageLoadRefusal());
}

}  // namespace velmora
