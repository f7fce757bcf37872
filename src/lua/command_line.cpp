// Splitting a Windows command line, byte by byte (the quote and the blanks are ASCII in every charset we read).
#include "lua/command_line.h"

namespace velmora {
namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& line) {
    std::vector<std::string> arguments;
    size_t i = 0;
    while (true) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        if (i >= line.size()) break;
        std::string argument;
        bool quoted = false;
        for (; i < line.size() && (quoted || !IsBlank(line[i])); ++i) {
            if (line[i] == '\\') {
                size_t count = 0;
                while (i < line.size() && line[i] == '\\') ++count, ++i;
                if (i < line.size() && line[i] == '"') {
                    argument.append(count / 2, '\\');
                    if (count % 2 == 1) {
                        argument += '"';
                        continue;
                    }
                } else {
                    argument.append(count, '\\');
                    --i;  // the loop steps onto the character after the backslashes
                    continue;
                }
            }
            if (line[i] != '"') {
                argument += line[i];
            } else if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                argument += '"';  // "" inside quotes
                ++i;
            } else {
                quoted = !quoted;
            }
        }
        arguments.push_back(argument);
    }
    return arguments;
}

}  // namespace velmora
