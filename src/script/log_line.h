// The shape of a log line: indented two blanks per call depth for the first
// few dozen levels, with the depth in figures beyond them, and never longer
// than a bound, so that a runaway recursion or a huge value cannot make the
// log grow by the square of the depth or take the disk.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace velmora {

constexpr size_t kMaxLogIndentDepth = 32;  // levels shown as blanks
constexpr size_t kMaxLogLineBytes = 16384;  // indent, position, tag and message together

// The indent of a line written at a call depth: "  " per level, and beyond
// kMaxLogIndentDepth levels the blanks of that many followed by "(depth) ".
std::string LogIndent(size_t depth);
// Cuts a longer line to kMaxLogLineBytes at a character start of charset and
// marks the cut with "..."; a trailing newline stays.
void BoundLogLine(std::string& line, int32_t charset);

}  // namespace velmora
