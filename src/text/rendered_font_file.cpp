// The ".rft" index and the glyph window over it.
#include "text/rendered_font_file.h"

#include <algorithm>
#include <cstring>

#include "resources/file_factory.h"
#include "resources/globals.h"
#include "resources/ini.h"
#include "resources/little_endian.h"
#include "resources/pack_file.h"

namespace velmora {

std::map<std::string, bool> CRenderedFontFile::s_unicodeFiles;

namespace {

const bool kLayoutsRegistered = (RegisterGlobalRelease(GlobalSlot::kPrerenderedFontFiles,
                                                       [] { CRenderedFontFile::s_unicodeFiles.clear(); }),
                                 true);

struct CodeRange {
    uint16_t first, last;  // inclusive; every code between has an entry
};
using Layout = std::initializer_list<CodeRange>;

// The index covers these ranges in this order, codes ascending within each.
// "rft0" lacks the full-width space 0x8140; code 0 of "rft3" is the header.
const Layout kRft0 = {{0x21, 0x7E}, {0xA1, 0xDF}, {0x8141, 0x9FFC}, {0xE040, 0xEAA4}, {0xF040, 0xF9FC}};
const Layout kRft1 = {{0x21, 0x7E}, {0xA1, 0xDF}, {0x8140, 0x9FFC}, {0xE040, 0xEAA4}, {0xF040, 0xF9FC}};
const Layout kRft3ShiftJis = {{0, 0}, {0x21, 0x7E}, {0xA1, 0xDF}, {0x8140, 0x9FFC}, {0xE040, 0xEAA4}, {0xF040, 0xF9FC}};
const Layout kRft3Unicode = {{0, 0}, {0x21, 0x7E}, {0x80, 0xD7FF}, {0xE000, 0xFFFF}};
constexpr int64_t kIndexStart = 4;  // after the magic
constexpr int64_t kEntryBytes = 8;
constexpr int64_t kHeaderEntry = kIndexStart;  // code 0 of "rft3", first in both of its layouts

// Where code's entry lies in the index, -1 when no range holds it.
int64_t EntryOffset(const Layout& layout, uint16_t code) {
    int64_t before = 0;  // entries of the ranges before
    for (const CodeRange& range : layout) {
        if (code >= range.first && code <= range.last) return kIndexStart + kEntryBytes * (before + code - range.first);
        before += range.last - range.first + 1;
    }
    return -1;
}

}  // namespace

CRenderedFontFile::~CRenderedFontFile() = default;

std::unique_ptr<CFile> CRenderedFontFile::Clone(bool copyState) const {
    if (!copyState) return std::make_unique<CRenderedFontFile>(m_files);
    return std::unique_ptr<CFile>(new CRenderedFontFile(*this));
}

bool CRenderedFontFile::SeekGlyph(const std::string& name, uint16_t code) {
    m_glyphOffset = m_glyphSize = 0;
    m_inner = m_files ? m_files->Create() : nullptr;
    const CFileSearch search;  // name and name + ".rft" lie in the same folders
    if (!m_inner || (m_inner->Open(name) && m_inner->Open(name + ".rft"))) return true;
    char magic[4];
    if (m_inner->Read(magic, sizeof magic) != sizeof magic) return true;
    const Layout* layout = nullptr;
    m_color32 = 0;
    m_unicode = false;
    if (std::memcmp(magic, "rft0", 4) == 0) {
        m_version = 0;
        layout = &kRft0;
    } else if (std::memcmp(magic, "rft1", 4) == 0 || std::memcmp(magic, "rft2", 4) == 0) {
        m_version = 1;
        m_color32 = magic[3] == '2';
        layout = &kRft1;
    } else if (std::memcmp(magic, "rft3", 4) == 0) {
        m_version = 3;
        auto known = s_unicodeFiles.find(name);
        if (known == s_unicodeFiles.end()) {
            // Only the layout is taken from the header here, once per name.
            CIni header(GetCharset());
            if (!ReadEntry(kHeaderEntry)) ReadHeader(header);
            known = s_unicodeFiles.emplace(name, header.GetValue("FONT", "CHARSET") == "UTF-8").first;
        }
        m_unicode = known->second;
        layout = m_unicode ? &kRft3Unicode : &kRft3ShiftJis;
    } else {
        return true;
    }
    const int64_t entry = EntryOffset(*layout, code);
    if (entry < 0) {
        m_glyphOffset = m_glyphSize = 0;  // not the header's window
        return true;
    }
    return ReadEntry(entry) || m_inner->Seek(m_glyphOffset, SEEK_SET) != 0;
}

bool CRenderedFontFile::ReadEntry(int64_t offset) {
    m_glyphOffset = m_glyphSize = 0;
    uint8_t entry[kEntryBytes];
    if (m_inner->Seek(static_cast<int32_t>(offset), SEEK_SET) != 0 || m_inner->Read(entry, sizeof entry) != sizeof entry)
        return true;
    // An entry must lie within the file: a window past its end would be read
    // as the next bytes of the game data, and a header size is an allocation.
    const int64_t glyphOffset = LoadUInt32(entry), glyphSize = LoadUInt32(entry + 4);
    const int32_t fileSize = m_inner->GetSize();
    if (fileSize < 0 || glyphOffset + glyphSize > fileSize) return true;
    m_glyphOffset = static_cast<int32_t>(glyphOffset);
    m_glyphSize = static_cast<int32_t>(glyphSize);
    return false;
}

void CRenderedFontFile::ReadHeader(CIni& ini) {
    // One byte beyond what the parser takes, so that a longer header is refused, never read whole.
    const size_t size = std::min(static_cast<size_t>(m_glyphSize), CIni::kMaxTextBytes + 1);
    std::string text(size, '\0');  // with the NUL the parser stops at
    if (Seek(0, SEEK_SET) != 0) text.clear();
    text.resize(Read(text.data(), text.size()));
    (void)ini.Parse(text.c_str());  // a refused header leaves every value at its default
}

uint64_t CRenderedFontFile::Read(void* buffer, uint64_t count) {
    const int32_t position = Tell();
    if (position < 0) return 0;
    const uint64_t left = static_cast<uint64_t>(m_glyphSize - position);
    return m_inner->Read(buffer, count < left ? count : left);
}

int32_t CRenderedFontFile::Seek(int32_t offset, int32_t origin) {
    if (!m_inner) return -1;
    const int64_t start = m_glyphOffset, end = start + m_glyphSize;
    int64_t target = 0;
    switch (origin) {
    case SEEK_SET: target = start + offset; break;
    case SEEK_END: target = end + offset; break;
    case SEEK_CUR: {
        const int32_t position = m_inner->Tell();
        target = int64_t{position} + offset;
        // Decoders trust a 0 here: a refused move is reported as a failure,
        // as a pack entry reports it, not as a success that did not move.
        if (position < 0 || target < start || target > end) return -1;
        break;
    }
    default: return -1;
    }
    if (target < 0 || target > INT32_MAX) return -1;
    return m_inner->Seek(static_cast<int32_t>(target), SEEK_SET);
}

int32_t CRenderedFontFile::Tell() {
    const int32_t position = m_inner ? m_inner->Tell() : -1;
    if (position < m_glyphOffset || position > int64_t{m_glyphOffset} + m_glyphSize) return -1;
    return position - m_glyphOffset;
}

int32_t CRenderedFontFile::GetSize() { return m_glyphSize; }

std::shared_ptr<CRenderedFontFile> MakeRenderedFontFile(std::shared_ptr<CFileFactory> files) {
    return std::make_shared<CRenderedFontFile>(std::move(files));
}

}  // namespace velmora
