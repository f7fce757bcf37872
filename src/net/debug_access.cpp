// The access rules of the debug web server.
#include "net/debug_access.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/random_bytes.h"
#include "resources/digest.h"
#include "resources/number_parsing.h"
#include "resources/string_helpers.h"

namespace velmora {
namespace {

constexpr size_t kGeneratedTokenBytes = 16;  // 128 bits, written as 32 hexadecimal digits

std::string LowerCase(const std::string& text) { return ToLowerMultibyte(text, kCharsetUtf8); }

// "127.x.y.z" written as four decimal parts.
bool IsLoopbackIpv4(const std::string& host) {
    std::vector<std::string> parts;
    SplitStringSimple(host.c_str(), parts, ".", kCharsetUtf8);
    if (parts.size() != 4 || parts[0] != "127") return false;
    for (const std::string& part : parts) {
        if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), IsDecimalDigit)) return false;
        if (std::stoi(part) > 255) return false;
    }
    return true;
}

// The host of a Host header value ("name", "name:port", "[v6]:port"), lower-cased.
std::string HostOf(const std::string& value) {
    const std::string lowered = LowerCase(value);
    if (!lowered.empty() && lowered[0] == '[') return lowered.substr(1, lowered.find(']') - 1);
    return lowered.substr(0, lowered.find(':'));
}

bool IsLoopbackHost(const std::string& value) {
    const std::string host = HostOf(value);
    return host == "localhost" || IsLoopbackAddress(host);
}

// Compares the digests of both, every byte whatever the first difference:
// the time taken tells nothing of the token's bytes or its length.
bool SameSecret(const std::string& given, const std::string& token) {
    const Sha1Digest a = Sha1(given.data(), given.size());
    const Sha1Digest b = Sha1(token.data(), token.size());
    unsigned char difference = 0;
    for (size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0 && !token.empty();
}

// "Authorization: Basic base64(user:password)" with the token as the password.
bool CarriesToken(const std::map<std::string, std::string>& headers, const std::string& token) {
    const auto found = headers.find("authorization");
    if (token.empty() || found == headers.end()) return false;
    const std::string& value = found->second;
    const size_t space = value.find(' ');
    const size_t credentialsStart = value.find_first_not_of(' ', space);  // npos when only blanks follow
    std::string credentials;
    if (space == std::string::npos || credentialsStart == std::string::npos ||
        LowerCase(value.substr(0, space)) != "basic" || Base64Decode(value.substr(credentialsStart), credentials))
        return false;
    const size_t colon = credentials.find(':');
    return colon != std::string::npos && SameSecret(credentials.substr(colon + 1), token);
}

// A browser says where a request comes from: Origin on posts and scripted
// requests, Sec-Fetch-Site on every request of a current browser (an image
// or a link of another site's page included). Programs like curl send neither.
bool ComesFromAnotherSite(const std::map<std::string, std::string>& headers) {
    const auto host = headers.find("host");
    const auto origin = headers.find("origin");
    // This server's own pages carry their own origin.
    if (origin != headers.end() &&
        (host == headers.end() || LowerCase(origin->second) != "http://" + LowerCase(host->second)))
        return true;
    const auto site = headers.find("sec-fetch-site");
    return site != headers.end() && site->second != "same-origin" && site->second != "none";
}

}  // namespace

bool IsLoopbackAddress(const std::string& address) {
    const std::string lowered = LowerCase(address);
    const std::string mapped = "::ffff:";
    if (lowered.compare(0, mapped.size(), mapped) == 0) return IsLoopbackIpv4(lowered.substr(mapped.size()));
    return lowered == "::1" || IsLoopbackIpv4(lowered);
}

bool ChooseDebugServerToken(const std::string& configured, std::string& token) {
    if (!configured.empty()) {
        if (configured.size() >= kShortestDebugServerToken) {
            token = configured;
            return false;
        }
        std::fprintf(stderr,
                     "debug server: DEBUG_SERVER_TOKEN is shorter than %zu characters, so other machines are not "
                     "let in: listening on this machine only\n",
                     kShortestDebugServerToken);
        return true;
    }
    static std::string generated;  // one for the whole run, however often the server is started
    if (generated.empty()) {
        unsigned char bytes[kGeneratedTokenBytes];
        if (platform::FillRandomBytes(bytes, sizeof bytes)) {
            std::fprintf(stderr,
                         "debug server: no token could be made (the system gave no random bytes), so other machines "
                         "are not let in: listening on this machine only\n");
            return true;
        }
        static const char kDigits[] = "0123456789abcdef";
        for (const unsigned char b : bytes) generated += {kDigits[b >> 4], kDigits[b & 15]};
        std::fprintf(stderr,
                     "debug server: requests from other machines need the token %s as their password (HTTP Basic "
                     "authentication, any user name); DEBUG_SERVER_TOKEN in system.ini sets a lasting one\n",
                     generated.c_str());
    }
    token = generated;
    return false;
}

DebugAccess CheckDebugAccess(const std::map<std::string, std::string>& headers, const std::string& peer,
                             const std::string& token, bool guarded) {
    const auto host = headers.find("host");
    // From this machine under its own name (or with no Host at all, as an
    // HTTP/1.0 client asks) no token is needed.
    const bool local = IsLoopbackAddress(peer) && (host == headers.end() || IsLoopbackHost(host->second));
    if (!local && !CarriesToken(headers, token)) return token.empty() ? DebugAccess::kForeign : DebugAccess::kNeedsToken;
    // A browser sends its stored password with another site's requests too.
    if (guarded && ComesFromAnotherSite(headers)) return DebugAccess::kForeign;
    return DebugAccess::kAllowed;
}

}  // namespace velmora
