// The shape of a long game's scenario, for the large-script tests and the
// loading benchmark: after a first line "[exit]", lines of tags with three
// attributes, a label every tenth line and a three-line condition every 97th.
#pragma once
#include <cstddef>
#include <string>

namespace velmora::test {

inline constexpr char kLargeScriptFirstLine[] = "[exit]\n";

// The text of item n (from 1 on): one line, or three for a condition. UTF-8.
inline std::string LargeScriptItem(size_t n) {
    const std::string number = std::to_string(n);
    if (n % 10 == 0) return "*label" + number + "\n";
    if (n % 97 == 0) return "[if exp=\"f.flag" + number + " == 1\"]\n[ch text=\"「" + number + "」\" time=0]\n[/if]\n";
    const std::string file = std::string(number.size() < 6 ? 6 - number.size() : 0, '0') + number;
    return "[lyc id=\"立ち絵" + std::to_string(n % 50) + "\" file=\"image/bg" + file + "\" x=" +
           std::to_string(n % 800) + "]\n";
}

// A whole script of at least size bytes.
inline std::string LargeScript(size_t size) {
    std::string text = kLargeScriptFirstLine;
    for (size_t n = 1; text.size() < size; ++n) text += LargeScriptItem(n);
    return text;
}

}  // namespace velmora::test
