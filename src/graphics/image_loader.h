// The interface of one image decoder: it claims file-name extensions and
// decodes an open file into a surface.
#pragma once
#include <memory>
#include <string>
#include <vector>

namespace velmora {

class CFile;
class ISurface;

// Why the last load on this thread found no picture, as errno tells a C
// call's cause: a decoder notes where memory (a picture's pixels, its
// library's own) could not be had, and CImageLoaders clears the note as each
// load starts, so that the log can say "out of memory" rather than blame the file.
void NoteImageMemoryShortage();
[[nodiscard]] bool ImageLoadLackedMemory();

class IImageLoader {
public:
    virtual ~IImageLoader() = default;
    // Replaces the contents of extensions with the extensions claimed, without the dot.
    virtual void GetExtensions(std::vector<std::string>& extensions) = 0;
    // Decodes file (rewound by the loader) into surface, which it gives its
    // size and format through Create. True on failure; the surface is then
    // left as Create left it.
    [[nodiscard]] virtual bool Load(const std::shared_ptr<ISurface>& surface, const std::shared_ptr<CFile>& file) = 0;
};

}  // namespace velmora
