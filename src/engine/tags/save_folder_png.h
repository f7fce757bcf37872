// Pictures that tags write into the save folder as PNG files ("lysave",
// "savess"): one writer, so that both name and store them alike.
#pragma once
#include <cstdint>
#include <string>

namespace velmora {

class ISurface;

// Writes surface as a PNG file named file (".png" added when it has no
// extension) in the save folder, through a temporary file renamed into place,
// so that a failed write leaves an older file whole. A name that could leave
// the save folder is refused. True on failure.
[[nodiscard]] bool SavePngToSaveFolder(ISurface& surface, const std::string& file, int32_t charset);

}  // namespace velmora
