// Names in the save folder and reading a save file whole.
#include "engine/save/save_folder.h"

#include "resources/dynamic_variables.h"
#include "resources/file.h"
#include "resources/pack_file.h"
#include "save/save_container.h"

namespace velmora {

std::string GetSaveFolder() { return CDynamicVariables::GetInstance()->GetString("SaveDataPath"); }

std::string InSaveFolder(const std::string& name) {
    const std::string folder = GetSaveFolder();
    // With no folder set, the name stays relative as given: "1.dat" stays "1.dat", never "/1.dat".
    return folder.empty() ? name : folder + "/" + name;
}

const char kSaveFileMissing[] = "it cannot be opened";

std::string FolderOf(const std::string& path) {
    const size_t separator = path.find_last_of("/\\");
    // Either separator counts: "a/b\c.dat" gives "a/b".
    return separator == std::string::npos ? "." : path.substr(0, separator);
}

const char* ReadSaveFile(const std::string& name, int32_t charset, std::vector<uint8_t>& bytes,
                         bool* fromPack) {
    // Cleared first, so that every return leaves it false unless a pack entry is read.
    if (fromPack) *fromPack = false;
    CFile loose;
    loose.SetCharset(charset);
    CVelmoraPackFile packed;
    CFile* file = &loose;
    if (loose.Open(InSaveFolder(name))) {
        // When the save folder has no such file, the packs are searched by the bare name, not the
        // name joined to the save folder.
        if (packed.Open(name)) return kSaveFileMissing;
        file = &packed;
        if (fromPack) *fromPack = !packed.GetPackName().empty();  // else a loose file of the game folder
    }
    const int32_t size = file->GetSize();
    if (size < 0) return kSaveFileMissing;
    // The size is checked before the buffer is resized, so no file can make the engine reserve
    // more memory than a container may take.
    if (static_cast<uint64_t>(size) > MaxSaveContainerSize()) return "it is larger than any save";
    bytes.resize(static_cast<size_t>(size));
    // A short read refuses the whole file.
    return file->Read(bytes.data(), bytes.size()) != bytes.size() ? "it could not be read whole" : nullptr;
}

}  // namespace velmora
