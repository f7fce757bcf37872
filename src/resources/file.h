// Read-only files over C streams, and the helpers that copy, remove and date
// files (replacing_file.h writes them). Names are byte strings in a charset kind (0 Shift_JIS, 1 EUC-JP,
// 2 UTF-8) with '\' or '/' between folders; they are converted to host paths
// at the call.
#pragma once
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

// A regular file opened for binary reading. Pack files derive from it and
// keep its virtual operations in this order.
class CFile {
public:
    CFile();  // closed, in the process charset
    CFile& operator=(const CFile&) = delete;
    virtual ~CFile();  // closes the stream when open

    // A new object of the same class with the process charset, closed; with
    // copyState it takes this one's charset and name and, when this one is
    // open, a stream of its own on the same file at the same position.
    virtual std::unique_ptr<CFile> Clone(bool copyState) const;
    virtual int32_t GetCharset() const;
    virtual void SetCharset(int32_t charset);
    // Closes any open stream first. An empty name fails, and one longer than
    // a path may be (platform::kMaxPathBytes, as for files written), before
    // any lookup; true on failure.
    [[nodiscard]] virtual bool Open(const std::string& name);
    virtual uint64_t Read(void* buffer, uint64_t count);  // bytes read; 0 when closed
    virtual int32_t Seek(int32_t offset, int32_t origin);  // origin 0 set, 1 current, 2 end; 0 or -1
    virtual int32_t Tell();                                // -1 when closed
    virtual int32_t GetSize();                             // keeps the position; -1 when closed
    virtual int32_t Close();                               // the stream's close result; -1 when closed
    virtual const std::string& GetName() const;            // the name of the last successful Open
    // Whether the open file (or the pack holding an entry) lies inside folder,
    // a name in this object's charset ("" the current folder), once every
    // symbolic link is followed. False when closed or when it cannot be told.
    bool IsInsideFolder(const std::string& folder) const;

protected:
    // A derived class's copy for its Clone starts closed, in the process
    // charset: the stream stays this object's, and the copy's state is the
    // derived class's own.
    CFile(const CFile&) : CFile() {}
    // For derived classes: the open stream (null when closed), and the name
    // they report for what they opened.
    std::FILE* GetStream() const { return m_stream; }
    void SetName(const std::string& name) { m_name = name; }
    // Hands the open stream (or null) to the caller, who closes it; this object is then closed.
    std::FILE* TakeStream();
    // Closes any open stream and reads from stream from now on (this object closes it).
    void AdoptStream(std::FILE* stream);
    // Gives copy this object's charset and name and its own stream on the
    // same file at the same position (closed when this one is).
    void CopyStateTo(CFile& copy) const;

private:
    std::FILE* m_stream = nullptr;  // owned
    int32_t m_charset;
    std::string m_name;
};

// Opens name with file and reads it whole into bytes, with a zero byte after
// them so that a text can go on as a C string; true when it does not open.
[[nodiscard]] bool ReadFileText(CFile& file, const std::string& name, std::vector<char>& bytes);

// Copies all of a source just opened into the open destination in pieces
// of at most kCopyBlock bytes; true when a read or a write came up short
// (the source cut after it was opened, a full disk, a file-size limit).
constexpr size_t kCopyBlock = 1 << 20;
[[nodiscard]] bool CopyWholeFile(CFile& source, std::FILE* destination);
// False for a name that a script must not write to: an absolute name (a
// leading separator or a drive) or one with a ".." folder, which could reach
// outside the folder the name belongs to.
bool IsNameConfined(const std::string& name, int32_t charset);
// Creates the folder path with its missing parents; true when there is no
// folder there afterwards.
[[nodiscard]] bool CreateFolder(const std::string& path, int32_t charset);
// Deletes a file (never a folder): 0 on success, -1 on failure.
int32_t RemoveFile(const std::string& path, int32_t charset);
// Whether a file written at hostPath (a host path) would lie inside folder
// (a name in the charset, "" the current folder) once every link of both is
// followed; true also when the folder's name has no host form, so that a
// file kept out of the folder stays out.
bool IsWriteInside(const std::string& hostPath, const std::string& folder, int32_t charset);
// Makes path the current folder; failure is not reported.
void SetCurrentDirectoryByCharset(const std::string& path, int32_t charset);
// The last-write time of a file as local calendar fields (day of year and
// daylight-saving flag 0), copied to *out when given, and the calendar time
// mktime makes of them; 0, with *out untouched, when the file cannot be opened.
int64_t GetFileLocalTime(const std::string& path, std::tm* out, int32_t charset);

}  // namespace velmora
