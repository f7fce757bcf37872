// Tokenizer of tag scripts: cuts script text into tags, line commands,
// click-wait marks and runs of message text, and reports each to a hook.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <boost/container/flat_map.hpp>

namespace velmora {

class CScriptParser {
public:
    // Sorted in one array: a tag's few attributes cost no allocation each.
    using Attributes = boost::container::flat_map<std::string, std::string>;
    using ByteSet = std::array<bool, 256>;

    CScriptParser();  // no classes yet; "\" escapes; letters and "&" start line commands
    virtual ~CScriptParser() = default;
    CScriptParser(const CScriptParser&) = delete;
    CScriptParser& operator=(const CScriptParser&) = delete;

    // The text must end with a NUL and outlive the parse; reading stops at the NUL.
    virtual void SetSource(const char* text);
    virtual int32_t GetCharset() const { return m_charset; }
    virtual void SetCharset(int32_t kind);
    // Reads from the current position to the NUL, calling the hooks below.
    virtual void Parse();
    // Asked now and then during a parse: true stops it where it stands, so a
    // long text does not hold a program that is ending, or a frame; Parse
    // again reads on from there.
    void SetStopCheck(std::function<bool()> stop) { m_stop = std::move(stop); }
    bool WasStopped() const { return m_stopped; }

    int32_t GetLine() const { return m_line; }

protected:
    // Hooks: the base does nothing with the units it finds.
    virtual void OnClickWaitMark(char /*mark*/) {}
    // mark is 0 for a command that starts with a letter or "&".
    virtual void OnLineCommand(char /*mark*/, const std::string& /*name*/, std::vector<std::string>& /*arguments*/) {}
    // The hook may take the attributes over.
    virtual void OnTag(char /*open*/, char /*close*/, const std::string& /*name*/, Attributes& /*attributes*/) {}
    virtual void OnLineHead() {}
    virtual void OnText(std::string& /*text*/) {}  // the hook may take the text over, or change it
    virtual void OnLineEnd(const std::string& /*lastCharacter*/) {}
    virtual void OnBlankLine() {}
    // A quoted attribute value that began on line and went on past its end.
    virtual void OnQuoteAcrossLines(int32_t /*line*/) {}
    // A tag that began on line went on past it, and a comment took its
    // closer, or a later line inside it starts with a tag opener (its closer
    // is likely missing). Once a tag; the tag is still read as written.
    enum class RunOn { kCommentTookCloser, kIntoAnotherTag };
    virtual void OnTagRunsOn(int32_t /*line*/, RunOn /*cause*/) {}

    virtual void ReadText();
    void ReadLineCommand(char mark);
    void ReadTag(char open);
    // Skips tabs and carriage returns always, spaces and line feeds on request,
    // and comments; true when anything was skipped.
    bool SkipBlanks(bool skipBlanks, bool skipLineFeeds);
    // Appends characters to out up to a delimiter byte (not consumed) or the
    // end; the escape byte makes the next character literal.
    void ReadUntilEscaped(const ByteSet& delimiters, std::string& out);
    // As ReadUntilEscaped, but a tab, carriage return or comment also ends the
    // token (and is consumed).
    void ReadToken(const ByteSet& delimiters, std::string& out);
    // Steps over exactly one byte (not past the NUL), counting lines.
    void Advance();

    // Character classes, set by a subclass.
    void AddClickWaitMark(char mark) { m_clickWaitMarks[Byte(mark)] = m_textEnds[Byte(mark)] = true; }
    void ClearLineCommandMarks() { m_lineCommandMarks.fill(false); }
    void AddLineCommandMark(char mark) { m_lineCommandMarks[Byte(mark)] = true; }
    void AddTagBrackets(char open, char close);
    void AddLineComment(const std::string& prefix);
    void AddBlockComment(const std::string& open, const std::string& close);
    void SetLettersStartLineCommands(bool on) { m_lettersStartLineCommands = on; }

    // The reading position, saved and restored around text parsed in between.
    struct Position {
        const char* current;
        int32_t line;
        int32_t lineStart;
    };
    Position GetPosition() const { return {m_current, m_line, m_lineStart}; }
    void SetPosition(const Position& position);
    const char* GetCurrent() const { return m_current; }
    char GetEscape() const { return m_escape; }

    static unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

private:
    unsigned char Current() const { return Byte(*m_current); }
    // Bytes of the character at the current position; 0 at the NUL.
    size_t CharacterLength() const;
    // Bytes of the character at p (not the NUL), as MultibyteLength counts them.
    size_t LengthAt(const char* p) const;
    // Steps over one character with the line counting; returns its length.
    size_t Step() {
        const unsigned char b = Current();
        if (b - 1u < 0x7f && b != '\n') {  // a single byte in every charset: the common case, inline
            m_lineStart = 0;
            ++m_current;
            return 1;
        }
        return StepOther();
    }
    size_t StepOther();  // the NUL, a line feed or a byte that may lead a longer character
    // Steps over the characters before the first whose lead byte is in ends
    // or needs a closer look (the NUL, a tab, a carriage return, a line feed,
    // the escape, a comment's first byte): one look a character, no line to
    // count. The start of the last character stepped over; null for none.
    const char* StepOverPlain(const ByteSet& ends);
    bool SkipComment();
    bool StartsWith(const std::string& prefix) const;
    // Only blanks between the last line feed and here; a line feed must lie behind.
    bool AfterLineFeed() const;

    const char* m_current = "";
    int32_t m_line = 1;
    int32_t m_lineStart = 1;  // line feeds passed in a row; 0 = not at the start of a line
    int32_t m_charset = 0;
    std::array<uint8_t, 256> m_leadLength{};  // length a lead byte announces (1 = single byte)
    ByteSet m_trailBytes{};                    // bytes that may continue a character (never the NUL)

    ByteSet m_clickWaitMarks{};
    ByteSet m_lineCommandMarks{};
    ByteSet m_tagOpeners{};
    std::array<char, 256> m_tagClosers{};
    std::vector<std::string> m_lineComments;
    std::vector<std::pair<std::string, std::string>> m_blockComments;
    ByteSet m_commentStarts{};  // first bytes of every comment delimiter, to skip the search
    ByteSet m_plainEnds{};      // what StepOverPlain always stops at
    ByteSet m_textEnds{};       // and, in a run of text, the click-wait marks and tag openers
    bool m_lettersStartLineCommands = true;
    char m_escape = '\\';
    Attributes m_tagAttributes;  // ReadTag's, kept so that its storage serves every tag
    char m_tagCloser = 0;        // while ReadTag reads attributes: the tag's closer
    bool m_closerInComment = false;  // a comment skipped inside that tag held its closer
    std::string m_text;          // ReadText's run, kept for the same reason
    std::function<bool()> m_stop;
    bool m_stopped = false;
};

}  // namespace velmora
