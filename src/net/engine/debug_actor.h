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

class CDebugActor : public CHttpActor {
public:
    // engine is borrowed: the engine owns the server that owns this actor.
    // remote: the server listens beyond loopback, so any Host is accepted.
    CDebugActor(platform::SocketHandle socket, std::string peer, CVelmora* engine, std::string root, bool remote);

protected:
    void OnGet(const std::string& path) override;
    void OnPost(const std::string& path, const char* body, size_t length) override;

private:
    // A page in a browser must not reach the engine: true (and 403 queued)
    // when the Host is not this machine's loopback or a POST comes from another origin.
    bool RefuseForeign(bool post);
    void Reply(const std::string& status, const std::string& body, const Headers& headers = {});
    std::string VariablesPage() const;
    std::string TracePage() const;
    std::string MemoryPage() const;
    void ServeFile(const std::string& path);

    CVelmora* m_engine;
    std::string m_root;  // the document root inside the game folder; empty = the game folder
    bool m_remote;
};

class CDebugActorFactory : public CActorFactory {
public:
    CDebugActorFactory(CVelmora* engine, std::string root, bool remote)
        : m_engine(engine), m_root(std::move(root)), m_remote(remote) {}
    std::unique_ptr<CActor> CreateActor(platform::SocketHandle socket, const std::string& peer) override {
        return std::make_unique<CDebugActor>(socket, peer, m_engine, m_root, m_remote);
    }

private:
    CVelmora* m_engine;
    std::string m_root;
    bool m_remote;
};

}  // namespace velmora
