// The PNG writer of the tags that store pictures in the save folder.
#include "engine/tags/save_folder_png.h"

#include <cstdio>
#include <memory>

#include "graphics/png.h"
#include "graphics/surface.h"
#include "resources/dynamic_variables.h"
#include "resources/file.h"
#include "resources/file_name.h"

namespace velmora {

namespace {
constexpr uint32_t kFirstPngBlock = 102400;  // bytes; the writer doubles it as needed

// Writes bytes to name in the save folder. True on failure.
bool WriteToSaveFolder(const std::string& name, const uint8_t* bytes, size_t size, int32_t charset) {
    if (!IsNameConfined(name, charset)) return true;
    const std::string folder = CDynamicVariables::GetInstance()->GetString("SaveDataPath");
    CReplacingFile file;
    if (file.Open(folder.empty() ? name : folder + "/" + name, charset)) return true;
    if (std::fwrite(bytes, 1, size, file.GetStream()) != size) return true;  // the destructor discards it
    return file.Commit();
}
}  // namespace

bool SavePngToSaveFolder(ISurface& surface, const std::string& file, int32_t charset) {
    CPng::SBuffer buffer;
    buffer.data = std::make_unique<uint8_t[]>(kFirstPngBlock);
    buffer.capacity = kFirstPngBlock;
    CPng png;
    if (png.Save(surface, buffer, -1)) return true;
    std::string name = file;
    if (CFileName(name).GetExtension().empty()) name += ".png";
    return WriteToSaveFolder(name, buffer.data.get(), buffer.size, charset);
}

}  // namespace velmora
