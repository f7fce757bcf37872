// File factories.
#include "resources/file_factory.h"

#include "resources/pack_file.h"

namespace velmora {

CFileFactory::~CFileFactory() = default;

// Each call makes a new, unopened pack file, handed back through a shared pointer.
std::shared_ptr<CFile> CVelmoraPackFileFactory::Create() { return std::make_shared<CVelmoraPackFile>(); }

}  // namespace velmora
