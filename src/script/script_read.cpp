// A script's read: the file opened and its form checked, then its text
// parsed on in as many parts as its reader asks for.
#include "script/script_read.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <string_view>

#include "resources/dynamic_variables.h"
#include "resources/globals.h"
#include "resources/ini.h"
#include "resources/pack_file.h"
#include "resources/read_names.h"
#include "resources/string_helpers.h"
#include "resources/text_encoding.h"
#include "script/compiled_script.h"

namespace velmora {

namespace {

// The whole file, or its first most bytes, with a zero byte after it (size
// bytes before it); true when it does not open. The buffer is not cleared
// first: the read touches each page of a large script once.
[[nodiscard]] bool ReadWholeFile(CFile& file, const std::string& name, std::unique_ptr<char[]>& bytes, size_t& size,
                                 size_t most = SIZE_MAX) {
    if (file.Open(name)) return true;
    const int32_t length = file.GetSize();
    const size_t capacity = length > 0 ? std::min(static_cast<size_t>(length), most) : 0;
    bytes.reset(new char[capacity + 1]);
    size = static_cast<size_t>(file.Read(bytes.get(), capacity));
    bytes[size] = 0;
    return false;
}

constexpr char kLooseScriptRefused[] =
    "the file was not read as a script, since a script outside the packs must be named *.iet";
constexpr char kUtf8InShiftJisGame[] = "the script is UTF-8, but CHARSET in system.ini is \"";
constexpr char kUtf8InShiftJisGameEnd[] =
    "\", so it is read as Shift_JIS and its text comes out garbled: save it as Shift_JIS, or set CHARSET=UTF-8";
constexpr char kNotUtf8InUtf8Game[] =
    "the script is not UTF-8, but CHARSET in system.ini is \"UTF-8\": save it as UTF-8, or leave CHARSET out "
    "for Shift_JIS";

constexpr char kWideScript[] =
    ", by its byte-order mark, which the engine does not read, so the script is not loaded: save it as ";
constexpr char kWideScriptFixUtf8[] = "UTF-8";
constexpr char kWideScriptFixShiftJis[] = "Shift_JIS, or as UTF-8 and set CHARSET=UTF-8";

// A script in the other charset reads as garbage and may swallow its click
// waits and tags: said before the parser's warnings, with the setting that decides.
void NoteOtherCharset(CScriptRead& read) {
    if (g_charset == kCharsetUtf8) return read.AddFileNote(kNotUtf8InUtf8Game);
    const std::string setting = CDynamicVariables::GetInstance()->GetString("ini.Charset");
    read.AddFileNote(kUtf8InShiftJisGame + setting + kUtf8InShiftJisGameEnd);
}

// A script in UTF-16 or UTF-32 would parse as a few stray bytes: it is named
// for what it is, with the charset that the game reads; true when it is one.
bool NoteWideUnicode(std::string_view text, CScriptRead& read) {
    const char* form = WideUnicodeFormByMark(text);
    if (!form) return false;
    read.AddFileNote("the script is " + std::string(form) + kWideScript +
                              (g_charset == kCharsetUtf8 ? kWideScriptFixUtf8 : kWideScriptFixShiftJis));
    return true;
}

constexpr char kNoMemoryForScript[] = "the script is not loaded, since there is not enough memory to read it";

constexpr char kTagSettingsRefused[] =
    "tag.ini is not read, since it is larger than settings may be (1 MiB): line commands are dropped";
static_assert(CIni::kMaxTextBytes == 1u << 20, "the note above names the bound");

// "tag.ini" from the packs, or null when the game has none or it is too
// large (refused then true).
std::shared_ptr<const CIni> LoadTagSettings(bool& refused) {
    CVelmoraPackFile file;
    std::unique_ptr<char[]> text;
    size_t size = 0;
    // One byte beyond what the parser takes: a longer file is refused, never read whole.
    if (ReadWholeFile(file, kTagIniName, text, size, CIni::kMaxTextBytes + 1)) return nullptr;
    auto settings = std::make_shared<CIni>(g_charset);
    refused = settings->Parse(text.get());
    return refused ? nullptr : settings;
}

}  // namespace

bool CScriptRead::Open(std::string& name, bool macros) {
    try {
        CVelmoraPackFile file;
        const CFileSearch search;  // name and name + ".iet" lie in the same folders
        // A loose file runs only under a script's name, which the engine never
        // writes: nothing it saved or downloaded is ever taken for a script.
        bool refused = false;
        const auto open = [&](const std::string& candidate) {
            if (ReadWholeFile(file, candidate, m_bytes, m_size)) return true;
            if (!file.GetPackName().empty() || IsScriptFileName(candidate)) return false;
            refused = true;
            return true;
        };
        if (open(name)) {
            if (!open(name + kScriptExtension)) {
                name += kScriptExtension;
            } else {
                if (refused) AddFileNote(kLooseScriptRefused);  // name itself was found, loose
                return true;
            }
        }
        if (NoteWideUnicode(std::string_view(m_bytes.get(), m_size), *this)) return true;
        m_macros = macros;
        const bool compiled = IsCompiledScript(m_bytes.get(), m_size);
        bool tagSettingsRefused = false;
        m_parser = std::make_unique<CVelmoraParser>(compiled ? nullptr : LoadTagSettings(tagSettingsRefused));
        if (tagSettingsRefused) AddFileNote(kTagSettingsRefused);
        if (compiled) {
            ReadCompiledScript(m_bytes.get(), m_size, m_parser->GetBlocks(), m_parser->GetLabels());
            Finish();
        } else {
            m_scan = std::make_unique<COtherCharsetScan>(g_charset);
            m_parser->SetSource(m_bytes.get());
        }
        return false;
    } catch (const std::bad_alloc&) {
        return NoteLackedMemory();
    }
}

bool CScriptRead::ReadOn(const std::function<bool()>& stop) {
    if (m_read) return false;
    // The text's charset first, a part at a time too.
    constexpr size_t kScanPart = 1u << 20;
    while (m_scanned < m_size) {
        const size_t part = std::min(kScanPart, m_size - m_scanned);
        m_scan->Scan(std::string_view(m_bytes.get() + m_scanned, part));
        m_scanned += part;
        if (m_scanned == m_size && m_scan->IsInOtherCharset()) NoteOtherCharset(*this);
        if (m_scanned < m_size && stop && stop()) return false;
    }
    try {
        m_parser->SetStopCheck(stop);
        m_parser->Parse();  // after a stop, on from where it stopped
        if (m_parser->WasStopped()) return false;
        if (m_macros) m_parser->CheckMacroBodies();
        Finish();
        return false;
    } catch (const std::bad_alloc&) {
        return NoteLackedMemory();
    }
}

// A script too large for memory fails to load like a missing one; its
// warning gives the true reason. The text stays while the parser may point
// into it: its memory goes back with the read.
bool CScriptRead::NoteLackedMemory() {
    m_lackedMemory = true;
    AddFileNote(kNoMemoryForScript);
    return true;
}

void CScriptRead::AddFileNote(const std::string& note) { m_warnings.push_back(": " + note); }

void CScriptRead::Finish() {
    m_read = true;
    m_bytes.reset();
    const std::vector<std::string>& warnings = m_parser->GetWarnings();
    m_warnings.insert(m_warnings.end(), warnings.begin(), warnings.end());
}

}  // namespace velmora
