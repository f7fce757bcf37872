// The one list of files that the engine reads as code or as its settings:
// the names its readers open, and what a file's name makes the engine take
// it for. The check that every writer goes through (CheckWrittenName,
// replacing_file.h) refuses each kind here, so that a save, a download or a
// copy stays data and is never run or read as settings.
#pragma once
#include <cstdint>
#include <string>

#include "platform/system_info.h"

namespace velmora {

// Names and parts of names that the readers open.
constexpr char kSystemIniName[] = "system.ini";  // the settings, read at start
constexpr char kTagIniName[] = "tag.ini";        // the tag parser's settings
constexpr char kScriptExtension[] = ".iet";      // tag scripts; a loose file runs only under such a name
constexpr char kPackExtension[] = ".pfs";        // the root pack and folder packs
constexpr int32_t kPatchCount = 1000;            // patch packs: a pack's name and ".000" to ".999"
constexpr char kLuaExtension[] = ".lua";         // include runs a loose file only under such a name
// The key that signs the player's saves, and the record of what the engine
// wrote unsigned: in a folder of the engine's own in the user's data folder,
// never beside a game; refused to every writer, so that no folder layout
// lets a write reach them.
using platform::kEngineDataFolder;
constexpr char kSaveKeyName[] = "save-signing.key";
constexpr char kKnownSavesName[] = "save-signing.known";

// What the engine takes a file for by the last part of its name ('/' or '\'
// between folders), in any letter case.
enum class ReadAs {
    kNothing,
    kScript,      // "*.iet"
    kSettings,    // "system.ini", "tag.ini"
    kPack,        // "*.pfs": the root pack, a folder pack
    kPatchPack,   // "*.000" to "*.999": a patch of any pack, the program's included
    kFolderPack,  // no '.' at all: a folder pack named like its folder without ".pfs"
    kProgram,     // the program's own file, which may carry the root pack
    kPlugin,      // "*.dll", "*.so" and versioned forms "*.so.*" (libx.so.1)
    kLua,         // "*.lua"
    kSaveKey,     // the save-signing key and the record beside it
};
ReadAs ClassifyName(const std::string& name);
// Who composes the bytes a writer puts in a file. A pack begins with bytes
// of its own choosing, so the names a pack could take (no '.', ".000" to
// ".999") are refused only to writers of bytes from outside; what the engine
// composes begins with a header of its own and is never mounted.
enum class WrittenBytes {
    kFromOutside,  // downloads ("httpget", "httppost", "unison") and the "file" tag's copies
    kComposed,     // saves, captures, glyph caches
};
// Why a file of that kind must not be written with such bytes, in words
// that follow "since"; null when it may (kNothing always may).
const char* DescribeReadAs(ReadAs kind, WrittenBytes bytes);

bool IsScriptFileName(const std::string& name);  // "*.iet"
bool IsLuaFileName(const std::string& name);     // "*.lua"
// A name that "callnative" loads: ".dll" (loaded as ".so") or ".so".
bool IsPluginFileName(const std::string& name);

}  // namespace velmora
