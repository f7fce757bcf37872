// Lowers one of the process's limits (setrlimit) for a test and restores it.
#pragma once
#include <sys/resource.h>

namespace velmora::test {

class ProcessLimit {
public:
    ProcessLimit(int resource, rlim_t soft) : m_resource(resource) {
        getrlimit(resource, &m_old);
        rlimit lowered = m_old;
        lowered.rlim_cur = soft;
        setrlimit(resource, &lowered);
    }
    ~ProcessLimit() { setrlimit(m_resource, &m_old); }
    ProcessLimit(const ProcessLimit&) = delete;
    ProcessLimit& operator=(const ProcessLimit&) = delete;

private:
    int m_resource;
    rlimit m_old{};
};

}  // namespace velmora::test
