// A Windows command line split into arguments, as a Windows program's start-up
// code splits it: what games pass as the parameters of a program they start.
#pragma once
#include <string>
#include <vector>

namespace velmora {

// Blanks (space, tab) separate arguments; double quotes group blanks into one
// and are dropped; inside quotes "" is one quote. Backslashes are literal
// except before a quote: 2n of them and a quote give n backslashes and the
// quote's usual meaning, 2n + 1 give n backslashes and a literal quote (\").
std::vector<std::string> SplitCommandLine(const std::string& line);

}  // namespace velmora
