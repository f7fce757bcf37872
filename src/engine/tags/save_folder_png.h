// Pictures that tags write into the save folder as PNG files ("lysave",
// "savess"): one writer, so that both name and store them alike.
#pragma once
#include <cstdint>
#include <string>

namespace velmora {

class ISurface;

// Writes surface as a PNG file named file (".png" added when it has no
// extension) in the save folder, through CReplacingFile (replacing_file.h),
// so that a failed write leaves an older file whole and a name no writer may
// take is refused. True on failure, with the reason in failure.
[[nodiscard]] bool SavePngToSaveFolder(ISurface& surface, const std::string& file, int32_t charset,
                                       std::string& failure);

}  // namespace velmora
