// The engine's script parser: turns the units the tokenizer finds into
// script blocks, records labels, maps line commands through "tag.ini", runs
// the "&" directives, lowers if/elseif/else/loop into jumps and cuts out the
// code of "lua" blocks.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "script/script_blocks.h"
#include "script/script_parser.h"

namespace velmora {

class CIni;

class CVelmoraParser : public CScriptParser {
public:
    using Blocks = CScriptBlocks;
    using Labels = std::unordered_map<std::string, int32_t>;

    // tagSettings is the parsed "tag.ini", or null when the game has none.
    explicit CVelmoraParser(std::shared_ptr<const CIni> tagSettings);

    // Reads the text given to SetSource to its end (or on to it, after a
    // stop). An "if" or "loop" still open at the end then continues at the
    // end of the file.
    void Parse() override;

    // For a file of macros, after Parse: warns of each macro whose code can run
    // on into another's label without a [return] (a label that a tag of the
    // file names in "label" is a place within a macro, not a macro).
    void CheckMacroBodies();

    Blocks& GetBlocks() { return m_blocks; }    // a block's index is its position
    Labels& GetLabels() { return m_labels; }    // label -> index of the block after it
    // Each "(line): message", in the script charset (UTF-8 unless Shift_JIS).
    const std::vector<std::string>& GetWarnings() const { return m_warnings; }

protected:
    void OnClickWaitMark(char mark) override;
    void OnLineCommand(char mark, const std::string& name, std::vector<std::string>& arguments) override;
    void OnTag(char open, char close, const std::string& name, Attributes& attributes) override;
    void OnLineHead() override;
    void OnText(std::string& text) override;
    void OnLineEnd(const std::string& lastCharacter) override;
    void OnBlankLine() override;
    void OnQuoteAcrossLines(int32_t line) override;
    void OnTagRunsOn(int32_t line, RunOn cause) override;
    void ReadText() override;

private:
    // Parses command text at the current place; inserted text never inserts again.
    void ParseInserted(const std::string& text);
    void Preprocess(const std::string& name, const Attributes& attributes);
    // Adds "(line): message" at the current line, or at the line given;
    // message is already in the script charset (see ScriptText).
    void Warn(const std::string& message) { WarnAt(GetLine(), message); }
    // The line a line command stood on: the line feed that ended it has been read.
    int32_t CommandLine() const;
    void WarnAt(int32_t line, const std::string& message);
    // One of our UTF-8 messages in the charset warnings are kept in.
    std::string ScriptText(const char* utf8) const;

    // Block structure lowering (block_lowering.cpp); true when the name was one of its keywords.
    bool LowerStructure(const std::string& name, Attributes& attributes);
    void EndChain(int32_t end);  // every open part of the innermost chain continues at end
    void CloseOpenStructures();  // and names each one where it opened
    [[nodiscard]] bool ReadLuaScript(Attributes& attributes);  // true when no "[/lua]" ends it

    // At the current line; a conditional block gets room for its target.
    void AddBlock(const std::string& name, const Attributes& attributes, bool conditional = false);
    void AddJump();  // a "\vgoto" block, line 0, target written later
    void SetTarget(int32_t block, int32_t target);
    int32_t Count() const { return static_cast<int32_t>(m_blocks.size()); }

    Blocks m_blocks;
    Labels m_labels;
    std::unordered_map<std::string, int32_t> m_labelLines;  // where each label stands (the later of two)
    std::vector<std::string> m_warnings;
    std::string m_blankLineCommand;
    std::string m_lineHeadCommand;
    std::string m_lineEndCommand;
    std::map<std::string, std::string> m_characterCommands;  // last character of a line -> command; "" = any other
    std::shared_ptr<const CIni> m_tagSettings;
    const char* m_textRunStart = nullptr;
    struct OpenChain {
        int32_t waiting;              // the latest if/elseif awaiting its target; -1 after "else"
        std::vector<int32_t> jumps;   // the chain's jumps, all to its end
        int32_t line;                 // where its "if" stands
    };
    std::vector<OpenChain> m_ifStack;
    std::vector<int32_t> m_loopStack;               // open "loop" blocks
    bool m_inserting = false;
};

}  // namespace velmora
