// Several threads open and read entries while another empties the pack
// cache and changes magic paths, as the loader thread and the main thread do.
// `make test-tsan` runs this under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "pack_test_folder.h"
#include "resources/file_factory.h"

namespace velmora {
namespace {

// Four reader threads each open and fully read 60 names, mixing entries of root.pfs, entries of
// the folder pack bgm.pfs and a file reached through the "save" magic path, and compare every byte
// with what was written. A fifth thread, after every 8 new opens, clears the pack cache, remaps
// the "other" magic path and lists bgm.pfs, until all readers are done. Shared atomic counters
// carry the failures and the open count, which the test checks once every thread has joined.
constexpr int kReaders = 4;
constexpr int kOpensPerReader = 60;
constexpr int kOpensPerClear = 8;

TEST(PackThreaded, ReadersStayCorrectWhileTheCacheIsCleared) {
    PackTestFolder folder;
    std::vector<PackEntryData> rootEntries, folderEntries;
    for (uint32_t i = 0; i < 16; ++i) {
        rootEntries.push_back({"image\\" + std::to_string(i) + ".png", PatternBytes(3000 + 17 * i, i)});
        folderEntries.push_back({std::to_string(i) + ".ogg", PatternBytes(2000 + 13 * i, 100 + i)});
    }
    folder.WritePack("root.pfs", rootEntries, PackLayout{9});
    folder.WritePack("bgm.pfs", folderEntries, PackLayout{5});
    folder.Write("saves/slot.dat", "save data");
    SetMagicPath("save", "saves");

    std::atomic<int> opens{0};
    std::atomic<int> readersLeft{kReaders};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int reader = 0; reader < kReaders; ++reader) {
        threads.emplace_back([&, reader] {
            CVelmoraPackFileFactory factory;
            for (int n = 0; n < kOpensPerReader; ++n) {
                // Each reader starts at a different entry and steps through all 16; for example,
                // reader 2 on open 3 picks (14 + 3) % 16 = 1.
                const size_t i = (reader * 7 + n) % rootEntries.size();
                const std::shared_ptr<CFile> file = factory.Create();
                const bool fromFolder = n % 3 == 1, fromMagic = n % 5 == 4;
                // The magic path wins when both tests hold: n = 4 gives 4 % 3 == 1 and 4 % 5 == 4,
                // so it reads ":save/slot.dat".
                const std::string name = fromMagic     ? ":save/slot.dat"
                                         : fromFolder ? "bgm/" + folderEntries[i].name
                                                      : rootEntries[i].name;
                const std::string& expected = fromMagic     ? std::string("save data")
                                              : fromFolder ? folderEntries[i].bytes
                                                           : rootEntries[i].bytes;
                // A nonzero Open result counts as a failure, and reading in 1000-byte pieces makes
                // most reads cross the edge of a piece.
                if (file->Open(name) || ReadRest(*file, {1000}) != expected) ++failures;
                ++opens;
            }
            --readersLeft;
        });
    }
    threads.emplace_back([&] {
        CPackFile lister;
        std::vector<std::string> names;
        // The loop starts clearing only after 8 opens beyond the last clear, and it ends when the
        // last reader has decremented readersLeft.
        for (int seen = 0; readersLeft > 0;) {
            if (opens - seen < kOpensPerClear) {
                std::this_thread::yield();
                continue;
            }
            seen = opens;
            ClearPackCache();
            // Alternating the target by the parity of seen makes the magic path table change on
            // each clear while the readers resolve ":save".
            SetMagicPath("other", seen % 2 ? "saves" : "");
            if (lister.ListEntries("bgm.pfs", names) || names.size() != folderEntries.size()) ++failures;
        }
    });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures, 0);
    // Each reader must finish all of its opens, 4 × 60 = 240, so no reader stopped early.
    EXPECT_EQ(opens, kReaders * kOpensPerReader);
}

}  // namespace
}  // namespace velmora
