// Host names looked up on worker threads: answers reach the thread that
// looks, no more than the bound run at once, and lookups given up end on
// their own.
#include "net/host_lookup.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "net/client_socket.h"
#include "thread_refusal.h"

namespace velmora {
namespace {

// Waits (bounded) until no worker runs; false when some still do.
bool AllEnded() {
    for (int round = 0; round < 5000 && CHostLookup::CountRunning() != 0; ++round) usleep(1000);
    return CHostLookup::CountRunning() == 0;
}

TEST(HostLookupThreadedTest, ManyLookupsRunBesideTheCallerWithinTheirBound) {
    ASSERT_TRUE(AllEnded());
    // "localhost" comes from the hosts file: no name server is asked.
    std::vector<std::unique_ptr<CHostLookup>> lookups;
    for (int i = 0; i < 3 * CHostLookup::kMaximumRunning; ++i)
        lookups.push_back(std::make_unique<CHostLookup>("localhost", static_cast<uint16_t>(8000 + i)));
    std::vector<bool> done(lookups.size(), false);
    int32_t mostRunning = 0;
    for (int round = 0; round < 5000 && std::count(done.begin(), done.end(), false) != 0; ++round) {
        for (size_t i = 0; i < lookups.size(); ++i) {
            if (done[i]) continue;
            int32_t error = -1;
            platform::AddressList addresses;
            if (!lookups[i]->Look(error, addresses)) continue;
            done[i] = true;
            EXPECT_EQ(error, 0);
            EXPECT_NE(addresses, nullptr);
        }
        mostRunning = std::max(mostRunning, CHostLookup::CountRunning());
        usleep(200);
    }
    EXPECT_EQ(std::count(done.begin(), done.end(), false), 0);
    EXPECT_LE(mostRunning, CHostLookup::kMaximumRunning);

    // Lookups dropped while under way end on their own.
    for (int i = 0; i < CHostLookup::kMaximumRunning; ++i) {
        CHostLookup dropped("localhost", 80);
        int32_t error = 0;
        platform::AddressList addresses;
        (void)dropped.Look(error, addresses);
    }
    EXPECT_TRUE(AllEnded());
}

// A lookup the system gives no thread (a cap on threads) fails at once, as
// a resolver that asks to be asked again does, and keeps no place of the bound.
TEST(HostLookupThreadedTest, ALookupWithoutAThreadFailsAsOneToBeAskedAgain) {
    ASSERT_TRUE(AllEnded());
    test::ScopedThreadRefusal refusal("CHostLookup");
    const int refused = test::CountRefusedThreadStarts();
    CHostLookup lookup("localhost", 80);
    int32_t error = 0;
    platform::AddressList addresses;
    EXPECT_TRUE(lookup.Look(error, addresses));
    EXPECT_EQ(error, platform::WSATRY_AGAIN);
    EXPECT_EQ(test::CountRefusedThreadStarts(), refused + 1);
    EXPECT_EQ(CHostLookup::CountRunning(), 0);
}

TEST(HostLookupThreadedTest, ANonBlockingConnectionFindsItsHostOverLaterFlushes) {
    CClientSocket socket("localhost", 9);  // nothing listens on the discard port here
    socket.SetNonBlocking();
    auto bytes = std::make_unique<char[]>(1);
    bool failed = socket.Send(std::move(bytes), 1);
    for (int round = 0; round < 5000 && !failed && socket.IsResolving(); ++round) {
        usleep(1000);
        failed = socket.Flush();
    }
    EXPECT_FALSE(socket.IsResolving());
    EXPECT_NE(socket.GetFailureSite(), CClientSocket::kSiteResolve) << "the name was found";
    socket.Close();
    EXPECT_TRUE(AllEnded());
}

}  // namespace
}  // namespace velmora
