// Named shared memory and named semaphores made by another process, standing
// in for the file mapping and the two events of the debugger link. The engine
// only opens them, never creates one, and takes one only when it is the
// player's alone (a regular file of the player's with mode 0600): another
// user could read what is written there, or leave a file too small for what
// is mapped of it. Each keeps its file open and checks, before each use, that
// the file still holds every byte mapped: a touch of a page past the file's
// end would end the process.
#pragma once
#include <cstddef>
#include <string>

namespace velmora::platform {

// The open file of a shared object and what is mapped of it.
class CSharedFile {
public:
    CSharedFile() = default;
    CSharedFile(const CSharedFile&) = delete;
    CSharedFile& operator=(const CSharedFile&) = delete;
    ~CSharedFile();  // unmaps and closes

    // Maps the first length bytes of the file at path, or the whole file when
    // length is 0, for reading and writing. True on failure, with why in
    // words that name the file; why is empty when there is no such file.
    [[nodiscard]] bool Open(const std::string& path, size_t length, std::string& why);
    // Whether the file still holds every byte mapped; else why not.
    [[nodiscard]] bool IsWhole(std::string& why) const;
    unsigned char* GetData() const { return m_data; }
    size_t GetSize() const { return m_size; }

private:
    int m_handle = -1;
    std::string m_path;
    unsigned char* m_data = nullptr;
    size_t m_size = 0;
};

// A shared-memory object ("/name"), mapped whole.
class CSharedSection {
public:
    // Never creates it. True on failure, with why (see CSharedFile::Open).
    [[nodiscard]] bool Open(const std::string& name, std::string& why) { return m_file.Open(PathOf(name), 0, why); }
    // Check before each read or write: the tool may have made it smaller.
    [[nodiscard]] bool IsWhole(std::string& why) const { return m_file.IsWhole(why); }
    unsigned char* GetData() const { return m_file.GetData(); }
    size_t GetSize() const { return m_file.GetSize(); }
    static std::string PathOf(const std::string& name);

private:
    CSharedFile m_file;
};

// A named semaphore ("/name"), opened, never created.
class CNamedSemaphore {
public:
    [[nodiscard]] bool Open(const std::string& name, std::string& why);  // true on failure, as CSharedSection's
    // True, with why, when the semaphore's file no longer holds it.
    [[nodiscard]] bool Post(std::string& why);
    // Takes one count without waiting; taken tells whether there was one.
    // True, with why, when the semaphore's file no longer holds it.
    [[nodiscard]] bool TryWait(bool& taken, std::string& why);
    static std::string PathOf(const std::string& name);

private:
    CSharedFile m_file;
};

}  // namespace velmora::platform
