// Named shared memory and named semaphores made by another process, standing
// in for the file mapping and the two events of the debugger link. The engine
// only opens them; it never creates one.
#pragma once
#include <cstddef>
#include <string>

namespace velmora::platform {

// A shared-memory object mapped whole for reading and writing.
class CSharedSection {
public:
    CSharedSection() = default;
    CSharedSection(const CSharedSection&) = delete;
    CSharedSection& operator=(const CSharedSection&) = delete;
    ~CSharedSection();  // unmaps

    // Opens the object of that name ("/name"), never creating it. True on
    // failure, also when it belongs to another user (who could read what we
    // write or feed us a section that changes under us).
    [[nodiscard]] bool Open(const std::string& name);
    unsigned char* GetData() const { return m_data; }
    size_t GetSize() const { return m_size; }

private:
    unsigned char* m_data = nullptr;
    size_t m_size = 0;
};

// A named semaphore opened by name, never created.
class CNamedSemaphore {
public:
    CNamedSemaphore() = default;
    CNamedSemaphore(const CNamedSemaphore&) = delete;
    CNamedSemaphore& operator=(const CNamedSemaphore&) = delete;
    ~CNamedSemaphore();  // closes

    [[nodiscard]] bool Open(const std::string& name);  // true on failure
    void Post();
    // Takes one count without waiting; true when there was one.
    bool TryWait();

private:
    void* m_semaphore = nullptr;  // sem_t*
};

}  // namespace velmora::platform
