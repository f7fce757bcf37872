// Who may use the debug web server. Posted Lua runs with all of Lua's io and
// os, so:
// - a request from this machine must name this machine as its Host, so that
//   a page of another site whose name was made to point here gets nothing;
// - a request from another machine (the server listens beyond loopback only
//   when the game's settings ask for it) must carry the server's token, as
//   the password of HTTP Basic authentication under any user name;
// - a request that changes anything or reads the game's files must not
//   come from another site's page in the developer's browser, whatever its
//   method.
#pragma once
#include <map>
#include <string>

namespace velmora {

// The shortest token a game's settings may give.
constexpr size_t kShortestDebugServerToken = 16;

// The token of a server that listens beyond loopback: the configured one,
// else one made from the system's random source when the process first
// needs it, said on standard error (the developer must type it). True when
// there is no token fit for use (a configured one too short, or no random
// bytes): standard error says why, and the server must stay on loopback.
[[nodiscard]] bool ChooseDebugServerToken(const std::string& configured, std::string& token);

enum class DebugAccess {
    kAllowed,
    kNeedsToken,  // from another machine (or naming another host) without the token: 401
    kForeign,     // another site's page, or another host while no token exists: 403
};

// headers: the request's, names lower-cased; peer: the client's numeric
// address; token: empty while the server listens on loopback only;
// guarded: the request writes files, runs code or reads the game's files.
DebugAccess CheckDebugAccess(const std::map<std::string, std::string>& headers, const std::string& peer,
                             const std::string& token, bool guarded);

// 127.0.0.0/8 and ::1, also as IPv4 addresses mapped into IPv6.
bool IsLoopbackAddress(const std::string& address);

}  // namespace velmora
