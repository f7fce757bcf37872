// Image loaders for the font fuzzers that decode only small images: each
// image is first decoded into a surface that refuses a large size, so that a
// crafted header cannot make the fuzzer allocate past its memory limit.
#pragma once
#include <memory>

#include "../graphics/small_surface.h"
#include "graphics/image_loaders.h"
#include "graphics/jpg.h"
#include "graphics/png.h"

namespace velmora {

template <typename TLoader>
class TSmallImageLoader : public IImageLoader {
public:
    void GetExtensions(std::vector<std::string>& extensions) override { m_loader.GetExtensions(extensions); }
    bool Load(const std::shared_ptr<ISurface>& surface, const std::shared_ptr<CFile>& file) override {
        return m_loader.Load(std::make_shared<CSmallSurface>(), file) || m_loader.Load(surface, file);
    }

private:
    TLoader m_loader;
};

inline std::shared_ptr<CImageLoaders> MakeSmallImageLoaders() {
    auto loaders = std::make_shared<CImageLoaders>(nullptr);
    (void)loaders->AddLoader(std::make_shared<TSmallImageLoader<CPng>>());
    (void)loaders->AddLoader(std::make_shared<TSmallImageLoader<CJpg>>());
    return loaders;
}

}  // namespace velmora
