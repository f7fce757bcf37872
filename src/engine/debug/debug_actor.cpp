// The pages of the debug web interface.
#include "engine/debug/debug_actor.h"

#include <algorithm>
#include <vector>

#include "stage/stage.h"
#include "graphics/surface_manager.h"
#include "lua/lua.h"
#include "net/debug_access.h"
#include "resources/file.h"
#include "resources/file_name.h"
#include "resources/pack_file.h"
#include "resources/string_helpers.h"
#include "engine/velmora.h"
#include "script/velmora_variables.h"
#include "text/font_renderer.h"

namespace velmora {

namespace {

constexpr char kNotFound[] = "404 Not Found";
constexpr char kForbidden[] = "403 Forbidden";
constexpr char kUnauthorized[] = "401 Unauthorized";

// A value inside a JSON string: backslash first, so the added ones stay single.
std::string JsonEscaped(const std::string& text, int32_t charset) {
    static const char* const kEscapes[][2] = {{"\\", "\\\\"}, {"\n", "\\n"}, {"\"", "\\\""}, {"\r", "\\r"},
                                              {"\t", "\\t"}};
    std::string out = text;
    for (const auto& escape : kEscapes) out = ReplaceString(out, escape[0], escape[1], charset);
    return out;
}

}  // namespace

CDebugActor::CDebugActor(platform::SocketHandle socket, std::string peer, CVelmora* engine, std::string root,
                         std::string token)
    : CHttpActor(socket, std::move(peer)), m_engine(engine), m_root(std::move(root)), m_token(std::move(token)) {}

void CDebugActor::Reply(const std::string& status, const std::string& body, const Headers& headers) {
    // Bare status codes and "close", though the connection stays open until the client ends it or asks
    // for its end (the request reader then ends it after this answer).
    SendResponseWithHeaders(status, body.data(), body.size(), false, headers);
}

bool CDebugActor::Refuse(bool guarded) {
    switch (CheckDebugAccess(GetHeaders(), GetPeer(), m_token, guarded)) {
    case DebugAccess::kAllowed:
        Trust();  // the server keeps room for it among the untrusted
        return false;
    case DebugAccess::kNeedsToken:
        // A browser asks its user for the password and sends it from then on.
        Reply("401", kUnauthorized, {{"WWW-Authenticate", "Basic realm=\"debug server\""}});
        return true;
    case DebugAccess::kForeign: break;
    }
    Reply("403", kForbidden);
    return true;
}

void CDebugActor::OnGet(const std::string& path) {
    const int32_t charset = m_engine->GetCharset();
    std::vector<std::string> segments;
    SplitStringSimple(path.empty() ? "" : path.c_str() + 1, segments, "/", charset);
    const std::string& first = segments[0];
    // Another site's page reaches the game's pages, never its files: the
    // glyph cache is written into the game folder, and a file's lookup may
    // cost what its name makes it.
    const bool page = first == "var" || first == "trace" || first == "memory_layer";
    if (Refuse(!page)) return;
    if (first == "var" && segments.size() == 1) return Reply("200", VariablesPage());
    if (first == "var") {
        const CVariant* value = m_engine->GetVariables().Find(segments[1]);
        return Reply("200", value ? value->GetString() : "undefined");
    }
    if (first == "trace") return Reply("200", TracePage());
    if (first == "memory_layer") return Reply("200", MemoryPage());
    if (first == "font_cache") {
        CFontRenderer::SaveFontCache("_font_cache/", charset);
        return Reply("200", "");
    }
    ServeFile(path);
}

void CDebugActor::OnPost(const std::string& path, const char* body, size_t) {
    if (Refuse(true)) return;
    std::vector<std::string> segments;
    SplitStringSimple(path.empty() ? "" : path.c_str() + 1, segments, "/", m_engine->GetCharset());
    if (segments[0] != "lua") return Reply("200", "");
    CLua& lua = m_engine->GetLua();
    if (!lua.DoString(body)) {  // the text up to its first NUL
        lua.m_response.clear();
        // "/lua" alone names no function: the chunk was all there was to run.
        if (segments.size() > 1) (void)lua.CallFunction(segments[1], {});
    }
    Reply("200", lua.m_response);
}

std::string CDebugActor::VariablesPage() const {
    const int32_t charset = m_engine->GetCharset();
    std::vector<std::pair<std::string, const CVariant*>> entries;
    for (const auto& [name, value] : m_engine->GetVariables().GetTable()) entries.emplace_back(name, &value);
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });  // bytes, as std::string compares
    std::string page = "{";
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i != 0) page += ',';
        page += "\n\t\"" + JsonEscaped(entries[i].first, charset) + "\": \"" +
                JsonEscaped(entries[i].second->GetString(), charset) + "\"";
    }
    return page + "\n}\n";
}

