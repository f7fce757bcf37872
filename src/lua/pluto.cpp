// The persistence format: a magic, then one value. Each value is a tag byte;
// numbers follow as 8 bytes of a double, lengths and ids as unsigned LEB128.
// A table or function gets the next id when first written, before its
// contents, so a later (or a nested, cyclic) mention is just a reference.
// Functions are Lua's own binary chunks (as string.dump writes them)
// followed by their upvalues. Lua errors unwind with longjmp here, so the
// frames below hold nothing that needs a destructor.
#include "lua/pluto.h"

#include <lauxlib.h>
#include <lua.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace velmora {
namespace {

constexpr char kMagic[] = "VPL1";
constexpr size_t kMagicSize = 4;
constexpr int kMaxDepth = 200;  // nesting; deeper data would exhaust the C stack

enum Tag : uint8_t {
    kNil = 0,
    kFalse = 1,
    kTrue = 2,
    kNumber = 3,
    kString = 4,
    kTable = 5,
    kReference = 6,
    kPermanent = 7,
    kFunction = 8,
};

// Stack slots of persist: 1 permanents, 2 value, then these.
constexpr int kWriteIds = 3;     // object -> id
constexpr int kWriteBuffer = 4;  // the userdata holding the output

// Stack slots of unpersist: 1 permanents, 2 text, then these.
constexpr int kReadObjects = 3;  // id -> object

// The output, freed by the garbage collector even when an error unwinds past us.
struct Buffer {
    std::string bytes;
    uint32_t nextId = 1;
};

int FreeBuffer(lua_State* state) {
    static_cast<Buffer*>(lua_touserdata(state, 1))->~Buffer();
    return 0;
}

Buffer& GetBuffer(lua_State* state) { return *static_cast<Buffer*>(lua_touserdata(state, kWriteBuffer)); }

void WriteByte(lua_State* state, uint8_t byte) { GetBuffer(state).bytes.push_back(static_cast<char>(byte)); }

void WriteCount(lua_State* state, uint64_t count) {
    do {
        uint8_t byte = count & 0x7f;
        count >>= 7;
        if (count) byte |= 0x80;
        WriteByte(state, byte);
    } while (count);
}

void WriteBytes(lua_State* state, const char* bytes, size_t size) {
    WriteCount(state, size);
    GetBuffer(state).bytes.append(bytes, size);
}

int DumpWriter(lua_State*, const void* bytes, size_t size, void* target) {
    static_cast<std::string*>(target)->append(static_cast<const char*>(bytes), size);
    return 0;
}

bool IsReferenceType(int type) {
    return type == LUA_TTABLE || type == LUA_TFUNCTION || type == LUA_TUSERDATA || type == LUA_TTHREAD ||
           type == LUA_TLIGHTUSERDATA;
}

void WriteValue(lua_State* state, int index, int depth);

// Remembers the object at index under the next id.
void RememberWritten(lua_State* state, int index) {
    lua_pushvalue(state, index);
    lua_pushnumber(state, GetBuffer(state).nextId++);
    lua_rawset(state, kWriteIds);
}

void WriteTable(lua_State* state, int index, int depth) {
    WriteByte(state, kTable);
    RememberWritten(state, index);
    lua_pushnil(state);
    while (lua_next(state, index)) {
        WriteValue(state, lua_gettop(state) - 1, depth + 1);
        WriteValue(state, lua_gettop(state), depth + 1);
        lua_pop(state, 1);
    }
    WriteByte(state, kNil);  // no key is nil: the end of the pairs
    if (!lua_getmetatable(state, index)) lua_pushnil(state);
    WriteValue(state, lua_gettop(state), depth + 1);
    lua_pop(state, 1);
}

void WriteFunction(lua_State* state, int index, int depth) {
    if (lua_iscfunction(state, index)) luaL_error(state, "pluto: a C function can travel only as a permanent");
    WriteByte(state, kFunction);
    RememberWritten(state, index);
    lua_pushvalue(state, index);
    // The chunk goes into a scratch buffer first: its length leads it.
    Buffer* scratch = new (lua_newuserdata(state, sizeof(Buffer))) Buffer();
    lua_newtable(state);
    lua_pushcfunction(state, FreeBuffer);
    lua_setfield(state, -2, "__gc");
    lua_setmetatable(state, -2);
    lua_pushvalue(state, -2);
    lua_dump(state, DumpWriter, &scratch->bytes);
    lua_pop(state, 1);
    WriteBytes(state, scratch->bytes.data(), scratch->bytes.size());
    lua_pop(state, 2);  // the scratch buffer and the function copy
    lua_Debug info{};
    lua_pushvalue(state, index);
    lua_getinfo(state, ">u", &info);
    WriteCount(state, static_cast<uint64_t>(info.nups));
    for (int i = 1; i <= info.nups; ++i) {
        lua_getupvalue(state, index, i);
        WriteValue(state, lua_gettop(state), depth + 1);
        lua_pop(state, 1);
    }
}

void WriteValue(lua_State* state, int index, int depth) {
    if (depth > kMaxDepth) luaL_error(state, "pluto: the value is nested too deeply");
    luaL_checkstack(state, 8, "pluto");
    const int type = lua_type(state, index);
    if (IsReferenceType(type)) {
        lua_pushvalue(state, index);
        lua_rawget(state, 1);  // a permanent?
        if (!lua_isnil(state, -1)) {
            WriteByte(state, kPermanent);
            WriteValue(state, lua_gettop(state), depth + 1);
            lua_pop(state, 1);
            return;
        }
        lua_pop(state, 1);
        lua_pushvalue(state, index);
        lua_rawget(state, kWriteIds);  // written before?
        if (!lua_isnil(state, -1)) {
            WriteByte(state, kReference);
            WriteCount(state, static_cast<uint64_t>(lua_tonumber(state, -1)));
            lua_pop(state, 1);
            return;
        }
        lua_pop(state, 1);
    }
    switch (type) {
    case LUA_TNIL: return WriteByte(state, kNil);
    case LUA_TBOOLEAN: return WriteByte(state, lua_toboolean(state, index) ? kTrue : kFalse);
    case LUA_TNUMBER: {
        WriteByte(state, kNumber);
        const double number = lua_tonumber(state, index);
        char bytes[sizeof number];
        std::memcpy(bytes, &number, sizeof number);
        GetBuffer(state).bytes.append(bytes, sizeof bytes);
        return;
    }
    case LUA_TSTRING: {
        size_t size = 0;
        const char* bytes = lua_tolstring(state, index, &size);
        WriteByte(state, kString);
        return WriteBytes(state, bytes, size);
    }
    case LUA_TTABLE: return WriteTable(state, index, depth);
    case LUA_TFUNCTION: return WriteFunction(state, index, depth);
    default: luaL_error(state, "pluto: a %s can travel only as a permanent", lua_typename(state, type));
    }
}

int Persist(lua_State* state) {
    luaL_checktype(state, 1, LUA_TTABLE);
    luaL_checkany(state, 2);
    lua_settop(state, 2);
    lua_newtable(state);  // kWriteIds
    new (lua_newuserdata(state, sizeof(Buffer))) Buffer();
    lua_newtable(state);
    lua_pushcfunction(state, FreeBuffer);
    lua_setfield(state, -2, "__gc");
    lua_setmetatable(state, -2);
    GetBuffer(state).bytes.assign(kMagic, kMagicSize);
    WriteValue(state, 2, 0);
    const std::string& bytes = GetBuffer(state).bytes;
    lua_pushlstring(state, bytes.data(), bytes.size());
    return 1;
}

// Reading: every count is checked against the bytes that are left.
struct Reader {
    const char* bytes;
    size_t size;
    size_t position;
    uint32_t nextId;
    bool functions;  // the caller asked for them
};

[[noreturn]] void Damaged(lua_State* state) {
    luaL_error(state, "pluto: the text is damaged");
    std::abort();  // luaL_error does not return
}

uint8_t ReadByte(lua_State* state, Reader& reader) {
    if (reader.position >= reader.size) Damaged(state);
    return static_cast<uint8_t>(reader.bytes[reader.position++]);
}

uint64_t ReadCount(lua_State* state, Reader& reader) {
    uint64_t count = 0;
    for (int shift = 0;; shift += 7) {
        if (shift > 63) Damaged(state);
        const uint8_t byte = ReadByte(state, reader);
        count |= static_cast<uint64_t>(byte & 0x7f) << shift;
        if (!(byte & 0x80)) return count;
    }
}

// A length no longer than the bytes that are left.
size_t ReadLength(lua_State* state, Reader& reader) {
    const uint64_t length = ReadCount(state, reader);
    if (length > reader.size - reader.position) Damaged(state);
    return static_cast<size_t>(length);
}

void RememberRead(lua_State* state, Reader& reader) {
    lua_pushnumber(state, reader.nextId++);
    lua_pushvalue(state, -2);
    lua_rawset(state, kReadObjects);
}

void ReadValue(lua_State* state, Reader& reader, int depth);

void ReadTable(lua_State* state, Reader& reader, int depth) {
    lua_newtable(state);
    RememberRead(state, reader);
    const int table = lua_gettop(state);
    while (true) {
        ReadValue(state, reader, depth + 1);
        if (lua_isnil(state, -1)) break;
        // A NaN key cannot be set; the reader of damaged text must not raise Lua's own error for it.
        if (lua_type(state, -1) == LUA_TNUMBER && lua_tonumber(state, -1) != lua_tonumber(state, -1))
            Damaged(state);
        ReadValue(state, reader, depth + 1);
        lua_rawset(state, table);
    }
    lua_pop(state, 1);
    ReadValue(state, reader, depth + 1);
    if (lua_type(state, -1) == LUA_TTABLE) {
        lua_setmetatable(state, table);
    } else if (lua_isnil(state, -1)) {
        lua_pop(state, 1);
    } else {
        Damaged(state);
    }
}

// Lua's loader allocates what a chunk's counts say before it reads the
// items, so every count is checked against the bytes first. The layout is
// the one string.dump writes on this machine (4-byte int, 8-byte size_t).
class ChunkChecker {
public:
    ChunkChecker(const char* bytes, size_t size) : m_bytes(bytes), m_size(size) {}
    bool Fits() { return Skip(kHeaderSize) && Function(0) && m_position == m_size; }

private:
    static constexpr size_t kHeaderSize = 12;
    static constexpr int kMaxNesting = 200;  // the loader's own limit

