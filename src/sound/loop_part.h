// The loop part of an intro: "name_a.ext" is followed by "name_b.ext".
#pragma once
#include <functional>
#include <memory>

namespace velmora {

class CFile;
class ISound;

// When the name file was opened under ends in "_a" before its extension,
// opens the "_b" file beside it (a new file of the same class) as a new
// source made by makeSource. Empty when the name does not pair or the loop
// part does not open, holds no samples, or is of another rate, channel count
// or sample size than the intro (noted: NoteSoundPartRefused): the intro then
// plays as an ordinary sound.
std::shared_ptr<ISound> OpenLoopPart(const CFile& file, const ISound& intro,
                                     const std::function<std::shared_ptr<ISound>()>& makeSource);

}  // namespace velmora
