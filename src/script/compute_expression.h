// The recursive expression evaluator behind CCompute::Evaluate.
#pragma once
#include <cstdint>

#include "script/compute.h"

namespace velmora {

// Operator bits; the evaluator reduces them level by level in this order.
enum ExpressionOperator : uint32_t {
    kOpMultiply = 0x4, kOpDivide = 0x8, kOpRemainder = 0x10,
    kOpAdd = 0x20, kOpSubtract = 0x40,
    kOpLess = 0x200, kOpGreater = 0x400, kOpLessEqual = 0x800, kOpGreaterEqual = 0x1000,
    kOpEqual = 0x2000, kOpNotEqual = 0x4000,
    kOpAnd = 0x40000,
    kOpOr = 0x80000,
};

// The operator at text, or 0. A lone "=", "!", "&" or "|" is none.
uint32_t ReadOperator(const char* text);

// Evaluates from cursor up to the end of the text or an unmatched ")", which
// is consumed; cursor is left past what was read. Null when the expression
// fails or has no value. Intermediate values are the store's temporaries.
CVariant* EvaluateExpression(CCompute& store, const char*& cursor, int depth = 0);

}  // namespace velmora
