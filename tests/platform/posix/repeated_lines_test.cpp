// A line that repeats is written once, then at most once every few seconds,
// saying how many were kept back; each kind counts on its own.
#include "platform/repeated_lines.h"

#include <gtest/gtest.h>

namespace velmora::platform {
namespace {

TEST(RepeatedLinesTest, ALineIsWrittenOnceThenWithTheCountOfThoseKeptBack) {
    using std::chrono::milliseconds;
    CRepeatedLines lines;
    const auto start = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    const struct {
        const char* kind;
        int at;  // ms after the start
        bool written;
        const char* note;
    } kCases[] = {
        {"sound", 0, true, ""},
        {"sound", 100, false, ""},
        {"sound", 4999, false, ""},
        {"X error", 4999, true, ""},  // another kind is its own
        {"sound", 5000, true, " (2 more like it in the 5 s before, not written)"},
        {"sound", 5001, false, ""},
        {"sound", 12000, true, " (1 more like it in the 7 s before, not written)"},
        {"sound", 20000, true, ""},  // nothing kept back since the last
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.kind << " at " << c.at);
        std::string note = "stale";
        EXPECT_EQ(lines.Admit(c.kind, start + milliseconds(c.at), note), c.written);
        EXPECT_EQ(note, c.note);
    }
}

}  // namespace
}  // namespace velmora::platform
