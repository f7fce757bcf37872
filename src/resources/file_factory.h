// Makers of closed files, for readers that open files themselves (image
// loaders, fonts, sound).
#pragma once
#include <memory>

#include "resources/file.h"

namespace velmora {

class CFileFactory {
public:
    virtual ~CFileFactory();
    virtual std::shared_ptr<CFile> Create() = 0;  // a new, closed file
};

// Makes CVelmoraPackFile objects: loose files, pack entries and magic paths.
class CVelmoraPackFileFactory : public CFileFactory {
public:
    std::shared_ptr<CFile> Create() override;
};

}  // namespace velmora
