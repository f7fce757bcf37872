// What the host says about the running program and the system: the
// executable's path, the user's folders and the operating system's version.
#pragma once
#include <cstdint>
#include <string>

namespace velmora::platform {

// Special-folder numbers, as the engine's settings name them.
enum : int32_t {
    CSIDL_DESKTOP = 0x0000,
    CSIDL_PERSONAL = 0x0005,  // documents
    CSIDL_MYMUSIC = 0x000D,
    CSIDL_MYVIDEO = 0x000E,
    CSIDL_DESKTOPDIRECTORY = 0x0010,
    CSIDL_APPDATA = 0x001A,
    CSIDL_LOCAL_APPDATA = 0x001C,
    CSIDL_COMMON_APPDATA = 0x0023,
    CSIDL_WINDOWS = 0x0024,
    CSIDL_SYSTEM = 0x0025,
    CSIDL_MYPICTURES = 0x0027,
    CSIDL_PROFILE = 0x0028,
    CSIDL_COMMON_DOCUMENTS = 0x002E,
};

// The full path of the running executable, UTF-8, of any length; empty when the host cannot tell.
// It is the path the program was started by (a symbolic link stays a link,
// so the link's folder is the game's), else the file the system ran.
std::string GetModuleFileName();
// Records the path the program was started by (its argv[0]); one with no
// '/' was found on the PATH and is not used.
void SetStartedPath(const std::string& path);

// The engine's own folder in the player's data folder (CSIDL_LOCAL_APPDATA):
// what the engine keeps for the player alone (the save key, the locks).
constexpr char kEngineDataFolder[] = "velmora";

// The folder of a CSIDL number, UTF-8, without a trailing '/'. The user's
// folders come from the XDG settings (user-dirs.dirs, XDG_DATA_HOME), else
// lie in the home folder; application data of every kind is XDG_DATA_HOME.
// True on failure: an unknown number, a Windows system folder, or no
// absolute home folder. The file-system root is never an answer.
[[nodiscard]] bool GetSpecialFolder(int32_t csidl, std::string& path);

// The major and minor numbers of the kernel release (uname); true on failure.
[[nodiscard]] bool GetOsVersion(int32_t& major, int32_t& minor);

}  // namespace velmora::platform
