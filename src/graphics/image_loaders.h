// The registry of image loaders: opens image files by name through a file
// factory and hands each to the loader of its extension, with fallbacks.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "graphics/image_loader.h"

namespace velmora {

class CFileFactory;

class CImageLoaders : public IImageLoader {
public:
    explicit CImageLoaders(std::shared_ptr<CFileFactory> fileFactory);
    ~CImageLoaders() override;

    void GetExtensions(std::vector<std::string>& extensions) override {}  // claims none itself
    // Offers file to every loader in registration order; false at the first success.
    [[nodiscard]] bool Load(const std::shared_ptr<ISurface>& surface, const std::shared_ptr<CFile>& file) override;
    // Appends a loader; an empty pointer returns true, a loader already
    // registered is kept once and returns false.
    [[nodiscard]] virtual bool AddLoader(const std::shared_ptr<IImageLoader>& loader);
    // Loads the image called name: by the loader of its extension (matched
    // exactly, case included), else by any loader, else as name + "." + each
    // claimed extension in turn, until a loader notes why it did not load it
    // (image_loader.h). A grey image loaded as a picture becomes opaque
    // colour (format 1); as a mask it keeps format 0. True when nothing could
    // read it; ImageLoadRefusal then tells any cause other than the file's bytes.
    [[nodiscard]] virtual bool LoadFile(const std::shared_ptr<ISurface>& surface, const std::string& name,
                                        EImageUse use);
    // The size of the image called name, found as LoadFile finds it, read
    // from its header without decoding its pixels. True when nothing could
    // read it, as for LoadFile.
    [[nodiscard]] bool ReadSize(const std::string& name, int& width, int& height);

private:
    std::shared_ptr<CFileFactory> m_fileFactory;
    std::vector<std::shared_ptr<IImageLoader>> m_loaders;  // in registration order
};

}  // namespace velmora
