// The engine's script parser: blocks, labels, line commands, directives and
// inserted command text. The block structure keywords live in block_lowering.cpp.
#include "script/velmora_parser.h"

#include <string_view>
#include <utility>

#include "resources/ini.h"
#include "resources/number_parsing.h"
#include "resources/string_helpers.h"

namespace velmora {

namespace {
constexpr char kQuoteAcrossLines[] =
    "a quoted value runs on past the end of its line: is its closing quote missing?";

// This returns a reference, so an absent key yields a static empty string rather than a temporary,
// and callers may keep the reference.
const std::string& Attribute(const CScriptParser::Attributes& attributes, const char* key) {
    static const std::string kAbsent;
    const auto found = attributes.find(key);
    return found == attributes.end() ? kAbsent : found->second;
}
}  // namespace

CVelmoraParser::CVelmoraParser(std::shared_ptr<const CIni> tagSettings) : m_tagSettings(std::move(tagSettings)) {
    AddClickWaitMark('@');
    AddLineCommandMark('*');
    AddTagBrackets('[', ']');
    AddLineComment("//");
    AddLineComment(";");
    AddBlockComment("/*", "*/");
}

void CVelmoraParser::Parse() {
    CScriptParser::Parse();
    if (!WasStopped()) CloseOpenStructures();  // a text not read to its end has no end to check
}

void CVelmoraParser::AddBlock(const std::string& name, const Attributes& attributes, bool conditional) {
    m_blocks.Append(name, GetLine(), attributes, conditional);
}

// A click-wait mark becomes a block named by the mark itself, for example "@", with no attributes.
void CVelmoraParser::OnClickWaitMark(char mark) { AddBlock(std::string(1, mark), {}); }

void CVelmoraParser::OnLineCommand(char mark, const std::string& name, std::vector<std::string>& arguments) {
    if (mark == '*') {
        const int32_t line = CommandLine();
        // On a duplicate, emplace keeps the old entry and returns it, so the warning can name the
        // earlier line before it is overwritten.
        const auto [earlier, added] = m_labelLines.emplace(name, line);
        if (!added) {
            WarnAt(line, "the label *" + name + " is also at line " + std::to_string(earlier->second) +
                             "; jumps and calls go to this one");
            earlier->second = line;
        }
        // The value is the index the next block will get, so a label at the very end maps to one
        // past the last block.
        m_labels[name] = Count();  // a later label of the same name wins
        return;
    }
    Attributes attributes;
    // Without tag settings the arguments cannot be named. A line command with no arguments still
    // goes on as a tag without attributes.
    if (!arguments.empty() && !m_tagSettings) {
        Warn(ScriptText("スクリプト内にラインタグを見つけましたが、タグ設定ファイルが見つからないため、無視されます。"));
        return;
    }
    for (size_t i = 0; i < arguments.size(); ++i) {
        // Each argument's position, as the text "0", "1" and so on, is looked up in the command's
        // own section to get its attribute key. The argument strings are moved out of the caller's
        // vector.
        std::string key = m_tagSettings->GetValue(name, std::to_string(i));
        if (key.empty()) {
            Warn(ScriptText("スクリプト内にラインタグを見つけましたが、タグ設定ファイルに該当のタグの設定が見つからないか、"
                            "不足しているため、無視されます。"));
            return;
        }
        attributes[key] = std::move(arguments[i]);
    }
    OnTag('[', ']', name, attributes);
}

void CVelmoraParser::OnTag(char /*open*/, char /*close*/, const std::string& name, Attributes& attributes) {
    // Names beginning with '&' are directives and never become blocks.
    if (!name.empty() && name[0] == '&') {
        Preprocess(name, attributes);
        return;
    }
    // Structure keywords make their own blocks; any other name becomes one plain block.
    if (LowerStructure(name, attributes)) return;
    AddBlock(name, attributes);
}

void CVelmoraParser::ReadText() {
    // The start of the run in the raw source is recorded so that OnText can inspect the characters
    // as they were written.
    m_textRunStart = GetCurrent();
    CScriptParser::ReadText();
}

void CVelmoraParser::OnLineHead() {
    if (!m_lineHeadCommand.empty()) ParseInserted(m_lineHeadCommand);
}

void CVelmoraParser::OnText(std::string& text) {
    // Leading blanks of a message line go; a written "\ " keeps one.
    size_t skip = text.find_first_not_of(' ');
    if (skip == std::string::npos) skip = text.size();
    if (skip > 0) {
        const char* source = m_textRunStart;
        size_t spaces = 0;
        while (source[spaces] == ' ') ++spaces;
        // If the raw run is, say, two spaces, the escape and a space, skip becomes 2, so only the
        // written blanks are dropped and the escaped one is kept.
        if (source[spaces] == GetEscape() && source[spaces + 1] == ' ') skip = spaces;
    }
    // Empty text gives skip 0 and still adds an empty print block; only text that is all blanks
    // adds none.
    if (skip > 0 && skip >= text.size()) return;  // only blanks: no block
    // Stored straight from the run: a print block takes no allocation of its own.
    const std::pair<std::string_view, std::string_view> data[] = {{"data", std::string_view(text).substr(skip)}};
    m_blocks.Append("print", GetLine(), data);
}

void CVelmoraParser::OnLineEnd(const std::string& lastCharacter) {
    auto found = m_characterCommands.find(lastCharacter);
    // A command for the exact last character wins; the "" entry is the fallback for any other
    // character. The line-end command is inserted after either.
    if (found == m_characterCommands.end()) found = m_characterCommands.find(std::string());
    if (found != m_characterCommands.end()) ParseInserted(found->second);
    if (!m_lineEndCommand.empty()) ParseInserted(m_lineEndCommand);
}

void CVelmoraParser::OnBlankLine() {
    if (!m_blankLineCommand.empty()) ParseInserted(m_blankLineCommand);
}

void CVelmoraParser::OnQuoteAcrossLines(int32_t line) {
    WarnAt(line, ScriptText(kQuoteAcrossLines));
}

void CVelmoraParser::OnTagRunsOn(int32_t line, RunOn cause) {
    WarnAt(line, cause == RunOn::kCommentTookCloser
                     ? "a comment (\"//\" or \";\") took this tag's closing \"]\", so the tag runs on into the "
                       "next line: quote a value that holds one, such as a URL"
                     : "this tag runs on into a line that starts another tag: is its closing \"]\" missing?");
}

void CVelmoraParser::ParseInserted(const std::string& text) {
    if (m_inserting) return;  // a command text that ends or starts a line must not recurse
    // A copy: a directive in the text may replace the very command being read.
    const std::string inserted = text;
    const Position saved = GetPosition();
    const char* savedRunStart = m_textRunStart;
    // The inserted text is read from its own buffer at column 1 but on the current line number, so
    // its blocks and warnings carry the line it was inserted at.
    SetPosition({inserted.c_str(), saved.line, 1});
    m_inserting = true;
    // This calls the base Parse, so CloseOpenStructures does not run at the end of each inserted
    // text.
    CScriptParser::Parse();
    m_inserting = false;
    // The saved position is restored so reading resumes where the inserted text interrupted it.
    SetPosition(saved);
    m_textRunStart = savedRunStart;  // the surrounding text's leading blanks are judged on its own source
}

void CVelmoraParser::Preprocess(const std::string& name, const Attributes& attributes) {
    if (name == "&linetag") {
        const bool allow = Atoi32(Attribute(attributes, "allow").c_str()) != 0;
        const std::string& prefix = Attribute(attributes, "prefix");
        // With allow set and a prefix given, the prefix's first character joins the existing marks
        // and letters stop starting line commands. Otherwise the marks return to '*' alone, and
        // letters start line commands only when allow is nonzero.
        if (allow && !prefix.empty()) {
            AddLineCommandMark(prefix[0]);  // the marks already set stay
            SetLettersStartLineCommands(false);
        } else {
            ClearLineCommandMarks();
            AddLineCommandMark('*');
            SetLettersStartLineCommands(allow);
        }
    } else if (name == "&scpsupport") {
        const auto mode = attributes.find("mode");
        // No attributes at all, or mode "init", drops every character command.
        if (attributes.empty() || (mode != attributes.end() && mode->second == "init")) {
            m_characterCommands.clear();
        } else if (mode != attributes.end() && (mode->second == "add" || mode->second == "addsp")) {
            const std::string& command = Attribute(attributes, "command");
            // Commands accumulate per character, and "addsp" acts like "add". A command beginning
            // with '@' appends just "@"; any other is wrapped as a tag, so the command "l" appends
            // "[l]".
            m_characterCommands[Attribute(attributes, "char")] += command[0] == '@' ? "@" : "[" + command + "]";
        } else {
            Warn(ScriptText("&scpsupport modeパラメータが不正です。"));
        }
    } else if (name == "&autoinsert") {
        const std::string& target = Attribute(attributes, "target");
        // An unknown target changes nothing. An empty command turns off that insertion, since each
        // handler skips an empty command.
        std::string* command = target == "blankline" ? &m_blankLineCommand
                               : target == "linehead" ? &m_lineHeadCommand
                               : target == "lineend"  ? &m_lineEndCommand
                                                      : nullptr;
        if (command) *command = Attribute(attributes, "command");
    } else {
        Warn(ScriptText("未知のプリプロセッサ ") + name + ScriptText(" が見つかりました。無視されます。"));
    }
}

int32_t CVelmoraParser::CommandLine() const {
    const char* current = GetCurrent();
    // Once the line feed ending the command has been read, the line counter has already moved on,
    // so the command's own line is one less.
    return current[-1] == '\n' ? GetLine() - 1 : GetLine();  // a command is never empty, so [-1] is its own
}

// Converts the UTF-8 message through EngineText into the parser's charset.
std::string CVelmoraParser::ScriptText(const char* utf8) const { return EngineText(utf8, GetCharset()); }

void CVelmoraParser::WarnAt(int32_t line, const std::string& message) {
    m_warnings.push_back("(" + std::to_string(line) + "): " + message);
}

}  // namespace velmora
