// Which installed font file serves a face name that a game gives for a
// Windows system font: the scalable faces from fontconfig, and the table of
// Windows Japanese face names and the installed families that stand in for them.
#pragma once
#include <string>
#include <vector>

namespace velmora::platform {

// Windows face names (UTF-8) and the installed family each maps to.
struct FaceAlias {
    const char* windowsName;
    const char* family;
};
const std::vector<FaceAlias>& WindowsFaceAliases();
// Serves an alias whose own family is not installed.
extern const char kFallbackFamily[];

// One scalable face of an installed font file.
struct ScalableFace {
    std::vector<std::string> families;  // every family name the face is known by
    std::string file;
    int index = 0;       // face index in the file (collections hold several)
    int weight = 80;     // fontconfig's weight scale: 80 regular, 200 bold
    int slant = 0;       // 0 roman, else italic or oblique
};
// The installed scalable faces, read from fontconfig once per process.
const std::vector<ScalableFace>& ScalableFaces();

// The installed family that serves the name: the name itself when a scalable
// face of that family is installed (letter case aside), else an alias's
// target (or the fallback), else the nearest installed family, as Windows'
// font mapper stands one in for a name it does not know; empty when none is
// installed. standIn tells whether another family stands for the name.
std::string ResolveFaceFamily(const std::string& name, bool* standIn = nullptr);
// The face of the family nearest to the style; null when the family has no face.
const ScalableFace* FindStyledFace(const std::string& family, bool bold, bool italic);
// The first scalable face of fontconfig's fallback list for the family (for
// Japanese text, best match first) that has a glyph for the character; null
// when none has. The list is read once per family.
const ScalableFace* FindFallbackFace(const std::string& family, char32_t character);

}  // namespace velmora::platform
