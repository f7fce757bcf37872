// Lines on standard error that an event may write again and again (an X
// error of a request made every frame, a sound played while no device
// opens): the first of a kind is written, then at most one every few
// seconds, which says how many were kept back, so that standard error does
// not grow without bound.
#pragma once
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace velmora::platform {

constexpr auto kRepeatQuiet = std::chrono::seconds(5);

class CRepeatedLines {
public:
    // Whether a line of this kind may be written at now; when repeats were
    // kept back since the last one, note gets " (N more like it in the S s
    // before, not written)" to end it with, else it is emptied. Safe on any thread.
    bool Admit(const std::string& kind, std::chrono::steady_clock::time_point now, std::string& note);

private:
    struct SRepeats {
        std::chrono::steady_clock::time_point said;  // when its last line was written
        uint64_t unsaid = 0;                         // repeats since that line
    };
    std::mutex m_mutex;
    std::map<std::string, SRepeats> m_repeats;
};

// Writes line and a newline to standard error, kept back as the process's
// one CRepeatedLines says for its kind.
void WriteRepeatedLine(const std::string& kind, const std::string& line);
// The process's one CRepeatedLines, for a writer that builds its line only when admitted.
CRepeatedLines& RepeatedLines();

}  // namespace velmora::platform
