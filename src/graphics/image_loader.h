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
// library's own) could not be had, or what it refused to decode, and
// CImageLoaders clears the note as each load starts, so that the log can
// give the true cause rather than blame the file. The first note of a load
// counts; its words (of static storage) follow "is there, but".
void NoteImageRefusal(const char* why);
void NoteImageMemoryShortage();  // "there is not enough memory to load it"
[[nodiscard]] const char* ImageLoadRefusal();  // the note, or null
[[nodiscard]] bool ImageLoadLackedMemory();    // whether the note is NoteImageMemoryShortage's
void ClearImageRefusal();  // before a decode that no CImageLoaders search starts
// Asked by decoders now and then: true, with the note "the game is ending",
// once it is, so that a long decode does not hold the close.
[[nodiscard]] bool IsImageDecodeToStop();

// What a picture is loaded for. A grey picture (one byte a pixel, format 0)
// is read as those values where it is a mask or a rule picture; shown as a
// picture it is opaque grey colour, so that every use that draws it, or
// reads its colours or alpha, sees the 32-bit form that other pictures have.
enum class EImageUse { kPicture, kMask };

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
