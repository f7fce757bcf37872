// The "unison" exchange: the server's time stamp of a save file decides
// whether its copy is downloaded over the local file, the local file is
// uploaded, or nothing moves. Runs on the main thread, one socket per step.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "net/http_socket.h"
#include "net/mime_multi_part.h"
#include "net/url.h"
#include "platform/clock.h"
#include "resources/binary_stream.h"
#include "resources/clock.h"
#include "resources/file.h"
#include "resources/replacing_file.h"
#include "resources/string_helpers.h"
#include "engine/save/save_folder.h"
#include "save/save_data.h"
#include "engine/velmora.h"

namespace velmora {
namespace {

constexpr char kConnectFailed[] = "サーバへの接続に失敗しました";
constexpr char kCommunicationFailed[] = "サーバとの通信中に問題が発生しました";
constexpr char kBadInformationReply[] = "情報取得中にサーバが不正な応答を返しました";
constexpr char kCannotOpen[] = "指定されたファイルが開けません";
constexpr char kBadUploadReply[] = "アップロード中にサーバが不正な応答を返しました";

// Every byte as "%XX", letters and digits too: the server scripts decode the
// values this way and expect nothing to pass plain.
std::string EncodeEveryByte(const std::string& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string result;
    for (const unsigned char b : bytes) {
        result += '%';
        result += kDigits[b >> 4];
        result += kDigits[b & 15];
    }
    return result;
}

// Each step on a socket of its own, bounded by the stall limit and by the
// exchange's deadline, counted from its start.
std::shared_ptr<CHttpSocket> NewSocket(const CUrl& url, int32_t charset, uint32_t stallLimit, uint32_t deadline,
                                       uint32_t start) {
    auto socket = CHttpSocket::Create(url.GetHost(), static_cast<uint16_t>(url.GetPort()));
    socket->SetCodePage(charset);
    socket->SetNonBlocking();
    socket->SetTimeOuts(stallLimit, deadline);
    socket->CountDeadlineFrom(start);
    return socket;
}

// Moves a sent request on until its response is complete. True on failure:
// a failing flush or receive (its time-outs included), or closing() saying
// that the player or a signal is closing the game.
template <typename Closing>
[[nodiscard]] bool Poll(CHttpSocket& socket, Closing closing, std::unique_ptr<char[]>& reply) {
    reply.reset();  // completion shows as a reply
    const bool download = !socket.GetDownloadFile().empty();
    int64_t length = 0;
    for (;;) {
        if (socket.GetQueuedByteCount() != 0) {
            if (socket.Flush()) return true;
        } else {
            if (socket.Receive(reply, length)) return true;
            if (download ? socket.GetDownloadFile().empty() : reply != nullptr) return false;
        }
        if (closing()) return true;
        platform::Sleep(1);
    }
}

// The fields of a reply that begins "OK" or "NG" and has a second field;
// false for any other reply. An "NG" without a text is no valid reply
// either: an empty result would read as success.
bool SplitReply(const char* reply, int32_t charset, std::vector<std::string>& fields) {
    SplitStringSimple(reply, fields, ",", charset);
    if (fields.size() < 2) return false;
    return fields[0] == "OK" || (fields[0] == "NG" && !fields[1].empty());
}

}  // namespace

// The local file, the request made of it and the server's replies are as
// large as they are: an exchange whose memory cannot be had fails as one that
// broke off, its sockets gone (an unfinished download with them).
std::string CSaveData::Unison(const std::string& file, const std::string& server, const std::string& appname,
                              const std::string& id, const std::string& pass, std::string* detail) try {
    std::string unused;
    std::string& said = detail != nullptr ? *detail : unused;
    said.clear();
    const int32_t charset = m_engine->GetCharset();
    // The password must not go out unencrypted to another scheme, and nothing here speaks TLS.
    const CUrl serverUrl(server);
    if (ToLowerMultibyte(serverUrl.GetScheme(), charset) != "http://") return m_engine->Utf8ToScript(kConnectFailed);
    // The file may be written by name in the save folder: refused at once
    // when no writer may take the name.
    const std::string refusal = CheckWrittenName(GetSaveFolder(), file, charset, WrittenBytes::kFromOutside);
    if (!refusal.empty()) {
        said = "the file name is refused, since " + refusal;
        return m_engine->Utf8ToScript(WrittenNameMessage(file, charset));
    }

    // The exchange runs inside the tag: the window is kept answering, and a
    // close or a signal ends the exchange as it would end a busy script.
    const uint32_t start = GetTickMilliseconds();
    uint32_t lastLook = start;
    bool closed = false;
    const auto closing = [this, &lastLook, &closed] { return closed = m_engine->IsCloseWaiting(lastLook); };
    const auto open = [&](const CUrl& url) {
        return NewSocket(url, charset, m_unisonStallLimit, m_unisonDeadline, start);
    };
    // What went wrong, for the log line; the script gets the message alone.
    const auto failed = [&](const CHttpSocket& socket, const char* message) {
        said = closed ? "stopped: the game is closing" : socket.GetFailureText();
        // The server's name is looked up while the request waits to go out: a
        // name not found is no server to connect to, as it was at the start.
        if (socket.GetFailureSite() == CHttpSocket::kSiteResolve) message = kConnectFailed;
        return m_engine->Utf8ToScript(message);
    };

    const std::string baseName = CFileName(file).GetFileName();
    const std::string values = "&appname=" + EncodeEveryByte(appname) + "&id=" + EncodeEveryByte(id) +
                               "&pass=" + EncodeEveryByte(pass) + "&filename=" + EncodeEveryByte(baseName);

    // Information: the server's time stamp of its copy.
    std::unique_ptr<char[]> reply;
    const CUrl infoUrl(server + "?mode=info" + values);
    auto socket = open(infoUrl);
    if (socket->StartGet(infoUrl.GetRequestTarget())) return failed(*socket, kConnectFailed);
    if (Poll(*socket, closing, reply)) return failed(*socket, kCommunicationFailed);
    socket.reset();
    std::vector<std::string> fields;
    if (!SplitReply(reply.get(), charset, fields)) return m_engine->Utf8ToScript(kBadInformationReply);
    if (fields[0] == "NG") return fields[1];
    const int64_t serverTime = std::strtoll(fields[1].c_str(), nullptr, 10);
    const int64_t localTime = GetFileLocalTime(InSaveFolder(file), nullptr, charset);

    if (serverTime > localTime) {
        // The client writes beside the file and renames over it only when
        // the whole body is there, so a failed download keeps the old save.
        const CUrl downUrl(server + "?mode=down" + values);
        socket = open(downUrl);
        socket->SetDownloadFolder(GetSaveFolder());
        socket->SetDownloadFile(file);
        if (socket->StartGet(downUrl.GetRequestTarget())) return failed(*socket, kConnectFailed);
        if (Poll(*socket, closing, reply)) return failed(*socket, kCommunicationFailed);
        return "";
    }
    if (serverTime == localTime) return "";

    // Upload: the local file, from the save folder first, then the packs.
    std::vector<uint8_t> bytes;
    if (ReadSaveFile(file, charset, bytes)) return m_engine->Utf8ToScript(kCannotOpen);
    auto content = std::make_shared<CMemory>(static_cast<uint32_t>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), content->GetData());
    const auto textPart = [](const std::string& name, const std::string& body) {
        return std::make_shared<CMimeMultiPart>("Content-Disposition: form-data; name=\"" + name + "\"", body);
    };
    const CMimeMultiPart::Parts parts = {
        textPart("mode", "up"),
        textPart("appname", appname),
        textPart("id", id),
        textPart("pass", pass),
        textPart("filename", baseName),
        textPart("filetime", std::to_string(localTime)),
        CMimeMultiPart::Create("Content-Disposition: form-data; name=\"file\"; filename=\"" + file +
                                   "\"\r\nContent-Type: application/octet-stream",
                               std::move(content)),
    };
    CBinaryStream stream;
    const std::string boundary = CMimeMultiPart::WriteBody(stream, parts);
    const std::shared_ptr<CMemory> body = stream.Flatten();
    socket = open(serverUrl);
    socket->SetRequestHeaders({{"Content-Type", "multipart/form-data; boundary=" + boundary}});
    if (socket->SendRequest(serverUrl.GetRequestTarget(), reinterpret_cast<const char*>(body->GetData()),
                            body->GetLength()))
        return failed(*socket, kConnectFailed);
    if (Poll(*socket, closing, reply)) return failed(*socket, kCommunicationFailed);
    fields.clear();
    if (!SplitReply(reply.get(), charset, fields)) return m_engine->Utf8ToScript(kBadUploadReply);
    return fields[0] == "NG" ? fields[1] : "";
} catch (const std::bad_alloc&) {
    if (detail != nullptr) *detail = "there is not enough memory for the exchange";
    return m_engine->Utf8ToScript(kCommunicationFailed);
}

}  // namespace velmora
