// The request object of the "httpget" and "httppost" tags. The HTTP client
// comes with the network subsystem: until then no request is ever pending.
#pragma once

namespace velmora {

class CVelmora;

class CVelmoraHttp {
public:
    explicit CVelmoraHttp(CVelmora* engine);
    virtual ~CVelmoraHttp();
    // One non-waiting step of the pending request; true when none is pending
    // any more (its results are then in the script's variables).
    [[nodiscard]] virtual bool Poll();
    virtual void Cancel();  // drops the pending request's socket: the request ends at once
};

}  // namespace velmora
