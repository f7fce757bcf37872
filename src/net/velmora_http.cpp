// The request of the "httpget" and "httppost" tags and its per-frame driving.
#include "net/velmora_http.h"

#include <new>

#include "net/http_engine.h"
#include "net/mime_multi_part.h"
#include "net/url.h"
#include "resources/binary_stream.h"
#include "resources/file_name.h"
#include "resources/pack_file.h"
#include "resources/replacing_file.h"
#include "resources/string_helpers.h"
#include "script/velmora_variables.h"

namespace velmora {
namespace {

constexpr char kSendFailedText[] = "ドメインが見つからないか、不正なURLです";
constexpr char kFlushFailedText[] = "サーバとの通信に失敗しました";
constexpr char kReceiveFailedText[] = "サーバからの受信に失敗しました";

// The value of an attribute, or null when the tag has none of that name.
const std::string* FindAttribute(const CScriptBlock& tag, const std::string& key) {
    const auto found = tag.GetAttributes().find(key);
    return found == tag.GetAttributes().end() ? nullptr : &found->second;
}

}  // namespace

CVelmoraHttp::CVelmoraHttp(IHttpEngine* engine) : m_engine(engine) {}

CVelmoraHttp::~CVelmoraHttp() = default;

bool CVelmoraHttp::Request(const CScriptBlock& tag) {
    if (m_request) return true;
    m_tag = tag;
    const CUrl url(tag.GetAttribute("url"));
    m_request = CHttpSocket::Create(url.GetHost(), static_cast<uint16_t>(url.GetPort()));
    m_request->SetNonBlocking();
    m_request->SetTimeOuts(m_stallLimit, m_deadline);
    CHttpSocket::Headers headers;
    for (int32_t i = 0;; ++i) {  // up to the first gap
        const std::string* key = FindAttribute(tag, "header_key" + std::to_string(i));
        const std::string* value = FindAttribute(tag, "header_value" + std::to_string(i));
        if (key == nullptr || value == nullptr) break;
        headers[*key] = *value;
    }
    if (const std::string* file = FindAttribute(tag, "filename")) m_request->SetDownloadFile(*file);
    bool failed = m_request->CheckScheme(url.GetScheme());
    if (!failed && tag.GetName() == "httppost") {
        try {
            failed = StartPost(url.GetRequestTarget(), headers);
        } catch (const std::bad_alloc&) {  // the files posted are as large as they are
            failed = m_request->Fail(CHttpSocket::kSiteRequestMemory, 0);
        }
    } else if (!failed) {
        m_request->SetRequestHeaders(headers);
        failed = m_request->StartGet(url.GetRequestTarget());
    }
    if (failed) {
        const std::string* file = FindAttribute(tag, "filename");
        const bool refused = m_request->GetFailureSite() == CHttpSocket::kSiteFileName;
        const char* message = refused ? WrittenNameMessage(*file, m_engine->GetCharset()) : kSendFailedText;
        // The name is the game maker's to fix: the log says so as well.
        if (refused) {
            const std::string line = std::string(message) + " " + m_request->GetFailureText();
            m_engine->ReportScriptError(1, m_tag, "%s", EngineText(line, m_engine->GetCharset()).c_str());
        }
        SetResult(kSendFailed, message);
        m_request.reset();
    }
    return false;
}

bool CVelmoraHttp::StartPost(const std::string& target, CHttpSocket::Headers& headers) {
    std::string form;
    CMimeMultiPart::Parts parts;
    bool fileRead = false;
    for (int32_t i = 0;; ++i) {
        const std::string number = std::to_string(i);
        const std::string* key = FindAttribute(m_tag, "key" + number);
        if (key == nullptr) break;
        const std::string header = "Content-Disposition: form-data; name=\"" + *key + "\"";
        const std::string* file = FindAttribute(m_tag, "file" + number);
        if (const std::string* value = FindAttribute(m_tag, "value" + number)) {
            // As the game wrote it: no percent-encoding, so "&" and "=" split the field.
            if (!form.empty()) form += '&';
            form += *key + "=" + *value;
            parts.push_back(std::make_shared<CMimeMultiPart>(header, *value));
        } else if (file != nullptr) {
            CVelmoraPackFile input;
            const int32_t size = input.Open(*file) ? -1 : input.GetSize();
            auto bytes = std::make_shared<CMemory>(static_cast<uint32_t>(size < 0 ? 0 : size));
            if (size < 0 || input.Read(bytes->GetData(), bytes->GetLength()) != bytes->GetLength()) {
                m_engine->ReportScriptError(1, m_tag, "%sパラメータで指定されたファイルが見つかりません。",
                                            ("file" + number).c_str());
                continue;
            }
            const std::string name = CFileName(*file).GetFileName();  // after the last backslash
            parts.push_back(CMimeMultiPart::Create(header + "; filename=\"" + name + "\"", std::move(bytes)));
            fileRead = true;
        } else {
            m_engine->ReportScriptError(1, m_tag, "%sパラメータに対応する %sパラメータまたは %sパラメータがありません。",
                                        ("key" + number).c_str(), ("value" + number).c_str(),
                                        ("file" + number).c_str());
        }
    }
    if (!fileRead) {
        headers["Content-Type"] = "application/x-www-form-urlencoded";
        m_request->SetRequestHeaders(headers);
        return m_request->SendRequest(target, form.data(), form.size());  // a POST even when empty
    }
    CBinaryStream stream;
    headers["Content-Type"] = "multipart/form-data; boundary=" + CMimeMultiPart::WriteBody(stream, parts);
    m_request->SetRequestHeaders(headers);
    const std::shared_ptr<CMemory> body = stream.Flatten();
    return m_request->SendRequest(target, reinterpret_cast<const char*>(body->GetData()), body->GetLength());
}

bool CVelmoraHttp::Poll() {
    if (!m_request) return true;
    if (m_request->GetQueuedByteCount() != 0) {
        if (m_request->Flush()) {
            // A name is looked up while the request waits to go out: one that
            // is not found fails as it would have at the tag.
            if (m_request->GetFailureSite() == CClientSocket::kSiteResolve)
                SetResult(kSendFailed, kSendFailedText);
            else
                SetResult(kFlushFailed, kFlushFailedText);
            m_request.reset();
        }
        return false;
    }
    const bool download = !m_request->GetDownloadFile().empty();
    std::unique_ptr<char[]> body;
    int64_t length = 0;
    if (m_request->Receive(body, length)) {
        SetResult(kReceiveFailed, kReceiveFailedText);
        m_request.reset();
    } else if (body != nullptr || (download && m_request->GetDownloadFile().empty())) {
        SetResult(m_request->GetStatusCode(), body != nullptr ? body.get() : "");
        m_request.reset();
    }
    return false;
}

void CVelmoraHttp::Cancel() { m_request.reset(); }

bool CVelmoraHttp::SetResult(int32_t code, const char* text) {
    try {
        StoreResult(code, text);
    } catch (const std::bad_alloc&) {  // a body within its bound may still find no memory for its copies
        if (m_request) m_request->Fail(CHttpSocket::kSiteBodyMemory, 0);
        StoreResult(kReceiveFailed, kReceiveFailedText);
    }
    return m_engine->DispatchEvent(m_tag);
}

void CVelmoraHttp::StoreResult(int32_t code, const char* text) {
    CVelmoraVariables& variables = m_engine->GetVariables();
    const std::string& codeName = m_tag.GetAttribute("varname_code");
    const std::string& dataName = m_tag.GetAttribute("varname_data");
    if (!codeName.empty()) variables.SetInt(codeName, code);
    if (dataName.empty()) return;
    if (code >= 0) {
        variables.SetString(dataName, text);  // a body goes in as received
        return;
    }
    // The failure numbers, and after them what they mean on this system.
    const std::string data = std::string(text) + " " + (m_request ? m_request->GetFailureText() : "(0,0)");
    // Our messages are UTF-8; a Shift_JIS game gets them in its charset.
    variables.SetString(dataName, EngineText(data, m_engine->GetCharset()));
}

}  // namespace velmora
