// The command-line reader over arbitrary bytes: it must stop at the end of
// the text whatever quotes and switches it meets, and a line made of the
// words it read must read back to the same map.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "shell/process_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);  // stops at the first NUL, as the text does
    velmora::CommandLineMap map;
    velmora::ParseCommandLine(text.c_str(), map);

    // Words without blanks or quotes survive a join: numbered words come back in order.
    std::vector<std::string> words;
    for (int32_t i = 0; map.count(std::to_string(i)) != 0; ++i) {
        const std::string& word = map[std::to_string(i)];
        if (word.empty() || word.find_first_of(" \"'") != std::string::npos || word[0] == '-' || word[0] == '/')
            return 0;
        words.push_back(word);
    }
    velmora::CommandLineMap again;
    velmora::ParseCommandLine(velmora::JoinCommandLine(words).c_str(), again);
    for (size_t i = 0; i < words.size(); ++i) {
        if (again[std::to_string(i)] != words[i]) std::abort();
    }
    return 0;
}
