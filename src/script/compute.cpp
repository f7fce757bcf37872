// The variable table's own members; the evaluator is in compute_expression.cpp.
#include "script/compute.h"

#include "resources/globals.h"
#include "script/compute_expression.h"

namespace velmora {

// CCompute wraps the variable table with the helpers the evaluator calls. Text literals are
// recognized by the bytes added through AddQuoteChar. Intermediate values live in m_temporaries
// until Evaluate clears them, and names unknown to Find are created as the integer 0.
CCompute::CCompute() : m_charset(g_charset) {}

CCompute::~CCompute() = default;

std::string CCompute::Evaluate(const std::string& expression) {
    const char* cursor = expression.c_str();
    CVariant* value = EvaluateExpression(*this, cursor);
    // The result is copied out before clearing, because value may point into m_temporaries.
    std::string result = value ? value->GetString() : std::string();
    m_temporaries.clear();
    return result;
}

void CCompute::AddQuoteChar(char c) {
    // The cast to unsigned char keeps bytes above 127 at bits 128 to 255 instead of a negative
    // index.
    m_quoteChars.set(static_cast<unsigned char>(c));
}

CVariant* CCompute::MakeInt(int32_t value) {
    m_temporaries.push_back(std::make_unique<CVariant>());
    m_temporaries.back()->SetInt(value);
    return m_temporaries.back().get();
}

CVariant* CCompute::MakeString(const std::string& text) {
    m_temporaries.push_back(std::make_unique<CVariant>());
    m_temporaries.back()->SetString(text);
    return m_temporaries.back().get();
}

CVariant* CCompute::FindOrCreate(const std::string& name) {
    if (CVariant* value = Find(name)) return value;
    // Find is called again after SetInt creates the entry, so the pointer belongs to the table,
    // not to the temporaries that Evaluate frees.
    SetInt(name, 0);
    return Find(name);
}

}  // namespace velmora
