// Reading and making the player's save-signing key.
#include "save/save_key.h"

#include <cstdio>
#include <filesystem>
#include <utility>

#include "platform/file_system.h"
#include "platform/random_bytes.h"
#include "platform/system_info.h"
#include "resources/read_names.h"

namespace velmora {
namespace {

constexpr char kNoFolder[] = "the system names no data folder for the player's save key";
constexpr char kMissing[] = "the player's save key does not exist yet";
constexpr char kUnreadable[] = "the player's save key cannot be read";
constexpr char kDamaged[] = "the player's save key file is damaged (it does not hold a key)";
constexpr char kNoRandom[] = "the system gave no random bytes for a new save key";
constexpr char kCannotMake[] = "the player's save key could not be made";

// Reads the file at path: null, else why not; missing tells a file that is not there.
const char* ReadKeyFile(const std::string& path, std::string& key, bool& missing) {
    std::FILE* file = platform::OpenFileForReading(path);
    std::error_code error;
    missing = file == nullptr && !std::filesystem::exists(std::filesystem::symlink_status(path, error));
    if (file == nullptr) return missing ? kMissing : kUnreadable;  // a folder, say, is there but no key
    std::string bytes(kSaveKeySize + 1, '\0');  // one more: a longer file is no key of ours
    const size_t read = std::fread(bytes.data(), 1, bytes.size(), file);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return kUnreadable;
    if (read != kSaveKeySize) return kDamaged;
    key = bytes.substr(0, kSaveKeySize);
    return nullptr;
}

}  // namespace

std::string SaveKeyPath() {
    std::string folder;
    if (platform::GetSpecialFolder(platform::CSIDL_LOCAL_APPDATA, folder)) return {};
    return folder + "/" + kEngineDataFolder + "/" + kSaveKeyName;
}

const char* ReadSaveKey(std::string& key) {
    const std::string path = SaveKeyPath();
    if (path.empty()) return kNoFolder;
    bool missing = false;
    return ReadKeyFile(path, key, missing);
}

const char* ReadOrMakeSaveKey(std::string& key) {
    const std::string path = SaveKeyPath();
    if (path.empty()) return kNoFolder;
    bool missing = false;
    const char* why = ReadKeyFile(path, key, missing);
    if (why == nullptr || !missing) return why;
    std::string fresh(kSaveKeySize, '\0');
    if (platform::FillRandomBytes(fresh.data(), fresh.size())) return kNoRandom;
    switch (platform::CreatePrivateFile(path, fresh.data(), fresh.size())) {
    case 0: key = std::move(fresh); return nullptr;
    case 1: return ReadKeyFile(path, key, missing);  // another run of the engine made it first
    default: return kCannotMake;
    }
}

}  // namespace velmora
