// The game's scripts that a save from elsewhere is held to are read a piece
// at a time, a long script in parts too, and the pieces make what one read
// in a go makes.
#include <gtest/gtest.h>

#include <string>

#include "child_process.h"
#include "engine/save/save_fixture.h"
#include "platform/termination_signals.h"
#include "script/large_script.h"

namespace velmora::test {
namespace {

// What the read found: the scripts' names, and the tags kept by name.
std::string Found(const CSaveData::GameScripts& scripts) {
    std::string found;
    for (const std::string& name : scripts.names) found += name + "\n";
    for (const auto& [name, indices] : scripts.byName)
        for (const size_t index : indices) found += name + ": " + scripts.tags.at(index).ToString() + "\n";
    return found;
}

// Each read of a piece here has no time at all: it does the least it can,
// a step of the listing, a file opened, or a part of a script, parsed or
// looked through, so the long script's read spans many of them.
TEST_F(SaveTest, ALongScriptOfTheGameIsReadInPartsLikeTheFilesBeforeIt) {
    std::string text = LargeScript(2u << 20);
    for (int i = 0; i < 100; ++i) text += "[save file=slot" + std::to_string(i) + ".dat]\n";
    Write("long.iet", text);
    Write("short.iet", "[load file=slot1.dat]\n");
    ASSERT_TRUE(BootStopped("[stop]\n"));
    ASSERT_TRUE(Saves().ReadGameScripts(CSaveData::kAllScripts));
    const std::string whole = Found(Saves().GetGameScripts());
    ASSERT_NE(whole.find("long.iet\n"), std::string::npos);
    ASSERT_NE(whole.find("save: [save file=\"slot99.dat\"]"), std::string::npos);

    ResetEngine();
    ASSERT_TRUE(BootStopped("[stop]\n"));
    int pieces = 0, withinTheLongOne = 0;
    while (!Saves().ReadGameScripts(0)) {
        ASSERT_LT(++pieces, 100000);
        const CSaveData::GameScripts& scripts = Saves().GetGameScripts();
        if (scripts.reading && scripts.readingName == "long.iet") ++withinTheLongOne;
    }
    EXPECT_GT(withinTheLongOne, 10);
    EXPECT_EQ(Found(Saves().GetGameScripts()), whole);
}

// A script looked up by name on its own (a load that cannot wait finds a
// name spelt otherwise) is read whole, but a close stops that too: the name
// is not found and is left to read, so the scripts are not all read. In a
// child: the request cannot be taken back.
TEST_F(SaveTest, ALookUpThatACloseStopsLeavesTheScriptToRead) {
    Write("long.iet", LargeScript(2u << 20));
    ASSERT_TRUE(BootStopped("[stop]\n"));
    const std::string end = RunInChild([&] {
        platform::RequestTermination();
        Saves().ReadGameScript("long");
        const CSaveData::GameScripts& scripts = Saves().GetGameScripts();
        if (scripts.names.count("long.iet") || scripts.read) return 1;
        return !scripts.pending.empty() && scripts.pending.front().name == "long" ? 0 : 2;
    });
    EXPECT_EQ(end, "exit 0");
    Saves().ReadGameScript("long");  // without a close it is read
    EXPECT_EQ(Saves().GetGameScripts().names.count("long.iet"), 1u);
}

}  // namespace
}  // namespace velmora::test
