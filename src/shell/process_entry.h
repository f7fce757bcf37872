// The whole life of the process: command line, settings, single instance,
// screen-saver switches, save folder, the main window and its message loop,
// the start-up error boxes, and the teardown in a fixed order.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace velmora {

using CommandLineMap = std::map<std::string, std::string>;

constexpr int32_t kExitStartupFailed = 1;  // the window could not be made or the engine could not boot

// Runs the program with the command line (without the program's name) and
// the window's show command. 0 after the message loop or a quiet end (a
// second instance, the screen-saver switches); kExitStartupFailed after a
// start-up error box.
int32_t ProcessMain(const std::string& commandLine, int32_t showCommand);

// Switches ("-" or "/" and a name) take the next word as their value unless
// it is another switch; other words are numbered "0", "1", ...; a value in
// double quotes or apostrophes may hold blanks. A later key replaces an earlier one.
void ParseCommandLine(const char* text, CommandLineMap& map);
// The program's arguments as one command line that ParseCommandLine reads
// back: an argument with blanks is quoted.
std::string JoinCommandLine(const std::vector<std::string>& arguments);
// UTF-8 text as Shift_JIS, for paths when the game's charset is Shift_JIS.
std::string Utf8ToAnsi(const std::string& text);
// The save folder from "ini.SavePath", "ini.SavePathCSIDL" and "ini.NoSave"
// (the game folder when there is no save path), its folders made unless
// saving is off. In the process charset.
std::string PrepareSaveFolder(const std::string& gameFolder);
// The text of the boot-error box, UTF-8. The paths are in the process
// charset. The root pack is " <OK>" when it mounts as a pack; its patches
// are listed when they exist as plain files.
std::string MakeBootErrorText(const std::string& rootPackPath, const std::string& gameDataPath,
                              const std::string& saveDataPath, const std::string& bootScript);

}  // namespace velmora
