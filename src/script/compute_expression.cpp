// The expression evaluator: tokenizes one bracket level into a list of
// operands and operators, recursing at "(", then reduces the list by
// precedence levels, each from left to right.
#include "script/compute_expression.h"

#include <cstring>
#include <string>
#include <vector>

#include "resources/number_parsing.h"
#include "resources/string_helpers.h"

namespace velmora {

namespace {

// Scripts nest a handful of brackets; a crafted text of thousands must fail
// rather than overflow the stack.
constexpr int kMaxNesting = 128;

const uint32_t kLevels[] = {
    kOpMultiply | kOpDivide | kOpRemainder,
    kOpAdd | kOpSubtract,
    kOpLess | kOpGreater | kOpLessEqual | kOpGreaterEqual,
    kOpEqual | kOpNotEqual,
    kOpAnd,
    kOpOr,
};
constexpr uint32_t kAdditiveLevel = kOpAdd | kOpSubtract;

struct Node {
    CVariant* operand;  // null for an operator, or for a bracket that failed
    uint32_t op;        // 0 for an operand
};
using NodeList = std::vector<Node>;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

size_t OperatorLength(uint32_t op) {
    return (op & (kOpLessEqual | kOpGreaterEqual | kOpEqual | kOpNotEqual | kOpAnd | kOpOr)) ? 2 : 1;
}

// An operand may follow only at the start or after an operator.
bool ExpectsOperand(const NodeList& list) {
    return list.empty() || list.back().op != 0;
}

// Signed 32-bit arithmetic that wraps instead of overflowing.
int32_t Wrap(uint32_t value) {
    return static_cast<int32_t>(value);
}

int32_t Divide(int32_t left, int32_t right) {  // right is not 0
    return right == -1 ? Wrap(0u - static_cast<uint32_t>(left)) : left / right;  // INT32_MIN / -1 wraps
}

int32_t Remainder(int32_t left, int32_t right) {  // right is not 0
    return right == -1 ? 0 : left % right;
}

bool AreEqual(CVariant* left, CVariant* right) {
    if (left->IsString() || right->IsString()) return left->GetString() == right->GetString();
    return left->GetInt() == right->GetInt();
}

// The value of left op right as a new temporary; null when the operation fails.
CVariant* Apply(CCompute& store, uint32_t op, CVariant* left, CVariant* right) {
    if (op == kOpAdd && !(left->IsNumber() && right->IsNumber()))
        return store.MakeString(left->GetString() + right->GetString());
    if (op == kOpEqual) return store.MakeInt(AreEqual(left, right));
    if (op == kOpNotEqual) return store.MakeInt(!AreEqual(left, right));
    const int32_t a = left->GetInt();
    const int32_t b = right->GetInt();
    const auto ua = static_cast<uint32_t>(a);
    const auto ub = static_cast<uint32_t>(b);
    switch (op) {
    case kOpMultiply: return store.MakeInt(Wrap(ua * ub));
    case kOpDivide: return b == 0 ? nullptr : store.MakeInt(Divide(a, b));
    case kOpRemainder: return b == 0 ? nullptr : store.MakeInt(Remainder(a, b));
    case kOpAdd: return store.MakeInt(Wrap(ua + ub));
    case kOpSubtract: return store.MakeInt(Wrap(ua - ub));
    case kOpLess: return store.MakeInt(a < b);
    case kOpGreater: return store.MakeInt(a > b);
    case kOpLessEqual: return store.MakeInt(a <= b);
    case kOpGreaterEqual: return store.MakeInt(a >= b);
    case kOpAnd: return store.MakeInt(a != 0 && b != 0);
    case kOpOr: return store.MakeInt(a != 0 || b != 0);
    default: return nullptr;
    }
}

// Each level rebuilds the list from the left: an operator of the level takes
// the value built so far on its left and the operand on its right.
CVariant* Reduce(CCompute& store, NodeList& list) {
    if (list.empty()) return nullptr;
    for (const Node& node : list)
        if (node.op == 0 && !node.operand) return nullptr;
    NodeList next;
    next.reserve(list.size());
    for (const uint32_t level : kLevels) {
        next.clear();
        for (size_t i = 0; i < list.size(); ++i) {
            const Node& node = list[i];
            // a leading "+" or "-" before a name or bracket stays, and the expression has no value
            if (!(node.op & level) || (level == kAdditiveLevel && next.empty())) {
                next.push_back(node);
                continue;
            }
            if (ExpectsOperand(next) || i + 1 == list.size() || list[i + 1].op != 0) return nullptr;
            CVariant* result = Apply(store, node.op, next.back().operand, list[i + 1].operand);
            if (!result) return nullptr;
            next.back().operand = result;
            ++i;
        }
        list.swap(next);
    }
    return list.front().op == 0 ? list.front().operand : nullptr;
}

// A number literal at cursor; a "+" or "-" before it that cannot be a binary
// operator is its sign. True when the expression fails.
bool ReadNumber(CCompute& store, NodeList& list, const char*& cursor) {
    const char* start = cursor;
    int base = 10;
    if (cursor[0] == '0' && (cursor[1] == 'x' || cursor[1] == 'X')) {
        base = 16;
        for (cursor += 2; IsHexDigit(*cursor);) ++cursor;
    } else {
        while (IsDecimalDigit(*cursor)) ++cursor;
    }
    int32_t value = Strtol32(start, nullptr, base);  // no sign of its own: at most INT32_MAX
    if (!list.empty()) {
        if (list.back().op == 0) return true;
        if (list.size() == 1 || list[list.size() - 2].op != 0) {
            if (list.back().op == kOpSubtract)
                value = -value;
            else if (list.back().op != kOpAdd)
                return true;
            list.pop_back();
        }
    }
    list.push_back({store.MakeInt(value), 0});
    return false;
}

// A text literal whose opening quote is at cursor. A backslash makes the next
// byte literal. True when the expression fails; an unterminated literal is
// dropped and leaves cursor at the end of the text.
bool ReadText(CCompute& store, NodeList& list, const char*& cursor) {
    std::string text;
    const char* p = cursor + 1;
    while (*p && !store.IsQuoteChar(*p)) {
        if (*p == '\\') {
            if (!*++p) break;
            text += *p++;
        } else {
            const size_t length = MultibyteLength(p, store.GetCharset());
            text.append(p, length);
            p += length;
        }
    }
    if (!*p) {
        cursor = p;
        return false;
    }
    if (!ExpectsOperand(list)) return true;
    list.push_back({store.MakeString(text), 0});
    cursor = p + 1;
    return false;
}

}  // namespace

uint32_t ReadOperator(const char* text) {
    const char c = text[0];
    if (c == '\0') return 0;
    switch (text[1]) {
    case '&':
        if (c == '&') return kOpAnd;
        return 0;
    case '|':
        if (c == '|') return kOpOr;
        return 0;
    case '=':
        switch (c) {
        case '!': return kOpNotEqual;
        case '<': return kOpLessEqual;
        case '=': return kOpEqual;
        case '>': return kOpGreaterEqual;
        default: return 0;
        }
    default: break;
    }
    switch (c) {
    case '%': return kOpRemainder;
    case '*': return kOpMultiply;
    case '+': return kOpAdd;
    case '-': return kOpSubtract;
    case '/': return kOpDivide;
    case '<': return kOpLess;
    case '>': return kOpGreater;
    default: return 0;
    }
}

CVariant* EvaluateExpression(CCompute& store, const char*& cursor, int depth) {
    if (depth > kMaxNesting) {
        cursor += std::strlen(cursor);
        return nullptr;
    }
    NodeList list;
    bool inName = false;
    const char* nameStart = nullptr;
    std::string prefix;  // the name's text before its last bracketed part
    // Ends the open name and adds its variable; true when the expression fails.
    auto endName = [&]() {
        inName = false;
        if (!ExpectsOperand(list)) return true;
        list.push_back({store.FindOrCreate(prefix.append(nameStart, cursor)), 0});
        return false;
    };
    while (*cursor) {
        const char c = *cursor;
        if (inName) {
            if (IsBlank(c)) {
                if (endName()) return nullptr;
                ++cursor;
            } else if (store.IsQuoteChar(c)) {
                return nullptr;
            } else if (c == '(') {  // item(n+1) names the variable item3 when n is 2
                prefix.append(nameStart, cursor);
                ++cursor;
                CVariant* index = EvaluateExpression(store, cursor, depth + 1);
                if (!index) return nullptr;
                prefix += index->GetString();
                nameStart = cursor;
            } else if (c == ')') {
                if (endName()) return nullptr;
                ++cursor;
                break;
            } else if (ReadOperator(cursor)) {
                if (endName()) return nullptr;
            } else {
                cursor += MultibyteLength(cursor, store.GetCharset());
            }
            continue;
        }
        if (IsBlank(c)) {
            ++cursor;
        } else if (IsDecimalDigit(c)) {
            if (ReadNumber(store, list, cursor)) return nullptr;
        } else if (store.IsQuoteChar(c)) {
            if (ReadText(store, list, cursor)) return nullptr;
        } else if (const uint32_t op = ReadOperator(cursor)) {
            list.push_back({nullptr, op});
            cursor += OperatorLength(op);
        } else if (c == '(') {
            ++cursor;
            if (!ExpectsOperand(list)) return nullptr;
            list.push_back({EvaluateExpression(store, cursor, depth + 1), 0});  // null fails below
        } else if (c == ')') {
            ++cursor;
            break;
        } else {
            inName = true;
            prefix.clear();
            nameStart = cursor;
            cursor += MultibyteLength(cursor, store.GetCharset());
        }
    }
    if (inName && endName()) return nullptr;
    return Reduce(store, list);
}

}  // namespace velmora