    bool Skip(uint64_t bytes) {
        if (bytes > m_size - m_position) return false;
        m_position += bytes;
        return true;
    }
    bool Int(int32_t& value) {
        if (sizeof value > m_size - m_position) return false;
        std::memcpy(&value, m_bytes + m_position, sizeof value);
        m_position += sizeof value;
        return value >= 0;
    }
    bool Items(uint64_t itemSize) {
        int32_t count = 0;
        return Int(count) && Skip(static_cast<uint64_t>(count) * itemSize);
    }
    bool String() {
        uint64_t size = 0;
        if (sizeof size > m_size - m_position) return false;
        std::memcpy(&size, m_bytes + m_position, sizeof size);
        m_position += sizeof size;
        return Skip(size);
    }
    bool Constants() {
        int32_t count = 0;
        if (!Int(count)) return false;
        for (int32_t i = 0; i < count; ++i) {
            if (m_position >= m_size) return false;
            switch (m_bytes[m_position++]) {
            case LUA_TNIL: break;
            case LUA_TBOOLEAN: if (!Skip(1)) return false; break;
            case LUA_TNUMBER: if (!Skip(sizeof(lua_Number))) return false; break;
            case LUA_TSTRING: if (!String()) return false; break;
            default: return false;
            }
        }
        return true;
    }
    bool Function(int depth) {
        int32_t count = 0;
        if (depth > kMaxNesting || !String() || !Skip(4 + 4 + 4) || !Items(4) || !Constants() || !Int(count))
            return false;
        for (int32_t i = 0; i < count; ++i)
            if (!Function(depth + 1)) return false;
        if (!Items(4) || !Int(count)) return false;  // line information, local variables
        for (int32_t i = 0; i < count; ++i)
            if (!String() || !Skip(4 + 4)) return false;
        if (!Int(count)) return false;  // upvalue names
        for (int32_t i = 0; i < count; ++i)
            if (!String()) return false;
        return true;
    }

