// How the Lua members read the values they are given and make the ones they
// return: type codes tested by hand, numbers and strings converted without
// raising a Lua error.
#pragma once
#include <lua.h>

#include <cstdint>
#include <string>

#include <luabind/object.hpp>

namespace velmora {

// The Lua type code of a value; an unset handle (which has no state) counts as nil.
inline int TypeOf(const luabind::object& value) { return value.is_valid() ? luabind::type(value) : LUA_TNIL; }
inline bool Holds(const luabind::object& value, int type) { return TypeOf(value) == type; }

// A string's bytes up to its first NUL; call only for a string.
std::string ToText(const luabind::object& value);
// A string's bytes, NULs included; call only for a string.
std::string ToBytes(const luabind::object& value);
// A number as luabind reads an int (fraction dropped), never undefined:
// NaN and values beyond int32 give INT32_MIN; call only for a number.
int32_t ToInt(const luabind::object& value);
double ToNumber(const luabind::object& value);  // call only for a number

// The text of the error value at index, taken without memory: a string up
// to its first NUL, a number as Lua writes it ("%.14g"), nothing for other values.
// (lua_tostring would make a string of a number, which can fail when Lua's
// memory has run out, outside any protected call.)
std::string ErrorText(lua_State* state, int index);

// Calls visit(key, value) for each pair of a table whose key is a string.
template <typename Visit>
void ForEachStringKey(const luabind::object& table, Visit visit) {
    for (luabind::iterator it(table), end; it != end; ++it) {
        const luabind::object key = it.key();
        if (Holds(key, LUA_TSTRING)) visit(ToText(key), luabind::object(*it));
    }
}

}  // namespace velmora
