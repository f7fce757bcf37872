// The debugger link's section and semaphores: the files POSIX shared memory
// and named semaphores are on Linux, checked and mapped by the engine itself.
// A named semaphore is a sem_t at the start of "sem.NAME" in the shared
// memory folder; mapping it is what sem_open does, after the checks here.
#include "platform/shared_section.h"

#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/posix/players_own_file.h"

namespace velmora::platform {
namespace {

constexpr char kSharedMemoryFolder[] = "/dev/shm";

}  // namespace

CSharedFile::~CSharedFile() {
    if (m_data) munmap(m_data, m_size);
    if (m_handle >= 0) close(m_handle);
}

// Maps the file at path when it is the player's own: length bytes of it, which it must hold, or
// all of it when length is 0. True on failure, with why naming the path; why stays empty when
// there is no such file.
bool CSharedFile::Open(const std::string& path, size_t length, std::string& why) {
    const int handle = OpenPlayersOwnFile(path, why);
    if (handle < 0) {
        if (!why.empty()) why = path + " " + why;
        return true;
    }
    struct stat info {};
    // Each failed check sets why, which also keeps mmap from being tried; an empty file is
    // refused, as there would be nothing to map.
    if (fstat(handle, &info) != 0)
        why = path + " cannot be examined (" + std::strerror(errno) + ")";
    else if (info.st_size <= 0)
        why = path + " is empty";
    else if (static_cast<uint64_t>(info.st_size) < length)
        why = path + " is too small (" + std::to_string(info.st_size) + " bytes)";
    const size_t size = length ? length : static_cast<size_t>(info.st_size);
    // MAP_SHARED, so what this process writes is seen by every other process that maps the file.
    void* data = why.empty() ? mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, handle, 0) : MAP_FAILED;
    if (data == MAP_FAILED) {
        if (why.empty()) why = path + " cannot be mapped (" + std::strerror(errno) + ")";
        close(handle);
        return true;
    }
    m_handle = handle;
    m_path = path;
    m_data = static_cast<unsigned char*>(data);
    m_size = size;
    return false;
}

// A file cut shorter than what is mapped faults on a touch past its end, so the semaphore checks
// this before each use.
bool CSharedFile::IsWhole(std::string& why) const {
    struct stat info {};
    if (m_handle >= 0 && fstat(m_handle, &info) == 0 && info.st_size >= 0 &&
        static_cast<uint64_t>(info.st_size) >= m_size)
        return true;
    why = m_path + " was made smaller than the " + std::to_string(m_size) + " bytes mapped of it";
    return false;
}

// name carries its own leading slash: "/link" gives "/dev/shm/link".
std::string CSharedSection::PathOf(const std::string& name) { return kSharedMemoryFolder + name; }

// The name's first character, its slash, is dropped: "/link" gives "/dev/shm/sem.link".
std::string CNamedSemaphore::PathOf(const std::string& name) {
    return std::string(kSharedMemoryFolder) + "/sem." + name.substr(name.empty() ? 0 : 1);
}

bool CNamedSemaphore::Open(const std::string& name, std::string& why) {
    return m_file.Open(PathOf(name), sizeof(sem_t), why);
}

bool CNamedSemaphore::Post(std::string& why) {
    if (!m_file.IsWhole(why)) return true;
    sem_post(reinterpret_cast<sem_t*>(m_file.GetData()));
    return false;
}

// taken is false when the count was zero as well as on any other refusal by sem_trywait; only a
// failed IsWhole returns true.
bool CNamedSemaphore::TryWait(bool& taken, std::string& why) {
    taken = false;
    if (!m_file.IsWhole(why)) return true;
    int result;
    do {
        result = sem_trywait(reinterpret_cast<sem_t*>(m_file.GetData()));
    } while (result != 0 && errno == EINTR);
    taken = result == 0;
    return false;
}

}  // namespace velmora::platform
