// Files over C streams, and the file helpers, on top of the host file layer.
#include "resources/file.h"

#include <algorithm>
#include <vector>

#include "platform/file_system.h"
#include "resources/globals.h"
#include "resources/host_path.h"
#include "resources/string_helpers.h"

namespace velmora {

// Every new file starts in the process-wide charset g_charset.
CFile::CFile() : m_charset(g_charset) {}


// The close result is dropped here; call Close to see it.
CFile::~CFile() {
    if (m_stream != nullptr) std::fclose(m_stream);
}

// This base version always makes a plain CFile.
std::unique_ptr<CFile> CFile::Clone(bool copyState) const {
    auto copy = std::make_unique<CFile>();
    if (copyState) CopyStateTo(*copy);
    return copy;
}

void CFile::CopyStateTo(CFile& copy) const {
    // Closing first keeps a stream the copy already held from being lost.
    copy.Close();
    copy.m_charset = m_charset;
    if (m_stream == nullptr) return;
    std::string path;
    const long position = std::ftell(m_stream);
    // When the position cannot be read or the name has no host form, the copy stays closed,
    // keeping only the charset.
    if (position < 0 || ToHostPath(m_name, m_charset, path)) return;
    copy.m_stream = platform::OpenFileForReading(path);
    if (copy.m_stream == nullptr) return;
    // The name is set only after the stream opens, so a failed open leaves the copy's name empty
    // (Close cleared it).
    copy.m_name = m_name;
    std::fseek(copy.m_stream, position, SEEK_SET);
}

int32_t CFile::GetCharset() const { return m_charset; }

void CFile::SetCharset(int32_t charset) { m_charset = charset; }

bool CFile::Open(const std::string& name) {
    Close();
    std::string path;
    // A name is read as long as it may be written: a longer one is refused
    // before any lookup, whose cost grows with it.
    if (name.empty() || name[0] == '\0' || name.size() > platform::kMaxPathBytes || ToHostPath(name, m_charset, path))
        return true;
    m_stream = platform::OpenFileForReading(path);
    if (m_stream == nullptr) return true;
    // The name changes only on success, so GetName keeps reporting the last file actually opened.
    m_name = name;
    return false;
}

uint64_t CFile::Read(void* buffer, uint64_t count) {
    if (m_stream == nullptr) return 0;
    return std::fread(buffer, 1, count, m_stream);
}

int32_t CFile::Seek(int32_t offset, int32_t origin) {
    if (m_stream == nullptr) return -1;
    return std::fseek(m_stream, offset, origin) == 0 ? 0 : -1;
}

int32_t CFile::Tell() {
    if (m_stream == nullptr) return -1;
    const long position = std::ftell(m_stream);
    // past 2 GiB the position has no 32-bit value: an error, not a wrapped number
    return position < 0 || position > INT32_MAX ? -1 : static_cast<int32_t>(position);
}

int32_t CFile::GetSize() {
    const int32_t position = Tell();
    if (position < 0) return -1;
    // Tell has already refused a closed file, so m_stream is set here; the old position is
    // restored afterwards, so a file read up to byte 10 is still at 10 after GetSize.
    if (std::fseek(m_stream, 0, SEEK_END) != 0) return -1;
    const int32_t size = Tell();
    std::fseek(m_stream, position, SEEK_SET);
    return size;
}

int32_t CFile::Close() {
    if (m_stream == nullptr) return -1;
    const int result = std::fclose(m_stream);
    m_stream = nullptr;
    // Clearing the stream makes a second Close return -1 instead of closing twice.
    m_name.clear();
    return result;
}

// The stream is handed over without fclose; the name is cleared as Close would clear it.
std::FILE* CFile::TakeStream() {
    std::FILE* stream = m_stream;
    m_stream = nullptr;
    m_name.clear();
    return stream;
}

void CFile::AdoptStream(std::FILE* stream) {
    Close();
    m_stream = stream;
}

const std::string& CFile::GetName() const { return m_name; }

bool CFile::IsInsideFolder(const std::string& folder) const {
    std::string path;
    // A closed file, or a folder name with no host form, gives false before the platform is asked.
    return m_stream != nullptr && !ToHostPath(folder, m_charset, path) && platform::IsFileInsideFolder(m_stream, path);
}

bool ReadFileText(CFile& file, const std::string& name, std::vector<char>& bytes) {
    if (file.Open(name)) return true;
    const int32_t size = file.GetSize();
    // The buffer is zero-filled with one byte more than the size; a size of 0 or -1 leaves a
    // single zero byte.
    bytes.assign(size > 0 ? static_cast<size_t>(size) + 1 : 1, 0);
    // Shrinking to the bytes actually read keeps the final zero right after the data: a 100-byte
    // file gives 101 bytes with bytes[100] equal to 0.
    bytes.resize(file.Read(bytes.data(), bytes.size() - 1) + 1);
    bytes.back() = 0;
    return false;
}

bool IsNameConfined(const std::string& name, int32_t charset) {
    // A second byte of ':' marks a drive such as "C:".
    if (name.size() >= 2 && name[1] == ':') return false;  // a drive letter
    std::string part;
    const char* p = name.c_str();
    // Stepping by MultibyteLength keeps a trail byte that equals '\' or '/' inside a multibyte
    // character from being read as a separator.
    for (size_t n; (n = MultibyteLength(p, charset)) != 0; p += n) {
        if (n == 1 && (*p == '\\' || *p == '/')) {
            // An empty part at the very start means the name begins with a separator.
            if (part.empty() && p == name.c_str()) return false;  // absolute
            if (part == "..") return false;
            part.clear();
        } else {
            part.append(p, n);
        }
    }
    // A last part of ".." is refused too, so "a/.." gives false while "a/..b" gives true.
    return part != "..";
}

bool CopyWholeFile(CFile& source, std::FILE* destination) {
    const int32_t size = source.GetSize();
    if (size < 0) return true;
    // GetSize keeps the position, so exactly size bytes are copied from there; a size of 0 leaves
    // an empty buffer and skips the loop.
    std::vector<char> buffer(std::min<size_t>(kCopyBlock, static_cast<size_t>(size)));
    for (uint64_t left = static_cast<uint64_t>(size); left > 0;) {
        const uint64_t count = std::min<uint64_t>(left, kCopyBlock);
        if (source.Read(buffer.data(), count) != count) return true;
        if (std::fwrite(buffer.data(), 1, count, destination) != count) return true;
        left -= count;
    }
    return false;
}

bool CreateFolder(const std::string& path, int32_t charset) {
    std::string host;
    // The result is true when the name has no host form or when making the folders fails.
    return ToHostPath(path, charset, host) || platform::MakeFolders(host);
}

int32_t RemoveFile(const std::string& path, int32_t charset) {
    std::string host;
    if (ToHostPath(path, charset, host)) return -1;
    return platform::DeleteFile(host);
}

bool IsWriteInside(const std::string& hostPath, const std::string& folder, int32_t charset) {
    std::string host;
    return ToHostPath(folder.empty() ? "." : folder, charset, host) || platform::IsWriteInsideFolder(hostPath, host);
}

void SetCurrentDirectoryByCharset(const std::string& path, int32_t charset) {
    std::string host;
    // A name with no host form skips the change silently.
    if (!ToHostPath(path, charset, host)) (void)platform::ChangeFolder(host);
}

int64_t GetFileLocalTime(const std::string& path, std::tm* out, int32_t charset) {
    std::string host;
    int64_t seconds = 0;
    // Failure returns 0 and leaves *out untouched.
    if (ToHostPath(path, charset, host) || platform::GetFileWriteTime(host, seconds)) return 0;
    const std::time_t written = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&written, &local);
    // Only the calendar fields are copied, with tm_yday 0 and tm_isdst 0, so mktime reads them as
    // standard time, and under daylight saving the result differs from the stored seconds by the
    // daylight offset.
    std::tm fields{};
    fields.tm_sec = local.tm_sec;
    fields.tm_min = local.tm_min;
    fields.tm_hour = local.tm_hour;
    fields.tm_mday = local.tm_mday;
    fields.tm_mon = local.tm_mon;
    fields.tm_year = local.tm_year;
    fields.tm_wday = local.tm_wday;
    fields.tm_yday = 0;
    fields.tm_isdst = 0;
    if (out != nullptr) *out = fields;
    return static_cast<int64_t>(std::mktime(&fields));
}

}  // namespace velmora
