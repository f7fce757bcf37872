// URL splitting and path normalisation.
#include "net/url.h"

#include <vector>

#include "resources/number_parsing.h"
#include "resources/string_helpers.h"

namespace velmora {

CUrl::CUrl(const std::string& url) : CFileName(url) {
    m_separator = '/';
    // Without "://", the text from the start counts as the host.
    size_t hostStart = 0;
    const size_t schemeEnd = url.find("://");
    if (schemeEnd != std::string::npos) {
        m_scheme = url.substr(0, schemeEnd + 3);
        hostStart = schemeEnd + 3;
    }
    // Without a path the host ends at a query or a fragment, and "/" is requested.
    const size_t slash = url.find('/', hostStart);
    const size_t hostEnd = slash != std::string::npos ? slash : url.find_first_of("?#", hostStart);
    m_host = url.substr(hostStart, hostEnd == std::string::npos ? std::string::npos : hostEnd - hostStart);
    // For "[::1]:8080" the closing bracket is at 4, so the port text is "8080" and the host is
    // "::1". Without a closing bracket, the host keeps its "[".
    if (!m_host.empty() && m_host[0] == '[') {
        const size_t close = m_host.find(']', 1);
        if (close != std::string::npos) {
            if (close + 1 < m_host.size() && m_host[close + 1] == ':') m_portText = m_host.substr(close + 2);
            m_host = m_host.substr(1, close - 1);
        }
    } else {
        const size_t colon = m_host.find(':');
        if (colon != std::string::npos) {
            m_portText = m_host.substr(colon + 1);
            m_host.resize(colon);
        }
    }
    // When the host runs to the end, SplitPath starts at url.size(), so the path is empty and
    // becomes "/".
    SplitPath(url, hostEnd == std::string::npos ? url.size() : hostEnd);
}

CUrl::~CUrl() = default;

void CUrl::SplitPath(const std::string& url, size_t start) {
    size_t pathEnd = std::string::npos;
    const size_t question = url.find('?', start);
    if (question == std::string::npos) {
        pathEnd = url.find('#', start);  // the first "#" starts the fragment
        if (pathEnd != std::string::npos) m_fragment = url.substr(pathEnd);
    } else {
        pathEnd = question;
        // For "/a?b#c#d" the query is "?b#c" and the fragment is "#d". For "/a#x?y" the last "#"
        // lies before the "?", so the path is "/a#x", the query is "?y" and there is no fragment.
        const size_t hash = url.rfind('#');  // within a query, the last one does
        if (hash != std::string::npos && hash >= question) {
            m_query = url.substr(question, hash - question);
            m_fragment = url.substr(hash);
        } else {
            m_query = url.substr(question);
        }
    }
    const std::string path = url.substr(start, pathEnd == std::string::npos ? std::string::npos : pathEnd - start);
    m_path = path.empty() ? std::string(1, m_separator) : NormalizePath(path);
}

int32_t CUrl::GetPort() const { return Atoi32(m_portText.c_str()); }

std::string CUrl::GetRequestTarget() const { return m_path + m_query + m_fragment; }

std::string CUrl::NormalizePath(const std::string& path) const {
    std::vector<std::string> kept;
    std::string segment;
    const auto endSegment = [&] {
        if (segment == "..") {
            // A ".." with nothing kept before it is simply dropped.
            if (!kept.empty()) kept.pop_back();
        } else if (segment != ".") {
            kept.push_back(segment);
        }
        segment.clear();
    };
    // A lead byte among the last bytes keeps what there is of its character.
    for (const char* p = path.c_str(); *p;) {
        // Stepping a whole character at a time means a trail byte equal to '/' never ends a
        // segment.
        const size_t n = MultibyteLength(p, m_charset);
        if (n == 1 && *p == m_separator)
            endSegment();
        else
            segment.append(p, n);
        p += n;
    }
    // An empty last segment means the path ended in the separator. "/a/b/" keeps "", "a" and "b"
    // and becomes "/a/b/".
    const bool endsWithSeparator = segment.empty();
    if (!endsWithSeparator) endSegment();
    std::string result;
    for (size_t i = 0; i < kept.size(); ++i) {
        // The leading empty segment of "/a/./b/../c" yields the leading "/", so the result is
        // "/a/c".
        if (i != 0) result += m_separator;
        result += kept[i];
    }
    if (endsWithSeparator) result += m_separator;
    return result;
}

}  // namespace velmora
