#pragma once
// The restream session record: one per process, alive for the whole run. It keeps what the
// backend's session-start answer gave (the WebSocket address, session id and token), the client of
// the current session and the name of the last "restreaming.create". The session operations
// (restream_session.h) fill and read it; any thread may, under `lock`.
#include <memory>
#include <mutex>
#include <string>

namespace platform::sys {
class IClock;
}

namespace bcast {

namespace wss {
class client;
}

class restreaming {
public:
    class command;  // restreaming_command.h

    virtual ~restreaming() = default;

    // The current session's client (empty before the first session), a reference of the caller's own.
    std::shared_ptr<wss::client> Client();

    std::mutex lock;  // every field below
    std::string wsApi;
    std::string sessionId;
    std::string token;  // a credential: written nowhere but into "session.connect"
    std::shared_ptr<wss::client> client;
    std::string name;
    // Where the backend's TLS certificates are checked: empty = the system store. Tests name their
    // own CA here; verification itself is never off.
    std::string caFile;
    // The clock the session operations' waits run on (the system clock unless a test sets another).
    platform::sys::IClock* clock = nullptr;
};

restreaming& Restreaming();

}  // namespace bcast
