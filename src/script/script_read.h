// One script read from the packs or the game folder into blocks and labels,
// whole or a part at a time: a long text is parsed on until its reader says
// stop (the game is ending, the frame's time is up) and on again later.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "resources/text_encoding.h"
#include "script/velmora_parser.h"

namespace velmora {

class CScriptRead {
public:
    using Blocks = CVelmoraParser::Blocks;
    using Labels = CVelmoraParser::Labels;

    CScriptRead() = default;
    CScriptRead(const CScriptRead&) = delete;
    CScriptRead& operator=(const CScriptRead&) = delete;

    // Opens name, else name + ".iet" (which name then becomes), from the
    // packs or, under a script file's name only, loose, and takes its bytes.
    // True when neither form is a script of the game, a script in UTF-16
    // or UTF-32, which is not read, or one too large for memory (then
    // LackedMemory); the warnings say why where they can.
    // macros: the file holds macros, whose bodies are checked at the end.
    [[nodiscard]] bool Open(std::string& name, bool macros);
    // Parses on from where the read stands until the text ends or stop,
    // asked now and then (null: never), says so. True when the script is too
    // large for memory (it fails to load like a missing one, but its
    // warnings and LackedMemory say so).
    [[nodiscard]] bool ReadOn(const std::function<bool()>& stop);
    bool IsRead() const { return m_read; }  // to its end
    bool LackedMemory() const { return m_lackedMemory; }
    bool IsMacroFile() const { return m_macros; }  // as Open was told

    // Once read: the blocks and labels, and the warnings: the parser's
    // "(line): message" and lines about the whole file, ": message" (a loose
    // file refused for its name, a script in the other charset).
    Blocks& GetBlocks() { return m_parser->GetBlocks(); }
    Labels& GetLabels() { return m_parser->GetLabels(); }
    std::vector<std::string>& GetWarnings() { return m_warnings; }
    // A line about the whole file among them: ": note", which the log
    // writes after the file's name.
    void AddFileNote(const std::string& note);

private:
    void Finish();
    bool NoteLackedMemory();  // true

    std::unique_ptr<char[]> m_bytes;  // the text, held only until it is parsed
    size_t m_size = 0;
    std::unique_ptr<COtherCharsetScan> m_scan;  // of a text (not a compiled script)
    size_t m_scanned = 0;                       // bytes of it
    bool m_macros = false;
    bool m_read = false;
    bool m_lackedMemory = false;
    std::unique_ptr<CVelmoraParser> m_parser;
    std::vector<std::string> m_warnings;
};

}  // namespace velmora
