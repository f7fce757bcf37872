// Lines on standard error kept back while they repeat.
#include "platform/repeated_lines.h"

#include <cstdio>

namespace velmora::platform {

// A kind's first line always passes; after that, a line within kRepeatQuiet of the last one passed
// is only counted. The next one passed carries that count in note, and the quiet time restarts
// from it: three held back, then one 12 s after the last passed, gives " (3 more like it in the 12
// s before, not written)".
bool CRepeatedLines::Admit(const std::string& kind, std::chrono::steady_clock::time_point now, std::string& note) {
    note.clear();
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto [entry, first] = m_repeats.try_emplace(kind, SRepeats{now, 0});
    SRepeats& repeat = entry->second;
    if (!first && now - repeat.said < kRepeatQuiet) {
        ++repeat.unsaid;
        return false;
    }
    if (repeat.unsaid > 0) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - repeat.said).count();
        note = " (" + std::to_string(repeat.unsaid) + " more like it in the " + std::to_string(seconds) +
               " s before, not written)";
    }
    repeat = SRepeats{now, 0};
    return true;
}

CRepeatedLines& RepeatedLines() {
    static auto* lines = new CRepeatedLines;  // never destroyed: threads may write until the process ends
    return *lines;
}

void WriteRepeatedLine(const std::string& kind, const std::string& line) {
    std::string note;
    if (RepeatedLines().Admit(kind, std::chrono::steady_clock::now(), note))
        std::fprintf(stderr, "%s%s\n", line.c_str(), note.c_str());
}

}  // namespace velmora::platform
