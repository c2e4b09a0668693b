#pragma once
// Commands, answers and events over Chromium's DevTools pipe (the "--remote-debugging-pipe"
// flavour: NUL-terminated JSON both ways). Both ends are stream sockets (socketpair), which
// Chromium reads and writes like pipes, so that writing to a Chromium that has gone raises no
// SIGPIPE. A reader thread cuts the
// incoming bytes into messages: answers complete the command they belong to, events go to the
// event handler, both on the reader thread. Writes happen on the caller's thread under a lock.
//
// The connection breaks, once and for good, when Chromium closes its end, a read or write fails
// or stalls, or a message is oversized or no DevTools message at all; the broken handler is told
// why (on the thread that saw it) and every command still waiting fails with that text.
// Answers to unknown ids are ignored and noted once (platform::sys::DebugOutput).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/sys/thread.h"
#include "platform/web/devtools_framing.h"
#include "platform/web/devtools_message.h"

namespace platform::web {

struct DevToolsReply {
    bool ok = false;
    Json result;        // the result object when ok
    std::string error;  // why not, when not ok
};

class DevToolsConnection {
public:
    using EventHandler = std::function<void(DevToolsMessage&&)>;
    using BrokenHandler = std::function<void(const std::string& why)>;
    using ReplyHandler = std::function<void(DevToolsReply&&)>;

    // Takes both descriptors (closed by Close or the destructor). `maxMessage` bounds one
    // incoming message.
    DevToolsConnection(int readFd, int writeFd, EventHandler onEvent, BrokenHandler onBroken,
                       size_t maxMessage = kMaxDevToolsMessage);
    ~DevToolsConnection();
    DevToolsConnection(const DevToolsConnection&) = delete;
    DevToolsConnection& operator=(const DevToolsConnection&) = delete;

    // Starts the reader thread; false when it could not be started.
    bool Start();
    // Sends a command. `done`, when given, gets the answer (or the failure of a connection that
    // breaks first) on the reader thread or, for a refused send, at once. False when the
    // connection is broken or the write failed.
    bool Send(std::string_view method, const Json& params, std::string_view sessionId, ReplyHandler done = {});
    // Sends a command and waits up to `timeoutMs` for its answer. Never call it from the reader
    // thread (an event handler): its answer could not arrive.
    DevToolsReply Call(std::string_view method, const Json& params, std::string_view sessionId, uint32_t timeoutMs);
    // Stops the reader (bounded), closes both ends and fails what still waits. The broken
    // handler is not called for a close.
    void Close();

    bool Broken() const;
    std::string Error() const;

private:
    // Everything the reader thread touches, shared with it, so that a reader detached after its
    // bound never reaches freed memory; the descriptors close when the last owner lets go.
    struct State;
    std::shared_ptr<State> state_;
    sys::Thread reader_;
};

}  // namespace platform::web
