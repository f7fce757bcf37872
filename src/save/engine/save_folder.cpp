// Names in the save folder and reading a save file whole.
#include "save/engine/save_folder.h"

#include "resources/dynamic_variables.h"
#include "resources/file.h"
#include "resources/pack_file.h"

namespace velmora {

// With an empty "SaveDataPath" the name is returned as it is; else "folder/name", e.g. "save" and
// "saveg.dat" give "save/saveg.dat".
std::string InSaveFolder(const std::string& name) {
    const std::string folder = CDynamicVariables::GetInstance()->GetString("SaveDataPath");
    return folder.empty() ? name : folder + "/" + name;
}

bool ReadWholeFile(const std::string& name, int32_t charset, std::vector<uint8_t>& bytes) {
    CFile loose;
    loose.SetCharset(charset);
    CVelmoraPackFile packed;
    CFile* file = &loose;
    // Open returns true when it fails: the loose file under the save folder is tried first, then
    // the packs by the bare name.
    if (loose.Open(InSaveFolder(name))) {
        if (packed.Open(name)) return true;
        file = &packed;
    }
    const int32_t size = file->GetSize();
    if (size < 0) return true;
    bytes.resize(static_cast<size_t>(size));
    return file->Read(bytes.data(), bytes.size()) != bytes.size();
}

}  // namespace velmora
