// Pairing an intro with its loop part by name.
#include "sound/loop_part.h"

#include "resources/file.h"
#include "resources/file_name.h"
#include "sound/sound.h"
#include "sound/sound_notes.h"

namespace velmora {

std::shared_ptr<ISound> OpenLoopPart(const CFile& file, const ISound& intro,
                                     const std::function<std::shared_ptr<ISound>()>& makeSource) {
    const CFileName name(file.GetName());
    const std::string stem = name.GetPathWithoutExtension();
    // Only a lower-case "_a" pairs; a "_b" name never ends in "_a", so pairs do not chain.
    if (stem.size() < 2 || stem.compare(stem.size() - 2, 2, "_a") != 0) return nullptr;
    const std::string loopName = stem.substr(0, stem.size() - 2) + "_b." + name.GetExtension();

    std::shared_ptr<CFile> loopFile = file.Clone(false);
    if (!loopFile || loopFile->Open(loopName)) return nullptr;
    std::shared_ptr<ISound> loop = makeSource();
    // One without samples is none: looping nothing would leave the stream replaying its last halves.
    if (!loop || loop->Open(std::move(loopFile)) || loop->GetDataSize() == 0) return nullptr;
    if (loop->GetSampleRate() != intro.GetSampleRate() || loop->GetChannels() != intro.GetChannels() ||
        loop->GetBitsPerSample() != intro.GetBitsPerSample()) {
        const auto format = [](const ISound& sound) {
            return DescribeSoundFormat(sound.GetSampleRate(), sound.GetChannels(), sound.GetBitsPerSample());
        };
        NoteSoundPartRefused({loopName, 0, format(*loop), format(intro)});
        return nullptr;
    }
    return loop;
}

}  // namespace velmora
