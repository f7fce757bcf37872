// The debugger link's section and events over POSIX shm and semaphores.
#include "platform/shared_section.h"

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace velmora::platform {

CSharedSection::~CSharedSection() {
    if (m_data) munmap(m_data, m_size);
}

bool CSharedSection::Open(const std::string& name) {
    const int handle = shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (handle < 0) return true;
    struct stat status {};
    const bool usable = fstat(handle, &status) == 0 && status.st_uid == geteuid() && status.st_size > 0;
    void* data = usable ? mmap(nullptr, static_cast<size_t>(status.st_size), PROT_READ | PROT_WRITE, MAP_SHARED,
                               handle, 0)
                        : MAP_FAILED;
    close(handle);  // the mapping stays
    if (data == MAP_FAILED) return true;
    m_data = static_cast<unsigned char*>(data);
    m_size = static_cast<size_t>(status.st_size);
    return false;
}

CNamedSemaphore::~CNamedSemaphore() {
    if (m_semaphore) sem_close(static_cast<sem_t*>(m_semaphore));
}

bool CNamedSemaphore::Open(const std::string& name) {
    sem_t* semaphore = sem_open(name.c_str(), 0);
    if (semaphore == SEM_FAILED) return true;
    m_semaphore = semaphore;
    return false;
}

void CNamedSemaphore::Post() {
    if (m_semaphore) sem_post(static_cast<sem_t*>(m_semaphore));
}

bool CNamedSemaphore::TryWait() {
    if (!m_semaphore) return false;
    int result;
    do {
        result = sem_trywait(static_cast<sem_t*>(m_semaphore));
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

}  // namespace velmora::platform
