// Reader of the compiled script form. All integers are little-endian int32:
//   "KRX", one byte not examined, a zero byte, the entry count N, N entries.
//   Entry: kind, string S; kind 0 (a tag): S is the name, then the line, the
//   attribute count M and M key/value string pairs; kind 1 (a label): S names
//   the index of the next tag; other kinds end after S.
//   String: length n, then n bytes and a zero byte; the text ends at its first zero.
// A value that does not fit in the data reads as 0 or empty without moving on.
#pragma once
#include <cstddef>
#include <string>
#include <unordered_map>

#include "script/script_blocks.h"

namespace velmora {

// Whether the bytes are in the compiled form (else they are script text).
bool IsCompiledScript(const char* data, size_t size);

// Appends the tags as blocks and enters each label. A count that runs past
// the data yields the entries that fit: the data, not the counts, bounds
// every loop and allocation.
void ReadCompiledScript(const char* data, size_t size, CScriptBlocks& blocks,
                        std::unordered_map<std::string, int32_t>& labels);

}  // namespace velmora
