// "pluto": Lua values written to a string and read back, for games that keep
// closures and linked tables in their saves.
//
//   pluto.persist(permanents, value)                -> string
//   pluto.unpersist(permanents, text [, functions]) -> value
//
// nil, booleans, numbers, strings, tables (with their metatables; cycles and
// shared references kept) and Lua functions (with their upvalues' values)
// travel. A table, function, userdata or thread found as a key of the
// permanents given to persist is written as that key's value instead, and
// unpersist's permanents map it back: C functions and userdata travel only
// so. Anything else is a Lua error, as is damaged text.
//
// unpersist reads a function only when its third argument is true: a
// function travels as Lua bytecode, which Lua does not verify, so text from a
// save or a download could otherwise run any code; without it a function in
// the text is an error.
#pragma once

struct lua_State;

namespace velmora {

// Sets the global table "pluto".
void OpenPluto(lua_State* state);

}  // namespace velmora
