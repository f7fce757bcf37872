// Log-line indent and length bound.
#include "script/log_line.h"

#include "resources/string_helpers.h"

namespace velmora {

namespace {
// sizeof counts the mark's NUL, so room below is 16384 - 3 = 16381 bytes kept before "...".
constexpr char kCutMark[] = "...";
}  // namespace

std::string LogIndent(size_t depth) {
    // Depth 3 gives six blanks; depth 40 gives the 64 blanks of 32 levels and then "(40) ".
    if (depth <= kMaxLogIndentDepth) return std::string(2 * depth, ' ');
    return std::string(2 * kMaxLogIndentDepth, ' ') + "(" + std::to_string(depth) + ") ";
}

void BoundLogLine(std::string& line, int32_t charset) {
    const bool newline = !line.empty() && line.back() == '\n';
    // The trailing newline is not counted against the bound.
    if (line.size() - (newline ? 1 : 0) <= kMaxLogLineBytes) return;
    const size_t room = kMaxLogLineBytes - (sizeof kCutMark - 1);
    size_t end = 0;
    for (;;) {
        size_t length = MultibyteLength(line.c_str() + end, charset);
        if (length == 0) length = 1;  // an embedded NUL is a character of its own
        // Stopping before a character that would cross room keeps multibyte characters whole.
        if (end + length > room) break;
        end += length;
    }
    line.resize(end);
    line += kCutMark;
    if (newline) line += '\n';
}

}  // namespace velmora
