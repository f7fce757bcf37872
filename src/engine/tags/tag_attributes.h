// How every tag handler reads its attributes: a presence test, or a plain
// read that inserts an absent attribute with the empty text (it then shows in
// error lines and recorded copies), and the conversions of the values.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "resources/script_block.h"

namespace velmora {

// True when the tag has the attribute, even with an empty value; inserts nothing.
bool HasAttribute(const CScriptBlock& tag, const std::string& key);
// The value; an absent attribute is inserted with the empty text.
std::string ReadAttribute(CScriptBlock& tag, const std::string& key);

// Conversions of a value, as the C library reads numbers where long is 32 bits.
int32_t ToInteger(const std::string& text);  // atoi: "12ab" is 12, "ab" and "" are 0
double ToFloat(const std::string& text);     // atof in the C locale; "" is 0
uint32_t ToColor(const std::string& text);   // strtoul base 16: "ff" = "0xff"; a word is 0
bool ToBool(const std::string& text);        // false only for exactly "0": "", "00", "no" are true
// Whether a colour is written as one: hexadecimal digits after an optional
// sign and "0x" ("" too). "#FF0000" and "red" are not, and read as 0.
bool IsColorText(const std::string& text);
// Whether a switch is written as one: decimal digits after an optional sign
// ("" too). "false", "off" and "true" are not, and read as on where only "0"
// is off (as off where the tag reads the switch as a number).
bool IsSwitchText(const std::string& text);

// The fields between commas (no escape), multibyte characters of the charset
// kept whole; "" gives one empty field.
std::vector<std::string> ToList(const std::string& text, int32_t charset);

// The characters of text by the charset's lead bytes; a character cut off
// by the end keeps the bytes that are left.
std::vector<std::string> SplitCharacters(const std::string& text, int32_t charset);

// The plain read followed by the conversion.
int32_t ReadInteger(CScriptBlock& tag, const std::string& key);
double ReadFloat(CScriptBlock& tag, const std::string& key);
uint32_t ReadColor(CScriptBlock& tag, const std::string& key);
bool ReadBool(CScriptBlock& tag, const std::string& key);
std::vector<std::string> ReadList(CScriptBlock& tag, const std::string& key, int32_t charset);
// The index of the keyword equal to the whole value (case counts), else kNoChoice.
constexpr int kNoChoice = -1;
int ReadChoice(CScriptBlock& tag, const std::string& key, std::initializer_list<const char*> keywords);

}  // namespace velmora
