/*
 * Checks the process-wide globals: their starting values, and that ReleaseProcessGlobals runs the
 * release callbacks registered in its slots, clears the magic path map, and does nothing more when
 * called again.
 */
#include "resources/globals.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmora {
namespace {

TEST(Globals, InitialValues) {
    EXPECT_EQ(g_rootPackName, "root.pfs");
    EXPECT_EQ(g_folderPackExtension, ".pfs");
    EXPECT_EQ(g_charset, 0);
}

TEST(Globals, ReleasedInReverseOrderOfConstruction) {
    std::vector<int> order;
    // The callbacks must run in the order window list, plugin modules, shared sound device.
    RegisterGlobalRelease(GlobalSlot::kWindowList, [&] { order.push_back(3); });
    RegisterGlobalRelease(GlobalSlot::kPluginModules, [&] { order.push_back(2); });
    RegisterGlobalRelease(GlobalSlot::kSharedSoundDevice, [&] { order.push_back(1); });
    g_magicPaths[":a"] = "/x";
    ReleaseProcessGlobals();
    EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
    EXPECT_TRUE(g_magicPaths.empty());
    ReleaseProcessGlobals();  // a second call finds nothing left to release
    EXPECT_EQ(order.size(), 3u);
}

}  // namespace
}  // namespace velmora
