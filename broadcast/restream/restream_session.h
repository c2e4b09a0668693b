#pragma once
// The client side of the restream backend's session protocol, as the engine's restream mode
// drives it: RestreamStartSession (HTTPS session start, then the TLS WebSocket and
// "session.connect"), RestreamCreate at once after it, RestreamAddDestination and
// RestreamRemoveDestination per output, RestreamDestroy at the end. Each returns 0 on success and
// -1 on failure. The waits poll in 10 ms steps on the session record's clock (restreaming.h):
// 1000 ms for the client and 5000 ms for the connection at the start, 5000 ms for the ingest URL
// after "restreaming.create". Answers to the destination commands arrive later on the client's I/O
// thread, which reports the outputs' states with EngineReportState. Any thread may call these;
// the engine calls them one at a time.
#include <memory>
#include <string>

namespace bcast {

class restreaming;
namespace wss {
class client;
}

int RestreamStartSession(const std::string& url);
// An empty `name` becomes the decimal text of a new command id, handed back through `name`.
int RestreamCreate(std::string& name);
// Sends "session.destroy" when the session is connected; the client then closes the connection
// itself unless the backend has done so within 2 s.
int RestreamDestroy();
// -1 when no client exists or the command could not be sent (the connection is gone).
int RestreamAddDestination(const std::string& url, const std::string& name, const std::string& type,
                           const std::string& transcode);
int RestreamRemoveDestination(const std::string& name);

// The session's client work: builds a client for the address, makes it the record's client and
// starts connecting it. The protocol then runs on the client's own I/O thread, which ends once the
// connection is closed or could not be opened.
void RestreamClientThread(restreaming& record, const std::string& address);

}  // namespace bcast
