// Conversions on several threads at once: each thread keeps converters of its own.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/charset.h"

namespace velmora::platform {
namespace {

TEST(CharsetThreaded, ThreadsConvertAtOnceWithoutDisturbingEachOther) {
    constexpr int kThreads = 4, kRounds = 2000;
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < kRounds; ++i) {
                std::string sjis, utf8;
                // Each text differs from every other thread's: thread t numbers its rounds from t
                // * 2000, so thread 1's first text ends in "2000". Converters mixed up between
                // threads would show another number.
                const std::string text = "\xE6\x97\xA5\xE6\x9C\xAC" + std::to_string(t * kRounds + i);  // 日本 + a number
                ConvertCodepage(text, Codepage::kUtf8, Codepage::kShiftJis, sjis);
                ConvertCodepage(sjis, Codepage::kShiftJis, Codepage::kUtf8, utf8);
                // The Shift_JIS bytes must begin with 日本's four bytes, and the round trip must
                // return the text exactly. Each thread counts only into its own slot, so no lock
                // is needed.
                if (utf8 != text || sjis.substr(0, 4) != "\x93\xFA\x96\x7B") ++wrong[static_cast<size_t>(t)];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    // Comparing whole vectors shows which thread went wrong.
    EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
}

}  // namespace
}  // namespace velmora::platform