std::string CDebugActor::TracePage() const {
    const auto& scripts = m_engine->GetScripts();
    // Each place as the log names it: by the line of the tag run last there
    // (the one that waits, or the call that made a stack entry), skipping
    // the tags the loader added, which have no line; 0 when there is none.
    const auto line = [&scripts](const CCaret& caret) {
        const auto script = scripts.find(caret.m_file);
        if (script == scripts.end() || caret.m_index <= 0) return 0;
        for (size_t index = std::min(static_cast<size_t>(caret.m_index), script->second.size()); index > 0; --index)
            if (const int32_t found = script->second.GetLine(index - 1); found > 0) return found;
        return 0;
    };
    std::string page = m_engine->GetCaret().m_file + "(" + std::to_string(line(m_engine->GetCaret())) + "): \n";
    const auto& stack = m_engine->GetCallStack();
    for (auto entry = stack.rbegin(); entry != stack.rend(); ++entry)
        page += entry->m_file + "(" + std::to_string(line(*entry)) + "): \n";
    return page;
}

std::string CDebugActor::MemoryPage() const {
    CSurfaceManager::SurfaceSizes live, cached;
    m_engine->GetStage().GetSurfaceManager()->ListSurfaceSizes(live, cached);  // under its lock
    std::string page;
    for (const auto* list : {&live, &cached}) {
        int64_t total = 0;
        for (const auto& [name, size] : *list) {
            page += name + "," + std::to_string(size) + ",";
            total += size;
        }
        page += std::to_string(total) + "\n";
    }
    return page + std::to_string(CFontRenderer::s_pageBytes) + "\n";
}

// Opens a file of the document root, confined as ServeFile says; its size, or -1.
int32_t CDebugActor::OpenServed(const std::string& name, CVelmoraPackFile& file) const {
    std::string root = m_root;
    root.erase(0, root.find_first_not_of("/\\"));
    if (name.find(':') != std::string::npos || !IsNameConfined(name, m_engine->GetCharset()) || name.empty() ||
        file.Open(name) || (file.GetPackName().empty() && !file.IsInsideFolder(root)))
        return -1;
    return file.GetSize();
}

void CDebugActor::ServeFile(const std::string& path) {
    std::string decoded = PercentDecode(path);
    if (decoded.empty()) decoded = "/index.html";
    if (decoded.back() == '/') decoded += "index.html";
    // The file stays in the game folder: the joined name is made relative,
    // and a NUL, a ".." segment, a drive or a magic path (":key") is not found.
    // A loose file must also lie in the document root where its links lead.
    std::string name = m_root + decoded;
    name.erase(0, name.find_first_not_of("/\\"));
    const int32_t charset = m_engine->GetCharset();
    CVelmoraPackFile file;
    const int32_t size = decoded.find('\0') == std::string::npos ? OpenServed(name, file) : -1;
    if (size < 0) return Reply("404", kNotFound);
    const std::string extension =
        ToLowerMultibyte(CFileName(ReplaceString(decoded, "/", "\\", charset)).GetExtension(), charset);
    Headers headers;
    if (extension == "css") headers["Content-Type"] = "text/css";
    if (extension == "jpg" || extension == "jpeg") headers["Content-Type"] = "image/jpeg";
    if (extension == "png") headers["Content-Type"] = "image/png";
    // A large file goes out over several frames, each piece read as the
    // client takes the last: the file is opened again for each, so that a
    // slow client holds no descriptor, and must still be the same size.
    const auto read = [this, name, size](int64_t offset, size_t count, std::string& bytes) {
        CVelmoraPackFile again;
        if (OpenServed(name, again) != size || again.Seek(static_cast<int32_t>(offset), SEEK_SET) != 0) return false;
        bytes.resize(count);
        return again.Read(bytes.data(), count) == count;
    };
    SendResponseInPieces("200", size, false, headers, read);
}

}  // namespace velmora
