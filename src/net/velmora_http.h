// The request of the "httpget" and "httppost" tags: one non-blocking HTTP
// request that the per-frame update drives while the script waits in run
// state 8; its status and body (or error text) go into the variables the tag
// names, and then the tag's event runs.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "net/http_socket.h"
#include "resources/script_block.h"

namespace velmora {

class IHttpEngine;

class CVelmoraHttp {
public:
    // Result codes besides an HTTP status.
    enum : int32_t { kSendFailed = -1, kFlushFailed = -2, kReceiveFailed = -3 };
    // A request ends with kFlushFailed or kReceiveFailed when no byte has
    // moved for the stall limit, or when it is not done by the deadline
    // (milliseconds): a silent or trickling server must not hold the script.
    static constexpr uint32_t kStallLimit = 30000;
    static constexpr uint32_t kDeadline = 600000;

    explicit CVelmoraHttp(IHttpEngine* engine);
    virtual ~CVelmoraHttp();

    // Starts the tag's request. True when one is already pending (the tag is
    // then ignored); false otherwise, also when it failed at once (the
    // failure is then in the variables).
    [[nodiscard]] bool Request(const CScriptBlock& tag);
    bool IsPending() const { return m_request != nullptr; }
    // One non-waiting step of the pending request; true when none is pending.
    [[nodiscard]] virtual bool Poll();
    // Drops the pending request without storing a result; an unfinished
    // download leaves the old file as it was.
    virtual void Cancel();
    // Stores the code and text (a body up to its first NUL) in the tag's
    // variables, then dispatches the tag as an event; the dispatch result. A
    // body whose variable cannot get its memory is stored as a failure to
    // receive, with the pending request's reason.
    bool SetResult(int32_t code, const char* text);
    // The bounds of the requests started from now on.
    void SetTimeOuts(uint32_t stallMilliseconds, uint32_t deadlineMilliseconds) {
        m_stallLimit = stallMilliseconds;
        m_deadline = deadlineMilliseconds;
    }

private:
    [[nodiscard]] bool StartPost(const std::string& target, CHttpSocket::Headers& headers);  // true on failure
    void StoreResult(int32_t code, const char* text);  // SetResult's variables

    IHttpEngine* m_engine;
    std::shared_ptr<CHttpSocket> m_request;  // null when none is pending
    CScriptBlock m_tag;                      // the tag served last
    uint32_t m_stallLimit = kStallLimit;
    uint32_t m_deadline = kDeadline;
};

}  // namespace velmora
