// The PNG writer of the tags that store pictures in the save folder.
#include "engine/tags/save_folder_png.h"

#include <memory>
#include <new>

#include "graphics/png.h"
#include "graphics/surface.h"
#include "engine/save/save_folder.h"
#include "resources/file_name.h"
#include "resources/replacing_file.h"

namespace velmora {

namespace {
constexpr uint32_t kFirstPngBlock = 102400;  // bytes; the writer doubles it as needed
}  // namespace

bool SavePngToSaveFolder(ISurface& surface, const std::string& file, int32_t charset, std::string& failure) {
    CPng::SBuffer buffer;  // without data the writer would only count the bytes
    buffer.data.reset(new (std::nothrow) uint8_t[kFirstPngBlock]);
    buffer.capacity = kFirstPngBlock;
    CPng png;
    if (!buffer.data || png.Save(surface, buffer, -1)) {
        failure = !buffer.data || buffer.lackedMemory ? "there was not enough memory for its PNG image"
                                                      : "its picture could not be made into a PNG image";
        return true;
    }
    std::string name = file;
    if (CFileName(name).GetExtension().empty()) name += ".png";
    CReplacingFile output;
    if (output.Open(GetSaveFolder(), name, charset, WrittenBytes::kComposed) || output.Write(buffer.data.get(), buffer.size) ||
        output.Commit()) {
        failure = output.GetFailure();
        return true;  // an unfinished file goes with output
    }
    return false;
}

}  // namespace velmora
