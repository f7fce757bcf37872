// A URL split into scheme, host, port, path, query and fragment, with its
// path normalised: what an HTTP request line and a redirect need of it.
#pragma once
#include <cstdint>
#include <string>

#include "resources/file_name.h"

namespace velmora {

// The path (normalised, '/' as separator) is the CFileName path, stepped
// over in the process charset so that trail bytes are never separators.
class CUrl : public CFileName {
public:
    explicit CUrl(const std::string& url);  // never fails: any text gives some fields
    ~CUrl() override;

    const std::string& GetScheme() const { return m_scheme; }  // "x://" with its "://", or ""
    std::string GetHost() const { return m_host; }              // without the brackets of [::1]
    // The port as written, read like atol; 0 when there is none (the
    // caller's default port).
    int32_t GetPort() const;
    std::string GetRequestTarget() const;  // path, query and fragment joined

    // "." segments dropped, ".." taking away the segment before it, a final
    // "/" kept.
    std::string NormalizePath(const std::string& path) const;

private:
    void SplitPath(const std::string& url, size_t start);  // the part from the path on

    std::string m_scheme;
    std::string m_host;
    std::string m_portText;
    std::string m_query;     // from "?", with it
    std::string m_fragment;  // from "#", with it
};

}  // namespace velmora
