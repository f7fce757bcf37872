// Tokenizer of tag scripts. All reading steps over whole characters of the
// charset, so a trail byte is never taken for a bracket, a mark or the escape.
#include "script/script_parser.h"

#include <cstring>
#include <string>

#include "resources/globals.h"
#include "resources/string_helpers.h"

namespace velmora {

namespace {
// Sets one entry per byte of the NUL-terminated string and is constexpr, so each table below is
// built at compile time; " \n", for example, marks entries 32 and 10.
constexpr CScriptParser::ByteSet MakeByteSet(const char* bytes) {
    CScriptParser::ByteSet set{};
    for (; *bytes; ++bytes) set[static_cast<unsigned char>(*bytes)] = true;
    return set;
}

// Delimiters of the readers.
constexpr CScriptParser::ByteSet kNameEnds = MakeByteSet(" \n");
// A space is not here, so blanks after a comma stay in the argument; a carriage return or line
// feed ends the last one.
constexpr CScriptParser::ByteSet kArgumentEnds = MakeByteSet(",\r\n");
// Unquoted attribute values are also read with this set, so "[a k=v]" ends the value v at the
// bracket.
constexpr CScriptParser::ByteSet kTagNameEnds = MakeByteSet(" \n]");
// Adding "=" lets "key=value" split; a key may also end at a blank, with the "=" found after
// skipping blanks.
constexpr CScriptParser::ByteSet kKeyEnds = MakeByteSet(" \n=]");
// Only the quote ends a quoted value, so it may run across line feeds, which ReadTag reports.
constexpr CScriptParser::ByteSet kQuoteEnds = MakeByteSet("\"");

// append(first, last) takes the general replace path; a pointer and a length is the quick one.
void AppendRange(std::string& out, const char* from, const char* to) { out.append(from, static_cast<size_t>(to - from)); }

// Bytes of 0x80 and above never pass, so a lead byte of a longer character never starts a line
// command here.
bool IsAsciiLetter(unsigned char b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }
}  // namespace

CScriptParser::CScriptParser() {
    SetCharset(g_charset);
    // m_escape already holds its default here; these bytes make StepOverPlain stop wherever a
    // reader must look closer.
    for (const char c : {'\0', '\t', '\r', '\n', m_escape}) m_plainEnds[Byte(c)] = true;
}

// A line-start count of 1 makes the first line a line start, so a line feed first in the text is
// reported as a blank line.
void CScriptParser::SetSource(const char* text) {
    m_current = text;
    m_line = 1;
    m_lineStart = 1;
}

void CScriptParser::SetCharset(int32_t kind) {
    m_charset = kind;
    // What each lead byte announces and which bytes may trail it: MultibyteLength's rule as tables.
    m_leadLength[0] = 1;
    // Entry 0 is skipped and m_trailBytes[0] stays false, so no character is ever read past the
    // terminating NUL.
    for (int b = 1; b < 256; ++b) {
        m_leadLength[b] = static_cast<uint8_t>(velmora::CharacterLength(static_cast<unsigned char>(b), kind));
        m_trailBytes[b] = IsTrailByte(static_cast<unsigned char>(b), kind);
    }
}

// All three fields go back together; restoring only the pointer would keep the line counts of the
// text parsed in between.
void CScriptParser::SetPosition(const Position& position) {
    m_current = position.current;
    m_line = position.line;
    m_lineStart = position.lineStart;
}

void CScriptParser::AddTagBrackets(char open, char close) {
    // The opener also ends runs of text, so text before a tag is reported before the tag is read.
    m_tagOpeners[Byte(open)] = m_textEnds[Byte(open)] = true;
    m_tagClosers[Byte(open)] = close;
}

void CScriptParser::AddLineComment(const std::string& prefix) {
    if (prefix.empty()) return;  // an empty delimiter would match everywhere
    m_lineComments.push_back(prefix);
    // Marking the first byte makes the readers stop there and try SkipComment; if no delimiter
    // matches, the byte is read as an ordinary character.
    m_commentStarts[Byte(prefix[0])] = m_plainEnds[Byte(prefix[0])] = true;
}

void CScriptParser::AddBlockComment(const std::string& open, const std::string& close) {
    if (open.empty() || close.empty()) return;
    m_blockComments.emplace_back(open, close);
    m_commentStarts[Byte(open[0])] = m_plainEnds[Byte(open[0])] = true;
}

size_t CScriptParser::LengthAt(const char* p) const {
    // A lead byte announcing more bytes than follow as trail bytes is cut short: for a lead
    // announcing 2 before "A", the result is 1, so "A" is read on its own.
    const size_t length = m_leadLength[Byte(*p)];
    for (size_t i = 1; i < length; ++i)
        if (!m_trailBytes[Byte(p[i])]) return i;
    return length;
}

size_t CScriptParser::CharacterLength() const { return Current() == 0 ? 0 : LengthAt(m_current); }

size_t CScriptParser::StepOther() {
    const size_t length = CharacterLength();
    if (length == 0) return 0;
    // Consecutive line feeds raise m_lineStart to 2, 3 and so on; any other character sets it to
    // 0.
    if (*m_current == '\n') {
        ++m_line;
        ++m_lineStart;
    } else {
        m_lineStart = 0;
    }
    m_current += length;
    return length;
}

const char* CScriptParser::StepOverPlain(const ByteSet& ends) {
    const char* p = m_current;
    const char* last = nullptr;
    // Only lead bytes are tested and a line feed always stops the loop, so no line counting is
    // needed inside it. For "ab\n" it returns the address of "b" and leaves m_current at the line
    // feed.
    for (unsigned char b = Byte(*p); !ends[b] && !m_plainEnds[b]; b = Byte(*p)) {
        last = p;
        p += LengthAt(p);
    }
    // Nothing stepped over leaves the line-start count as it was.
    if (last) {
        m_current = p;
        m_lineStart = 0;
    }
    return last;
}

// Moves one byte, not one character; it is used for ASCII delimiters and the escape, and stands
// still at the NUL so loops around it end.
void CScriptParser::Advance() {
    if (*m_current == '\0') return;
    if (*m_current == '\n') {
        ++m_line;
        ++m_lineStart;
    } else {
        m_lineStart = 0;
    }
    ++m_current;
}

bool CScriptParser::AfterLineFeed() const {
    const char* p = m_current;
    while (p[-1] == ' ' || p[-1] == '\t' || p[-1] == '\r') --p;  // no trail byte is a blank
    return p[-1] == '\n';
}

// strncmp stops at the text's NUL, so a delimiter longer than the rest of the text does not match.
bool CScriptParser::StartsWith(const std::string& prefix) const {
    return std::strncmp(m_current, prefix.c_str(), prefix.size()) == 0;
}

bool CScriptParser::SkipComment() {
    for (const std::string& prefix : m_lineComments) {
        if (!StartsWith(prefix)) continue;
        // The line feed is left for the caller, which counts the line and may end a text run
        // there.
        while (Current() != 0 && Current() != '\n') {
            if (m_tagCloser != 0 && *m_current == m_tagCloser) m_closerInComment = true;  // at character starts
            Step();
        }
        return true;
    }
    for (const auto& [open, close] : m_blockComments) {
        if (!StartsWith(open)) continue;
        for (size_t i = 0; i < open.size(); ++i) Advance();
        while (Current() != 0 && !StartsWith(close)) Step();  // the close is sought at character starts only
        for (size_t i = 0; i < close.size(); ++i) Advance();
        return true;
    }
    return false;
}

bool CScriptParser::SkipBlanks(bool skipBlanks, bool skipLineFeeds) {
    bool skipped = false;
    for (;;) {
        const unsigned char b = Current();
        // Tabs and carriage returns are skipped without touching m_lineStart, so a line holding
        // only tabs still counts as blank in Parse.
        if (b == '\t' || b == '\r') {
            ++m_current;  // leaves the line-start count alone
        } else if ((b == ' ' && skipBlanks) || (b == '\n' && skipLineFeeds)) {
            Step();
        } else if (!m_commentStarts[b] || !SkipComment()) {
            return skipped;
        }
        skipped = true;
    }
}

// For `a\,b,c` with a comma delimiter: "a" is appended, the escape dropped, the comma stepped over
// literally, and reading stops at the second comma, giving "a,b". Tabs and carriage returns are
// not delimiters here, so they are kept.
void CScriptParser::ReadUntilEscaped(const ByteSet& delimiters, std::string& out) {
    const char* piece = m_current;
    for (;;) {
        StepOverPlain(delimiters);
        const unsigned char b = Current();
        if (b == 0 || delimiters[b]) break;
        if (b == Byte(m_escape)) {
            AppendRange(out, piece, m_current);
            Advance();  // the escape itself is dropped
            piece = m_current;
        }
        Step();  // after an escape: literally, whatever it is
    }
    AppendRange(out, piece, m_current);
}

void CScriptParser::ReadToken(const ByteSet& delimiters, std::string& out) {
    const char* piece = m_current;
    for (;;) {
        StepOverPlain(delimiters);
        const unsigned char b = Current();
        // A comment's first byte that starts no comment skips nothing and falls through to be kept
        // in the token.
        if (b == '\t' || b == '\r' || m_commentStarts[b]) {
            const char* before = m_current;
            if (SkipBlanks(false, false)) {  // a blank or comment ends the token and is consumed
                AppendRange(out, piece, before);
                return;
            }
        }
        if (b == 0 || delimiters[b]) break;
        if (b == Byte(m_escape)) {
            AppendRange(out, piece, m_current);
            Advance();
            piece = m_current;
        }
        Step();
    }
    AppendRange(out, piece, m_current);
}

void CScriptParser::Parse() {
    constexpr uint32_t kStepsBetweenChecks = 4096;
    uint32_t steps = 0;
    m_stopped = false;
    while (Current() != 0) {
        // The stop check runs once per 4096 passes of this loop, not per byte; m_stopped is
        // cleared above, so a later Parse resumes cleanly.
        if (m_stop && ++steps % kStepsBetweenChecks == 0 && m_stop()) {
            m_stopped = true;
            return;
        }
        SkipBlanks(false, false);
        const unsigned char b = Current();
        if (m_clickWaitMarks[b]) {
            OnClickWaitMark(static_cast<char>(b));
            Advance();
        } else if (m_tagOpeners[b]) {
            Advance();
            ReadTag(static_cast<char>(b));
        } else if (b == '\n') {
            if (m_lineStart != 0) OnBlankLine();
            Advance();
        } else if (b == Byte(m_escape) || m_lineStart == 0) {
            ReadText();
        } else if (m_lineCommandMarks[b]) {
            Advance();
            ReadLineCommand(static_cast<char>(b));
        } else if (m_lettersStartLineCommands && (IsAsciiLetter(b) || b == '&')) {
            ReadLineCommand(0);
        } else {
            ReadText();
        }
    }
}

void CScriptParser::ReadLineCommand(char mark) {
    SkipBlanks(true, false);
    std::string name;
    ReadToken(kNameEnds, name);
    std::vector<std::string> arguments;
    // A line feed right after the name means no arguments; after a carriage return the arguments
    // loop reads one empty argument.
    if (Current() == '\n') {
        Advance();  // no arguments
    } else {
        SkipBlanks(true, false);
        while (Current() != 0) {
            arguments.emplace_back();
            ReadUntilEscaped(kArgumentEnds, arguments.back());  // blanks after a comma belong to the argument
            if (Current() == ',') {
                Advance();
            } else if (Current() != 0) {
                // For CRLF only the carriage return is consumed here; Parse then steps over the
                // line feed without reporting a blank line.
                Advance();  // the carriage return or line feed that ended the line
                OnLineCommand(mark, name, arguments);
                return;
            }
        }
    }
    // Reached at the NUL, where the last line had no line end.
    if (!name.empty()) OnLineCommand(mark, name, arguments);
}

void CScriptParser::ReadTag(char open) {
    const char close = m_tagClosers[Byte(open)];
    SkipBlanks(true, false);
    std::string name;
    ReadToken(kTagNameEnds, name);
    Attributes& attributes = m_tagAttributes;
    attributes.clear();
    // Only "]" is tested here, whatever closer was registered for the opener.
    if (Current() == ']') {
        Advance();
        if (!name.empty()) OnTag(open, close, name, attributes);  // "[]" is nothing at all
        return;
    }
    // Whether the tag ran on past its line in a way that mostly means a mistake.
    const int32_t opened = m_line;
    m_tagCloser = close;
    m_closerInComment = false;
    bool reported = false;
    auto checkRunOn = [&] {
        // Fires only once the reading position is on a later line than the opener, and at most
        // once a tag.
        if (reported || m_line == opened) return;
        if (m_closerInComment) {
            OnTagRunsOn(opened, RunOn::kCommentTookCloser);
            reported = true;
        } else if (Current() == Byte(open) && AfterLineFeed()) {
            OnTagRunsOn(opened, RunOn::kIntoAnotherTag);
            reported = true;
        }
    };
    SkipBlanks(true, true);  // from here on line feeds are blanks
    int32_t position = 0;
    std::string key;
    while (Current() != 0) {
        checkRunOn();
        key.clear();
        ReadToken(kKeyEnds, key);
        if (Current() == ']') break;
        if (Current() != '=') {
            SkipBlanks(true, true);
            if (Current() != '=') {
                // A key with no "=" becomes a positional attribute named by its index: in "[font
                // bold size=3]", "0" holds "bold" and "size" holds "3".
                attributes[std::to_string(position++)] = key;
                continue;
            }
        }
        Advance();  // "="
        SkipBlanks(true, true);
        std::string value;
        if (Current() == '"') {
            Advance();
            const int32_t quoted = m_line;
            ReadUntilEscaped(kQuoteEnds, value);
            if (m_line != quoted) OnQuoteAcrossLines(quoted);  // allowed, but mostly a quote left open
            Advance();  // the closing quote
        } else {
            ReadToken(kTagNameEnds, value);
            if (Current() == ']') {
                if (!key.empty()) attributes[key] = std::move(value);
                checkRunOn();
                m_tagCloser = 0;
                Advance();
                OnTag(open, close, name, attributes);
                return;
            }
        }
        // A value with an empty key, as in "[t =v]", is read and dropped.
        if (!key.empty()) attributes[key] = std::move(value);
        SkipBlanks(true, true);
    }
    checkRunOn();
    m_tagCloser = 0;
    if (Current() == 0) return;  // a tag left open at the end of the text is dropped
    // The key read just before "]" with no "=" is stored as the next positional attribute.
    if (!key.empty()) attributes[std::to_string(position)] = key;
    Advance();
    OnTag(open, close, name, attributes);
}

void CScriptParser::ReadText() {
    // Inserted text may reuse m_text, so it is cleared only after the hook returns.
    if (m_lineStart != 0) OnLineHead();  // may parse inserted text, which reads runs of its own
    std::string& text = m_text;
    text.clear();
    const char* piece = m_current;
    const char* last = m_current;  // the last character taken into the run
    size_t lastLength = 0;
    for (;;) {
        // The last character stepped over is kept for OnLineEnd; for "abc\n" it is "c".
        if (const char* at = StepOverPlain(m_textEnds)) {
            last = at;
            lastLength = static_cast<size_t>(m_current - at);
        }
        const unsigned char b = Current();
        if (b == 0) {
            AppendRange(text, piece, m_current);
            OnText(text);
            return;
        }
        if (b == '\t' || b == '\r' || m_commentStarts[b]) {
            const char* before = m_current;
            if (SkipBlanks(false, false)) {  // tabs, carriage returns and comments leave the run
                AppendRange(text, piece, before);
                piece = m_current;
                continue;
            }
        }
        // The mark or opener is left unconsumed, so Parse handles it next.
        if (m_clickWaitMarks[b] || m_tagOpeners[b]) {
            AppendRange(text, piece, m_current);
            OnText(text);
            return;
        }
        if (b == '\n') {
            AppendRange(text, piece, m_current);
            OnText(text);
            // A line holding no character passes an empty string, since lastLength stays 0.
            OnLineEnd(std::string(last, lastLength));
            Advance();
            return;
        }
        if (b == Byte(m_escape)) {
            AppendRange(text, piece, m_current);
            Advance();
            piece = m_current;  // the next character is ordinary, whatever it is
        }
        const char* start = m_current;
        // Step returns 0 only at the NUL, so an escape at the very end adds nothing and the next
        // pass reports the run.
        if (const size_t length = Step(); length != 0) {
            last = start;
            lastLength = length;
        }
    }
}

}  // namespace velmora
