// The debug web interface: an HTTP actor that shows the variables, the
// script position, the memory of images and glyphs, saves the glyph cache,
// serves files of the game folder and runs posted Lua inside the engine.
// It reads the engine object directly, so it is built into the engine library.
#pragma once
#include <memory>
#include <string>

#include "net/http_actor.h"

namespace velmora {

class CVelmora;
class CVelmoraPackFile;

class CDebugActor : public CHttpActor {
public:
    // engine is borrowed: the engine owns the server that owns this actor.
    // token: what requests from other machines must carry; empty while the
    // server listens on loopback only.
    CDebugActor(platform::SocketHandle socket, std::string peer, CVelmora* engine, std::string root,
                std::string token);

protected:
    void OnGet(const std::string& path) override;
    void OnPost(const std::string& path, const char* body, size_t length) override;

private:
    // True, with the refusal queued, when the request may not be served
    // (net/debug_access.h); guarded: it reaches the game's files or code.
    bool Refuse(bool guarded);
    void Reply(const std::string& status, const std::string& body, const Headers& headers = {});
    std::string VariablesPage() const;
    std::string TracePage() const;
    std::string MemoryPage() const;
    void ServeFile(const std::string& path);
    int32_t OpenServed(const std::string& name, CVelmoraPackFile& file) const;

    CVelmora* m_engine;
    std::string m_root;  // the document root inside the game folder; empty = the game folder
    std::string m_token;
};

class CDebugActorFactory : public CActorFactory {
public:
    CDebugActorFactory(CVelmora* engine, std::string root, std::string token)
        : m_engine(engine), m_root(std::move(root)), m_token(std::move(token)) {}
    std::unique_ptr<CActor> CreateActor(platform::SocketHandle socket, const std::string& peer) override {
        return std::make_unique<CDebugActor>(socket, peer, m_engine, m_root, m_token);
    }

private:
    CVelmora* m_engine;
    std::string m_root;
    std::string m_token;
};

}  // namespace velmora
