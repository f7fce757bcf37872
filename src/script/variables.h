// The plain table of script variables: name to value, names compared byte for byte.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>

#include "script/variant.h"

namespace velmora {

class CVariables {
public:
    // Node-based, so a CVariant* stays valid while other names come and go.
    using Table = std::unordered_map<std::string, CVariant>;

    virtual ~CVariables();

    virtual CVariant* Find(const std::string& name);           // null when absent
    virtual int32_t GetInt(const std::string& name);           // 0 when absent
    virtual std::string GetString(const std::string& name);    // "" when absent
    virtual void SetInt(const std::string& name, int32_t value);              // creates when absent
    virtual void SetString(const std::string& name, const std::string& text);  // creates when absent
    // An empty name erases everything; an existing name erases that variable;
    // any other name erases its members "name.*" (an array's items and size).
    virtual void Erase(const std::string& name);

    const Table& GetTable() const { return m_table; }  // for the save data and the debug pages

protected:
    template <typename Predicate>
    void EraseIf(Predicate erase);

    Table m_table;
};

template <typename Predicate>
void CVariables::EraseIf(Predicate erase) {
    for (auto it = m_table.begin(); it != m_table.end();)
        it = erase(it->first) ? m_table.erase(it) : std::next(it);
}

// Whether name begins with prefix, byte for byte.
inline bool HasPrefix(const std::string& name, const std::string& prefix) {
    return name.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace velmora
