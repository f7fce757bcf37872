// What the engine takes a file for by its name.
#include "resources/read_names.h"

#include <cstring>

#include "platform/system_info.h"

namespace velmora {
namespace {

// The last part of name, its ASCII letters in lower case (names match in any case).
std::string LastPartLowered(const std::string& name) {
    // Keeps only what follows the last '/' or '\', so "Data\System.INI" becomes "System.INI" and
    // then "system.ini".
    std::string last = name.substr(name.find_last_of("/\\") + 1);  // npos + 1 is 0
    // Only the bytes 'A' to 'Z' change; bytes of 0x80 and above are left as they are.
    for (char& c : last)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return last;
}

// The size test comes first, so compare is never given a start before the text's beginning:
// "x.iet" against ".iet" compares from index 1.
bool EndsWith(const std::string& text, const char* ending) {
    const size_t length = std::strlen(ending);
    return text.size() >= length && text.compare(text.size() - length, length, ending) == 0;
}

// ".000" to ".999" at the end: the form of a patch pack's name.
bool EndsWithPatchNumber(const std::string& last) {
    const size_t n = last.size();
    // "data.pfs.001" has n = 12 and a '.' at index 8, so its last three bytes are checked as
    // digits; "data.1000" has '1' at n - 4 and fails.
    if (n < 4 || last[n - 4] != '.') return false;
    for (size_t i = n - 3; i < n; ++i)
        if (last[i] < '0' || last[i] > '9') return false;
    return true;
}

// The program's own file name, lowered; empty when the host cannot tell.
const std::string& ProgramName() {
    // Worked out once, on the first call; later calls return the same string.
    static const std::string name = LastPartLowered(platform::GetModuleFileName());
    return name;
}

}  // namespace

// The tests run in order and the first match wins, so "x.iet.000" is a patch pack and "libx.so.1"
// a plug-in.
ReadAs ClassifyName(const std::string& name) {
    const std::string last = LastPartLowered(name);
    if (last == kSystemIniName || last == kTagIniName) return ReadAs::kSettings;
    if (last == kSaveKeyName || last == kKnownSavesName) return ReadAs::kSaveKey;
    // A name ending in '/' has an empty last part, which would otherwise equal an empty program
    // name.
    if (!ProgramName().empty() && last == ProgramName()) return ReadAs::kProgram;
    if (EndsWith(last, kScriptExtension)) return ReadAs::kScript;
    if (EndsWith(last, kLuaExtension)) return ReadAs::kLua;
    if (EndsWith(last, kPackExtension)) return ReadAs::kPack;
    if (EndsWith(last, ".dll") || EndsWith(last, ".so") || last.find(".so.") != std::string::npos)
        return ReadAs::kPlugin;
    if (EndsWithPatchNumber(last)) return ReadAs::kPatchPack;
    // An empty last part also lands here, as a folder pack.
    if (last.find('.') == std::string::npos) return ReadAs::kFolderPack;
    return ReadAs::kNothing;
}

const char* DescribeReadAs(ReadAs kind, WrittenBytes bytes) {
    const bool composed = bytes == WrittenBytes::kComposed;
    switch (kind) {
    case ReadAs::kNothing: return nullptr;
    case ReadAs::kScript: return "the engine would run it as a tag script";
    case ReadAs::kSettings: return "the engine reads its settings from a file of this name";
    case ReadAs::kPack: return "the engine would mount it as a pack";
    case ReadAs::kPatchPack: return composed ? nullptr : "the engine would mount it as a patch pack";
    case ReadAs::kFolderPack:
        return composed ? nullptr : "the engine would mount a file without an extension as a folder pack";
    case ReadAs::kProgram: return "it is the program itself";
    case ReadAs::kPlugin: return "the engine would load it as a plug-in library";
    case ReadAs::kLua: return "Lua's include would run it";
    case ReadAs::kSaveKey: return "the engine keeps the player's save key, and what it knows of their saves, under this name";
    }
    // Reached only for a value that is none of the enum's members.
    return nullptr;
}

bool IsScriptFileName(const std::string& name) { return EndsWith(LastPartLowered(name), kScriptExtension); }

bool IsLuaFileName(const std::string& name) { return EndsWith(LastPartLowered(name), kLuaExtension); }

bool IsPluginFileName(const std::string& name) {
    const std::string last = LastPartLowered(name);
    return EndsWith(last, ".dll") || EndsWith(last, ".so");
}

}  // namespace velmora
