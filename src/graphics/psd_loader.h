// Photoshop documents: the merged image into one surface, or each layer into
// an image layer of its own. Read: 8 bits per channel, RGB, raw or PackBits
// channels, layers without user masks.
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "graphics/image_loader.h"

namespace velmora {

class IGraphicsRenderer;
class ILayer;
class ISurface;

class CPsdLoader : public IImageLoader {
public:
    using LayerList = std::vector<std::pair<std::string, std::shared_ptr<ILayer>>>;

    // removeWhiteMatte: colours of half-transparent pixels were blended with
    // white when saved; take the white back out.
    explicit CPsdLoader(bool removeWhiteMatte = false) : m_removeWhiteMatte(removeWhiteMatte) {}
    ~CPsdLoader() override;

    void GetExtensions(std::vector<std::string>& extensions) override;  // "psd", "PSD"
    // The merged image: 3 channels give format 1, 4 channels format 2. True on
    // failure: no PSD, not 8-bit RGB, an empty picture, an unknown compression,
    // or a file too short for its picture.
    [[nodiscard]] bool Load(const std::shared_ptr<ISurface>& surface, const std::shared_ptr<CFile>& file) override;
    // Replaces layers with one (name, layer) per layer record, in file order,
    // each made by renderer with its own surface, position, opacity and blend
    // mode (screen and multiply; any other blend is drawn as normal). width and
    // height get the document's size. True on failure, with layers empty.
    [[nodiscard]] virtual bool LoadLayers(LayerList& layers, int& width, int& height,
                                          const std::shared_ptr<CFile>& file,
                                          const std::shared_ptr<IGraphicsRenderer>& renderer);

private:
    // Opaque when no pixel has alpha; with the matte removal, un-blends the
    // half-transparent pixels from white.
    void TreatAlpha(ISurface& surface) const;

    bool m_removeWhiteMatte;
};

}  // namespace velmora
