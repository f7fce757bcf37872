// Reading the values that Lua hands to the members.
#include "lua/lua_values.h"

#include <cstdio>

#include "resources/float_to_int.h"

namespace velmora {

std::string ToText(const luabind::object& value) {
    lua_State* state = value.interpreter();
    value.push(state);  // a copy: lua_tostring must not change a key during iteration
    const char* text = lua_tostring(state, -1);
    // Building the std::string from a char pointer stops at the first NUL, which is what sets
    // ToText apart from ToBytes.
    std::string result = text ? text : "";
    lua_pop(state, 1);
    return result;
}

std::string ToBytes(const luabind::object& value) {
    lua_State* state = value.interpreter();
    value.push(state);
    size_t size = 0;
    const char* bytes = lua_tolstring(state, -1, &size);
    // The length from lua_tolstring keeps embedded NULs.
    std::string result = bytes ? std::string(bytes, size) : "";
    lua_pop(state, 1);
    return result;
}

double ToNumber(const luabind::object& value) {
    lua_State* state = value.interpreter();
    value.push(state);
    // lua_tonumber also converts a numeric string such as "12", and gives 0 for a value it cannot
    // convert.
    const double number = lua_tonumber(state, -1);
    lua_pop(state, 1);
    return number;
}

std::string ErrorText(lua_State* state, int index) {
    if (lua_type(state, index) == LUA_TNUMBER) {
        char text[32];
        // The number is formatted into a stack buffer, so no Lua string has to be allocated.
        std::snprintf(text, sizeof text, LUA_NUMBER_FMT, lua_tonumber(state, index));
        return text;
    }
    // Other types give an empty text.
    const char* text = lua_type(state, index) == LUA_TSTRING ? lua_tostring(state, index) : nullptr;
    return text ? text : "";
}

// TruncateToInt32 drops the fraction, so -2.7 gives -2.
int32_t ToInt(const luabind::object& value) { return TruncateToInt32(ToNumber(value)); }

}  // namespace velmora
