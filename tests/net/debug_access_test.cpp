// Who the debug web server lets in: this machine under its own name, other
// machines with the token, and never another site's page for a request that
// changes anything.
#include "net/debug_access.h"

#include <gtest/gtest.h>

#include <string>

#include "resources/digest.h"

namespace velmora {
namespace {

// At 22 characters the token is longer than the 16 below which ChooseDebugServerToken refuses a
// configured one, and later cases cut it to 11 or add one byte to show that only an exact match
// passes.
constexpr char kToken[] = "0123456789abcdef-token";

// An Authorization value of HTTP Basic authentication.
std::string Basic(const std::string& user, const std::string& password) {
    // Basic puts user and password on either side of one colon; the "token as user" case puts the
    // token before the colon with an empty password, so the check must compare only the part after
    // it.
    const std::string pair = user + ":" + password;
    return "Basic " + Base64Encode(pair.data(), pair.size());
}

// kAllowed lets the request in, kNeedsToken asks a token-protected server for its token, and
// kForeign refuses outright; with no token configured, anything that is not loopback under a local
// name is kForeign rather than kNeedsToken.
TEST(DebugAccessTest, ThisMachineByNameOtherMachinesByToken) {
    using Headers = std::map<std::string, std::string>;
    const struct {
        const char* name;
        const char* peer;
        Headers headers;
        const char* token;  // "" while the server listens on loopback only
        // What CheckDebugAccess must answer for this peer, these headers and this token.
        DebugAccess access;
    } kCases[] = {
        {"loopback", "127.0.0.1", {{"host", "127.0.0.1:38200"}}, "", DebugAccess::kAllowed},
        {"no Host", "127.0.0.1", {}, "", DebugAccess::kAllowed},
        {"localhost on ::1", "::1", {{"host", "LocalHost:1"}}, "", DebugAccess::kAllowed},
        {"v4 mapped", "::ffff:127.0.0.9", {{"host", "[::1]:1"}}, kToken, DebugAccess::kAllowed},
        {"rebound name", "127.0.0.1", {{"host", "evil.example:38200"}}, "", DebugAccess::kForeign},
        {"rebound name, remote", "127.0.0.1", {{"host", "evil.example"}}, kToken, DebugAccess::kNeedsToken},
        {"rebound name with token", "127.0.0.1", {{"host", "evil.example"}, {"authorization", Basic("", kToken)}},
         kToken, DebugAccess::kAllowed},
        {"other machine", "192.0.2.7", {{"host", "127.0.0.1"}}, kToken, DebugAccess::kNeedsToken},
        {"other machine, any user", "192.0.2.7", {{"authorization", Basic("me", kToken)}}, kToken,
         DebugAccess::kAllowed},
        {"scheme in any case", "2001:db8::7", {{"authorization", "bAsIc  " + Basic("", kToken).substr(6)}},
         kToken, DebugAccess::kAllowed},
        {"wrong token", "192.0.2.7", {{"authorization", Basic("", "0123456789abcdef-tokeN")}}, kToken,
         DebugAccess::kNeedsToken},
        {"token as user", "192.0.2.7", {{"authorization", Basic(kToken, "")}}, kToken, DebugAccess::kNeedsToken},
        {"bearer", "192.0.2.7", {{"authorization", std::string("Bearer ") + kToken}}, kToken,
         DebugAccess::kNeedsToken},
        {"no Base64", "192.0.2.7", {{"authorization", "Basic ***"}}, kToken, DebugAccess::kNeedsToken},
        {"blanks after the scheme", "192.0.2.7", {{"authorization", "Basic   "}}, kToken, DebugAccess::kNeedsToken},
        {"scheme alone", "192.0.2.7", {{"authorization", "Basic"}}, kToken, DebugAccess::kNeedsToken},
        {"empty", "192.0.2.7", {{"authorization", ""}}, kToken, DebugAccess::kNeedsToken},
        // Neither a part of the token nor more than it is the token.
        {"token's first half", "192.0.2.7", {{"authorization", Basic("", std::string(kToken).substr(0, 11))}}, kToken,
         DebugAccess::kNeedsToken},
        {"token and more", "192.0.2.7", {{"authorization", Basic("", std::string(kToken) + "x")}}, kToken,
         DebugAccess::kNeedsToken},
        {"empty password", "192.0.2.7", {{"authorization", Basic("", "")}}, kToken, DebugAccess::kNeedsToken},
        {"no token at all", "192.0.2.7", {{"authorization", Basic("", "")}}, "", DebugAccess::kForeign},
        {"127 lookalike", "127.0.0.1.example", {}, "", DebugAccess::kForeign},
    };
    for (const auto& c : kCases) {
        // Names the failing case in the message, since one loop runs them all.
        SCOPED_TRACE(c.name);
        // The last argument false marks a request that only reads, so the cross-site rule of the
        // next test takes no part here.
        EXPECT_EQ(CheckDebugAccess(c.headers, c.peer, c.token, false), c.access);
    }
}

// With the last argument true, an Origin of another or opaque site, or a Sec-Fetch-Site of
// cross-site or same-site, makes even a loopback request kForeign; none, same-origin and no such
// headers at all pass.
TEST(DebugAccessTest, ARequestThatChangesAnythingMustNotComeFromAnotherSite) {
    using Headers = std::map<std::string, std::string>;
    // A loopback Host with a port, so every case starts as a request that reading alone would let
    // in.
    const Headers local = {{"host", "127.0.0.1:38200"}};
    const struct {
        const char* name;
        Headers more;
        bool refusedIfChanging;
    } kCases[] = {
        {"curl", {}, false},
        {"own page", {{"origin", "http://127.0.0.1:38200"}, {"sec-fetch-site", "same-origin"}}, false},
        {"typed address", {{"sec-fetch-site", "none"}}, false},
        {"other origin", {{"origin", "http://evil.example"}}, true},
        {"opaque origin", {{"origin", "null"}}, true},
        {"image of another site", {{"sec-fetch-site", "cross-site"}}, true},
        {"another port of this host", {{"sec-fetch-site", "same-site"}}, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Headers headers = local;
        // insert keeps a key already present; no case adds a host, so the loopback Host stays.
        headers.insert(c.more.begin(), c.more.end());
        EXPECT_EQ(CheckDebugAccess(headers, "127.0.0.1", "", true),
                  c.refusedIfChanging ? DebugAccess::kForeign : DebugAccess::kAllowed);
        // Reading is allowed whatever the origin headers say.
        EXPECT_EQ(CheckDebugAccess(headers, "127.0.0.1", "", false), DebugAccess::kAllowed) << "reading only";
        // The browser sends a stored password with another site's requests as well.
        headers["authorization"] = Basic("", kToken);
        // From another machine with the right token the answer equals the loopback one: the token
        // never lifts the cross-site refusal.
        EXPECT_EQ(CheckDebugAccess(headers, "192.0.2.7", kToken, true),
                  c.refusedIfChanging ? DebugAccess::kForeign : DebugAccess::kAllowed);
    }
}

// ChooseDebugServerToken returns false when it has a token, configured or made, and true when it
// refuses a configured one; only a made token is written to stderr.
TEST(DebugAccessTest, TheTokenIsTheConfiguredOneOrOneMadeOncePerRun) {
    std::string token;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ChooseDebugServerToken(kToken, token));
    EXPECT_EQ(token, kToken);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // Cleared so the next check shows that a refusal writes no token rather than leaving the old
    // one.
    token.clear();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(ChooseDebugServerToken("short", token));
    EXPECT_EQ(token, "");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("shorter than 16 characters"), std::string::npos);

    // Both calls run inside one capture, so the check that the token is said once covers the
    // second call too.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ChooseDebugServerToken("", token));
    std::string again;
    EXPECT_FALSE(ChooseDebugServerToken("", again));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(token.size(), 32u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
    EXPECT_EQ(again, token) << "one token for the whole run";
    EXPECT_NE(said.find("need the token " + token), std::string::npos) << said;
    // First and last places agree only when the token appears at most once; the check above makes
    // it exactly once.
    EXPECT_EQ(said.find(token), said.rfind(token)) << "said once";
}

TEST(DebugAccessTest, LoopbackAddressesAreTheLoopbackRangeOnly) {
    for (const char* address : {"127.0.0.1", "127.255.0.2", "::1", "::FFFF:127.0.0.1"})
        EXPECT_TRUE(IsLoopbackAddress(address)) << address;
    for (const char* address : {"", "128.0.0.1", "127.0.0", "127.0.0.256", "::2", "::ffff:10.0.0.1", "0.0.0.0",
                                "127.0.0.1 "})
        EXPECT_FALSE(IsLoopbackAddress(address)) << address;
}

}  // namespace
}  // namespace velmora
