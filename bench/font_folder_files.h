// The installed IPA Gothic file as a game's font data: a factory whose files
// open names inside the font folder, for benchmarks through FreeType faces.
#pragma once
#include <memory>
#include <string>

#include "resources/file.h"
#include "resources/file_factory.h"

namespace velmora::bench {

// A game names its font file as a face, "ipag.ttf" here; fonts-ipafont-gothic installs it.
inline const char kFontFolder[] = "/usr/share/fonts/opentype/ipafont-gothic/";
inline const char kFontFace[] = "ipag.ttf";

class CFontFolderFiles : public CFileFactory {
public:
    class CFontFile : public CFile {
    public:
        bool Open(const std::string& name) override { return CFile::Open(kFontFolder + name); }
    };
    std::shared_ptr<CFile> Create() override { return std::make_shared<CFontFile>(); }
};

}  // namespace velmora::bench
