// Direction-free field helpers of the whole-state record: each writes when
// the serializer writes and reads when it reads, so that one list of fields
// gives both orders. Reading a container replaces it only when its field is
// present; counts are bounded by the bytes that are there.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "lua/lua_engine.h"
#include "resources/serializer.h"

namespace velmora::record {

// The fields that name the Lua function each hook calls, and the hook's name in the log.
struct HookField {
    LuaHook hook;
    uint32_t id;
    const char* name;
};
constexpr HookField kHookFields[] = {
    {LuaHook::kOnEnterFrame, 34, "onEnterFrame"},   {LuaHook::kOnClickWaitIn, 38, "onClickWait"},
    {LuaHook::kOnClickWaitOut, 50, "onClickWaitOut"}, {LuaHook::kOnSave, 69, "onSave"},
    {LuaHook::kOnLoad, 70, "onLoad"},               {LuaHook::kOnInputEvent, 84, "onInputEvent"},
    {LuaHook::kOnDebugSkipOut, 80, "onDebugSkipOut"},
};

inline void Field(CSerializer& s, bool& value, uint32_t id) {
    s.IsReading() ? s.ReadBool(value, id) : s.WriteBool(value, id);
}
inline void Field(CSerializer& s, int32_t& value, uint32_t id) {
    s.IsReading() ? s.ReadInt32(value, id) : s.WriteInt32(value, id);
}
inline void Field(CSerializer& s, uint32_t& value, uint32_t id) {
    s.IsReading() ? s.ReadUInt32(value, id) : s.WriteUInt32(value, id);
}
inline void Field(CSerializer& s, std::string& value, uint32_t id) {
    s.IsReading() ? s.ReadString(value, id) : s.WriteString(value, id);
}

// The value in an unnamed scope of its own; true when reading finds none left.
template <typename TBody>
bool InScope(CSerializer& s, TBody body) {
    if (!s.IsReading()) {
        s.MarkField(0, true);
        body();
        s.EndRecord();
        return false;
    }
    if (s.SeekField(0, true)) return true;
    body();
    s.LeaveScope();
    return false;
}

// An object in an unnamed scope of its own; true when reading finds none left.
template <typename TObject>
bool Object(CSerializer& s, TObject& object) {
    return InScope(s, [&] { s.IsReading() ? object.Deserialize(s) : object.Serialize(s); });
}

// An object in the scope of its named field; reading: true when it is absent.
template <typename TObject>
bool Scope(CSerializer& s, TObject& object, uint32_t id) {
    if (!s.IsReading()) {
        s.MarkField(id, true);
        object.Serialize(s);
        s.EndRecord();
        return false;
    }
    if (s.SeekField(id, true)) return true;
    object.Deserialize(s);
    s.LeaveScope();
    return false;
}

// The id marked and an int32 count; reading: true when the field is absent,
// else count bounded by items of at least itemBytes each.
inline bool Count(CSerializer& s, uint32_t id, uint32_t& count, uint32_t itemBytes) {
    if (!s.IsReading()) {
        s.MarkField(id, false);
        s.WriteUInt32(count);
        return false;
    }
    if (s.SeekField(id, false)) return true;
    count = 0;
    s.ReadUInt32(count);
    count = s.ClampCount(count, itemBytes);
    return false;
}

// A list of strings (vector, deque or set): the count, then unmarked strings.
template <typename TList>
void Strings(CSerializer& s, TList& list, uint32_t id) {
    uint32_t count = static_cast<uint32_t>(list.size());
    if (Count(s, id, count, 4)) return;
    if (!s.IsReading()) {
        for (const std::string& text : list) s.WriteString(text);
        return;
    }
    list.clear();
    for (; count > 0; --count) {
        std::string text;
        s.ReadString(text);
        list.insert(list.end(), std::move(text));
    }
}

inline void Key(CSerializer& s, std::string& key) { Field(s, key, 0); }
inline void Key(CSerializer& s, int32_t& key) { Field(s, key, 0); }

// A map by ascending key: the count, then per entry the unmarked key and the
// value, which value(s, mapped) exchanges (true when reading finds no more).
template <typename TMap, typename TValue>
void Map(CSerializer& s, TMap& map, uint32_t id, const typename TMap::mapped_type& initial, TValue value) {
    uint32_t count = static_cast<uint32_t>(map.size());
    if (Count(s, id, count, 4)) return;
    if (!s.IsReading()) {
        for (auto& entry : map) {
            typename TMap::key_type key = entry.first;
            Key(s, key);
            (void)value(s, entry.second);
        }
        return;
    }
    map.clear();
    for (; count > 0; --count) {
        typename TMap::key_type key{};
        Key(s, key);
        typename TMap::mapped_type mapped = initial;
        if (value(s, mapped)) break;
        map[key] = std::move(mapped);
    }
}

// A list whose elements each sit in a scope of their own: an unmarked count, then the elements.
template <typename TList, typename TElement>
bool ScopedList(CSerializer& s, TList& list, const typename TList::value_type& initial, TElement element) {
    uint32_t count = static_cast<uint32_t>(list.size());
    if (Count(s, 0, count, 1)) return true;
    if (!s.IsReading()) {
        for (auto& item : list) (void)InScope(s, [&] { element(item); });
        return false;
    }
    list.clear();
    for (; count > 0; --count) {
        typename TList::value_type item = initial;
        if (InScope(s, [&] { element(item); })) return true;
        list.push_back(std::move(item));
    }
    return false;
}

template <typename TObject>
void ObjectMap(CSerializer& s, std::map<std::string, TObject>& map, uint32_t id) {
    Map(s, map, id, TObject{}, [](CSerializer& s, TObject& object) { return Object(s, object); });
}

}  // namespace velmora::record
