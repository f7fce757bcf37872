// The members that read game files, convert charsets, and hold or queue
// surfaces of the surface manager.
#include <lua.h>

#include <algorithm>
#include <map>
#include <memory>

#include "graphics/png.h"
#include "graphics/surface_manager.h"
#include "lua/lua.h"
#include "lua/lua_values.h"
#include "resources/pack_file.h"
#include "resources/text_encoding.h"
#include "text/font_renderer.h"

namespace velmora {
namespace {

// The guess in convertEncoding reads at most this many bytes from the start of the source; a
// shorter source is read whole, since substr stops at the end of the string.
constexpr size_t kGuessBytes = 8192;  // of the source, for an encoding that is not named

// The four names convertEncoding knows, compared exactly; true for any other.
bool EncodingByName(const std::string& name, TextEncoding& encoding) {
    // Built once, on the first call. The match is case-sensitive, so "SJIS" or "UTF8" is not
    // found.
    static const std::map<std::string, TextEncoding> kNames = {{"sjis", TextEncoding::kShiftJis},
                                                               {"euc", TextEncoding::kEucJp},
                                                               {"jis", TextEncoding::kIso2022Jp},
                                                               {"utf8", TextEncoding::kUtf8}};
    const auto found = kNames.find(name);
    // On a miss the encoding is left as the caller set it, and true is returned as the failure
    // result.
    if (found == kNames.end()) return true;
    encoding = found->second;
    return false;
}

}  // namespace

// The whole content of a game file comes back as one Lua string; a bad argument or a missing file
// reports an error and returns nil.
luabind::object CLua::file(const luabind::object& name) {
    if (!m_engine) return {};
    if (!Holds(name, LUA_TSTRING)) {
        ReportError(1, "fileの引数が不正です");
        return {};
    }
    CVelmoraPackFile file;
    // Open returns true when it fails, the same failure result EncodingByName uses.
    if (file.Open(ToText(name))) {
        ReportError(1, "指定されたファイルが見つかりません");
        return {};
    }
    // A negative size gives an empty buffer. The next line then trims the buffer to the count that
    // Read returns, so a short read yields only the bytes actually read.
    std::string bytes(static_cast<size_t>(std::max(file.GetSize(), 0)), '\0');
    bytes.resize(static_cast<size_t>(file.Read(bytes.data(), bytes.size())));
    return luabind::object(m_state, bytes);
}

// A true Open result means failure, so it is negated here. A non-string argument gives nil and an
// error rather than false.
luabind::object CLua::isFileExists(const luabind::object& name) {
    if (!m_engine) return {};
    if (!Holds(name, LUA_TSTRING)) {
        ReportError(1, "isFileExistsの引数が不正です");
        return {};
    }
    CVelmoraPackFile file;
    return luabind::object(m_state, !file.Open(ToText(name)));
}

// Only the pairs at number keys 1 and 2 are used, and only when the value is a string. A missing
// entry stays an empty string, so {"name"} passes an empty path.
void CLua::setMagicPath(const luabind::object& mapping) {
    if (!m_engine) return;
    if (!Holds(mapping, LUA_TTABLE)) return ReportError(1, "setMagicPathの引数が不正です");
    std::string name;
    std::string path;
    for (luabind::iterator it(mapping), end; it != end; ++it) {
        const luabind::object key = it.key();
        const luabind::object value = *it;
        if (!Holds(key, LUA_TNUMBER) || !Holds(value, LUA_TSTRING)) continue;
        if (ToNumber(key) == 1) name = ToText(value);
        if (ToNumber(key) == 2) path = ToText(value);
    }
    SetMagicPath(name, path);  // an empty path removes the name
}

// The source keeps its NUL bytes (ToBytes). "from" may be absent or unknown, while "to" must name
// one of the four encodings.
luabind::object CLua::convertEncoding(const luabind::object& request) {
    if (!m_engine) return {};
    if (!Holds(request, LUA_TTABLE)) {
        ReportError(1, "convertEncodingの引数が不正です");
        return {};
    }
    std::string from;
    std::string to;
    std::string source;
    ForEachStringKey(request, [&](const std::string& key, const luabind::object& value) {
        if (!Holds(value, LUA_TSTRING)) return;
        if (key == "from") from = ToText(value);
        if (key == "to") to = ToText(value);
        if (key == "source") source = ToBytes(value);
    });
    TextEncoding fromEncoding{};
    TextEncoding toEncoding{};
    // For example, from = "Shift_JIS" is not a known name, so the encoding is guessed from the
    // first 8192 bytes of the source.
    if (EncodingByName(from, fromEncoding)) fromEncoding = GuessTextEncoding(source.substr(0, kGuessBytes));
    if (EncodingByName(to, toEncoding)) {
        ReportError(1, "convertEncodingの引数が不正です");
        return {};
    }
    return luabind::object(m_state, ConvertTextEncoding(source, fromEncoding, toEncoding));
}

// GetSurface's result is dropped: only its side effect on the manager matters here. Without a
// surface manager, nothing happens and no error is given.
void CLua::bindSurface(const luabind::object& name) {
    if (!m_engine) return;
    if (!Holds(name, LUA_TSTRING)) return ReportError(1, "bindSurfaceの引数が不正です");
    // The use taken here is given back by unbindSurface.
    if (const auto surfaces = m_engine->GetLuaGraphics().surfaces) (void)surfaces->GetSurface(ToText(name));
}

void CLua::bindSurfaceAsync(const luabind::object& name) {
    if (!m_engine) return;
    if (!Holds(name, LUA_TSTRING)) return ReportError(1, "bindSurfaceAsyncの引数が不正です");
    // Without a surface manager, nothing is queued and no error is reported.
    const auto surfaces = m_engine->GetLuaGraphics().surfaces;
    if (!surfaces) return;
    // A load ahead needs the loader thread, which the system may not have
    // given before (it is asked again here): a request no thread serves
    // would be "loading" for ever.
    if (surfaces->StartThread())
        return ReportError(1, "the picture is not loaded ahead, since the system gives the game no thread for it (a cap "
                              "on threads or processes, or no memory); it is loaded when it is used");
    (void)surfaces->RequestSurface(ToText(name), true);
}

// A name that holds no surface is handed to ReleaseByName all the same; the result is not checked
// here.
void CLua::unbindSurface(const luabind::object& name) {
    if (!m_engine) return;
    if (!Holds(name, LUA_TSTRING)) return ReportError(1, "unbindSurfaceの引数が不正です");
    if (const auto surfaces = m_engine->GetLuaGraphics().surfaces) surfaces->ReleaseByName(ToText(name));
}

// Only the requests are dropped; surfaces that are already loaded are not released here.
void CLua::clearSurfaceLoadQueue() {
    if (!m_engine) return;
    if (const auto surfaces = m_engine->GetLuaGraphics().surfaces) surfaces->ClearRequests();
}

// Without a surface manager the answer is false, not nil, for any argument.
luabind::object CLua::isLoadingSurface(const luabind::object& name) {
    if (!m_engine) return {};
    const auto surfaces = m_engine->GetLuaGraphics().surfaces;
    if (!surfaces) return luabind::object(m_state, false);
    // A name asks about that request; anything else, nil included, about any.
    const bool loading = Holds(name, LUA_TSTRING) ? surfaces->IsRequested(ToText(name)) : surfaces->HasRequests();
    return luabind::object(m_state, loading);
}

// Each of the three failures (argument, missing file, unreadable chunks) has its own message, and
// each returns nil.
luabind::object CLua::loadPngComments(const luabind::object& name) {
    if (!m_engine) return {};
    if (!Holds(name, LUA_TSTRING)) {
        ReportError(1, "loadPngCommentsの引数が不正です");
        return {};
    }
    CVelmoraPackFile file;
    if (file.Open(ToText(name))) {
        ReportError(1, "loadPngCommentsで対象のファイルが見つかりません");
        return {};
    }
    CPng png;
    CPng::TextMap texts;
    // Like Open, ReadTextChunks signals failure with true.
    if (png.ReadTextChunks(file, texts)) {
        ReportError(1, "loadPngCommentsで対象のファイルからコメントを読み込めません");
        return {};
    }
    luabind::object table = luabind::newtable(m_state);
    // Each keyword becomes a string key of the table. A keyword that repeats in the map's
    // iteration overwrites the earlier text.
    for (const auto& [keyword, text] : texts) table[keyword] = text;
    return table;
}

void CLua::restoreFontCache(const luabind::object& prefix) {
    if (!m_engine) return;
    if (!Holds(prefix, LUA_TSTRING)) return ReportError(1, "loadFontCacheの引数が不正です");
    const LuaGraphics graphics = m_engine->GetLuaGraphics();
    if (!graphics.renderer) return;  // no stage: there are no glyph pages to fill
    // The font cache reads through a new pack file object, shared with the loader, while the
    // stage's renderer and image loaders receive the glyph pages.
    CFontRenderer::LoadFontCache(ToText(prefix), std::make_shared<CVelmoraPackFile>(), graphics.renderer,
                                 graphics.imageLoaders);
}

}  // namespace velmora
