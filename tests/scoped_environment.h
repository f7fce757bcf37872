// Sets an environment variable for one scope and puts the old value back.
#pragma once
#include <cstdlib>
#include <string>

namespace velmora {

class ScopedEnvironment {
public:
    // A null value unsets the variable for the scope.
    ScopedEnvironment(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) {
            m_old = old;
            m_had = true;
        }
        Set(name, value);
    }
    ScopedEnvironment(const char* name, const std::string& value) : ScopedEnvironment(name, value.c_str()) {}
    ~ScopedEnvironment() { Set(m_name, m_had ? m_old.c_str() : nullptr); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    static void Set(const char* name, const char* value) {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }

    const char* m_name;
    std::string m_old;
    bool m_had = false;
};

}  // namespace velmora
