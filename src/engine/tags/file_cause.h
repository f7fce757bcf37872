// Why a file named by a tag was not loaded, in words for the log: no name
// given, no such file, or a file whose format or variant is not played. The
// name is looked up again, with each extension: a tag holds a CFileSearch
// across its load and the look for why, so that the folders are walked once.
#pragma once
#include <string>
#include <vector>

namespace velmora {

class CScriptBlock;

// The line of a file not loaded; its argument is the cause (UnloadedFileCause).
constexpr char kFileNotLoaded[] = "指定されたファイルは見つからないか、非対応形式です。 (%s)";

// The cause for the file named by the tag's attribute key; extensions are
// what a loader appends to a name it does not find (".ogg", ".wav").
std::string UnloadedFileCause(const CScriptBlock& tag, const std::string& key,
                              const std::vector<std::string>& extensions = {});
// The same for a picture that the image loaders just failed to load on this
// thread: what a loader noted (memory that ran short, a decode refused) is
// the cause then, not the file.
std::string UnloadedPictureCause(const CScriptBlock& tag, const std::string& key);
// Whether the name, or the name with one of the extensions, opens in the
// packs or loose in the game folder.
bool FileIsThere(const std::string& name, const std::vector<std::string>& extensions = {});
// What the head of a file shows it to be, when that is a kind the engine
// does not play ("a WAVE of 6 channels"); empty when nothing is known.
std::string DescribeUnplayedFormat(const std::string& head);

}  // namespace velmora
