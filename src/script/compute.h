// The variable table with the expression evaluator of tag attributes ("$...")
// and of the Lua bridge. Values are 32-bit integers or texts; there is no
// assignment: evaluation only reads variables (creating unknown ones as 0).
#pragma once
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "script/variables.h"
#include "script/variant.h"

namespace velmora {

class CCompute : public CVariables {
public:
    CCompute();
    ~CCompute() override;

    // The value of the expression as text; "" when it fails or has no value.
    std::string Evaluate(const std::string& expression);
    void AddQuoteChar(char c);  // bytes that open and close text literals
    bool IsQuoteChar(char c) const { return m_quoteChars.test(static_cast<unsigned char>(c)); }
    int32_t GetCharset() const { return m_charset; }

    // Values made during one evaluation; Evaluate deletes them at its end.
    CVariant* MakeInt(int32_t value);
    CVariant* MakeString(const std::string& text);
    // The variable as Find sees it; an unknown name is first created as the
    // integer 0 through SetInt.
    CVariant* FindOrCreate(const std::string& name);

protected:
    std::bitset<256> m_quoteChars;
    std::vector<std::unique_ptr<CVariant>> m_temporaries;
    int32_t m_charset;  // the process charset kind at construction, for stepping over characters
};

}  // namespace velmora