    const char* m_bytes;
    size_t m_size;
    size_t m_position = 0;
};

void ReadFunction(lua_State* state, Reader& reader, int depth) {
    const size_t length = ReadLength(state, reader);
    const char* chunk = reader.bytes + reader.position;
    reader.position += length;
    // Only a binary chunk (text would be compiled as source), and one whose counts fit.
    if (length == 0 || chunk[0] != LUA_SIGNATURE[0] || !ChunkChecker(chunk, length).Fits()) Damaged(state);
    if (luaL_loadbuffer(state, chunk, length, "=pluto") != 0) {
        lua_pop(state, 1);
        Damaged(state);
    }
    RememberRead(state, reader);
    const int function = lua_gettop(state);
    lua_Debug info{};
    lua_pushvalue(state, function);
    lua_getinfo(state, ">u", &info);
    if (ReadCount(state, reader) != static_cast<uint64_t>(info.nups)) Damaged(state);
    for (int i = 1; i <= info.nups; ++i) {
        ReadValue(state, reader, depth + 1);
        lua_setupvalue(state, function, i);
    }
}

void ReadValue(lua_State* state, Reader& reader, int depth) {
    if (depth > kMaxDepth) Damaged(state);
    luaL_checkstack(state, 8, "pluto");
    switch (ReadByte(state, reader)) {
    case kNil: return lua_pushnil(state);
    case kFalse: return lua_pushboolean(state, 0);
    case kTrue: return lua_pushboolean(state, 1);
    case kNumber: {
        double number = 0;
        if (reader.size - reader.position < sizeof number) Damaged(state);
        std::memcpy(&number, reader.bytes + reader.position, sizeof number);
        reader.position += sizeof number;
        return lua_pushnumber(state, number);
    }
    case kString: {
        const size_t length = ReadLength(state, reader);
        lua_pushlstring(state, reader.bytes + reader.position, length);
        reader.position += length;
        return;
    }
    case kTable: return ReadTable(state, reader, depth);
    case kFunction:
        // Lua does not verify the bytecode it loads: a crafted function could do anything.
        if (!reader.functions) luaL_error(state, "pluto: a function is read only when unpersist is asked for one");
        return ReadFunction(state, reader, depth);
    case kReference: {
        const uint64_t id = ReadCount(state, reader);
        if (id == 0 || id >= reader.nextId) Damaged(state);
        lua_pushnumber(state, static_cast<lua_Number>(id));
        lua_rawget(state, kReadObjects);
        return;
    }
    case kPermanent: {
        ReadValue(state, reader, depth + 1);
        if (lua_isnil(state, -1)) Damaged(state);
        lua_rawget(state, 1);
        if (lua_isnil(state, -1)) luaL_error(state, "pluto: a permanent is missing");
        return;
    }
    default: Damaged(state);
    }
}

int Unpersist(lua_State* state) {
    luaL_checktype(state, 1, LUA_TTABLE);
    size_t size = 0;
    const char* bytes = luaL_checklstring(state, 2, &size);
    const bool functions = lua_isboolean(state, 3) && lua_toboolean(state, 3);
    lua_settop(state, 2);
    lua_newtable(state);  // kReadObjects
    if (size < kMagicSize || std::memcmp(bytes, kMagic, kMagicSize) != 0) Damaged(state);
    Reader reader{bytes, size, kMagicSize, 1, functions};
    ReadValue(state, reader, 0);
    if (reader.position != reader.size) Damaged(state);
    return 1;
}

const luaL_Reg kFunctions[] = {{"persist", Persist}, {"unpersist", Unpersist}, {nullptr, nullptr}};

}  // namespace

void OpenPluto(lua_State* state) {
    luaL_register(state, "pluto", kFunctions);
    lua_pop(state, 1);
}

}  // namespace velmora
