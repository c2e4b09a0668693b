/*
 * Carries DevTools commands out through one descriptor and answers and events in through another.
 * A sender files its reply handler under a fresh id and then writes the bytes; the reader thread
 * frames and parses what arrives, passes events on and runs the handler filed under an answer's
 * id. Failures meet in Break, where the first caller marks the connection broken and fails every
 * command still waiting. One lock guards the table and the broken state, another the write end;
 * they are never nested, and handlers run with neither held, so a handler may send again.
 */
#include "platform/web/devtools_connection.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/sys/clock.h"
#include "platform/sys/debug_output.h"
#include "platform/sys/event.h"

namespace platform::web {

namespace {

// A write that Chromium does not take within this long means it no longer reads its pipe.
constexpr int64_t kWriteBoundNs = 5'000'000'000;
constexpr size_t kReadChunk = 256 * 1024;
constexpr uint32_t kReaderStopBoundMs = 2000;

}  // namespace

struct DevToolsConnection::State {
    State(int readFd, int writeFd, EventHandler onEvent, BrokenHandler onBroken, size_t maxMessage)
        : readFd(readFd), writeFd(writeFd), onEvent(std::move(onEvent)), onBroken(std::move(onBroken)),
          maxMessage(maxMessage), framer(maxMessage) {}
    // Close leaves -1 behind for each end it closed, so only what it left open is closed here,
    // such as the read end of a reader that outlived its bound.
    ~State() {
        if (readFd >= 0) close(readFd);
        if (writeFd >= 0) close(writeFd);
    }

    void ReadLoop(const sys::StopToken& stop);
    void HandleMessage(std::string&& text);
    // Empty when every byte went out, else why not.
    std::string WriteAll(const std::string& bytes);
    void Break(const std::string& why, bool tell);
    // Registers `done` under a new id and writes the command; the id, or 0 when refused.
    int64_t Send(std::string_view method, const Json& params, std::string_view sessionId, ReplyHandler done);

    int readFd;   // the reader's; closed by Close once the reader has ended
    int writeFd;  // under writeLock
    const EventHandler onEvent;
    const BrokenHandler onBroken;
    // Kept beside the framer's own limit for the text of the failure message.
    const size_t maxMessage;
    PipeFramer framer;  // reader thread only

    std::mutex writeLock;  // one command at a time on the pipe

    std::mutex lock;  // guards what follows
    int64_t nextId = 1;
    // Reply handlers by command id. Whoever removes an entry under the lock (an answer, Break or a
    // timed-out Call) alone decides its fate, so a handler never runs twice.
    std::map<int64_t, ReplyHandler> waiting;
    bool broken = false;
    std::string error;
    bool unknownIdNoted = false;
};

// Later calls return at once, so the first reason stays. The flag is set before any handler runs:
// one that sends again is refused instead of waiting for an answer that cannot come. Without
// `tell` nothing is logged and the broken handler stays silent, but waiting commands still fail.
void DevToolsConnection::State::Break(const std::string& why, bool tell) {
    std::map<int64_t, ReplyHandler> failed;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (broken) return;
        broken = true;
        error = why;
        failed.swap(waiting);
    }
    if (tell) sys::DebugOutput("DevTools pipe: " + why + "\n");
    for (auto& [id, done] : failed) {
        if (done) done(DevToolsReply{false, {}, why});
    }
    if (tell && onBroken) onBroken(why);
}

void DevToolsConnection::State::ReadLoop(const sys::StopToken& stop) {
    std::vector<char> buffer(kReadChunk);
    const auto deliver = [this](std::string&& text) { HandleMessage(std::move(text)); };
    for (;;) {
        // No timeout is needed: the stop event is polled beside the pipe, so a stop request wakes
        // a reader that has nothing to read.
        pollfd fds[2] = {{readFd, POLLIN, 0}, {stop.StopEvent().PollFd(), POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            Break(std::string("waiting on the pipe failed: ") + std::strerror(errno), true);
            return;
        }
        // Checked before the read, so bytes still in the pipe at a stop are dropped.
        if (stop.StopRequested()) return;
        const ssize_t got = read(readFd, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            Break(std::string("reading the pipe failed: ") + std::strerror(errno), true);
            return;
        }
        if (got == 0) {
            Break("Chromium closed its end of the pipe", true);
            return;
        }
        if (!framer.Feed(buffer.data(), static_cast<size_t>(got), deliver)) {
            Break("Chromium sent a message larger than " + std::to_string(maxMessage) + " bytes", true);
            return;
        }
        {
            std::lock_guard<std::mutex> guard(lock);
            // A message just delivered, or a failed write on another thread, may have broken the
            // connection; nothing more is read then.
            if (broken) return;
        }
    }
}

void DevToolsConnection::State::HandleMessage(std::string&& text) {
    {
        std::lock_guard<std::mutex> guard(lock);
        // One read can bring several messages. Once one of them broke the connection, the rest are
        // dropped here.
        if (broken) return;
    }
    std::optional<DevToolsMessage> message = ParseDevToolsMessage(text);
    if (!message) {
        Break("Chromium sent a message that is not DevTools JSON", true);
        return;
    }
    if (message->kind == DevToolsMessage::Kind::kEvent) {
        if (onEvent) onEvent(std::move(*message));
        return;
    }
    ReplyHandler done;
    bool noteUnknown = false;
    {
        std::lock_guard<std::mutex> guard(lock);
        // Handler and entry are taken in one locked step, so a Call timing out at this moment
        // finds its id gone and knows that the answer is on its way. The reverse case, an answer
        // arriving after Call gave up, ends as an unknown id.
        const auto found = waiting.find(message->id);
        if (found == waiting.end()) {
            noteUnknown = !unknownIdNoted;
            unknownIdNoted = true;
        } else {
            done = std::move(found->second);
            waiting.erase(found);
        }
    }
    if (noteUnknown)
        sys::DebugOutput("DevTools pipe: answer to unknown command " + std::to_string(message->id) +
                         " ignored (further ones silently)\n");
    if (done) {
        if (message->error.empty())
            done(DevToolsReply{true, std::move(message->result), {}});
        else
            done(DevToolsReply{false, {}, std::move(message->error)});
    }
}

// The lock is held until the whole command is out, so two commands never mix their bytes. The
// deadline covers the whole command and is not renewed by partial progress, though it is looked at
// only when the pipe takes nothing.
std::string DevToolsConnection::State::WriteAll(const std::string& bytes) {
    std::lock_guard<std::mutex> guard(writeLock);
    if (writeFd < 0) return "the connection was closed";
    const int64_t deadline = sys::MonotonicNs() + kWriteBoundNs;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = send(writeFd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (put > 0) {
            done += static_cast<size_t>(put);
            continue;
        }
        if (put < 0 && errno == EINTR) continue;
        if (put < 0 && errno != EAGAIN) return std::string("writing the pipe failed: ") + std::strerror(errno);
        const int64_t left = deadline - sys::MonotonicNs();
        if (left <= 0) return "Chromium stopped reading its pipe";
        pollfd fd = {writeFd, POLLOUT, 0};
        // Rounded up to whole milliseconds: with 400,000 ns left the division gives 0, and a wait
        // of 0 would spin until the deadline. The result is not needed, as the loop tries to send
        // again and checks the time itself.
        poll(&fd, 1, static_cast<int>(left / 1'000'000) + 1);
    }
    return {};
}

DevToolsConnection::DevToolsConnection(int readFd, int writeFd, EventHandler onEvent, BrokenHandler onBroken,
                                       size_t maxMessage)
    : state_(std::make_shared<State>(readFd, writeFd, std::move(onEvent), std::move(onBroken), maxMessage)) {
    // Writes must never block for good: a stalled pipe breaks the connection instead.
    const int flags = fcntl(writeFd, F_GETFL);
    if (flags >= 0) fcntl(writeFd, F_SETFL, flags | O_NONBLOCK);
}

DevToolsConnection::~DevToolsConnection() { Close(); }

bool DevToolsConnection::Start() {
    std::shared_ptr<State> state = state_;
    return reader_.Start("devtools pipe", [state](const sys::StopToken& stop) { state->ReadLoop(stop); });
}

// The handler is filed before the write because the answer may reach the reader thread before
// WriteAll returns. Ids start at 1, which leaves 0 free to mean refused.
int64_t DevToolsConnection::State::Send(std::string_view method, const Json& params, std::string_view sessionId,
                                        ReplyHandler done) {
    int64_t id = 0;
    std::string refused;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (broken) {
            refused = error;
        } else {
            id = nextId++;
            // Fire-and-forget commands are awaited too, so that their answers count as known.
            waiting.emplace(id, std::move(done));
        }
    }
    if (id == 0) {
        if (done) done(DevToolsReply{false, {}, refused});
        return 0;
    }
    std::string bytes = DevToolsCommand(id, method, params, sessionId);
    bytes.push_back('\0');
    // Broken outside the write lock: what the failure wakes may send again.
    const std::string failure = WriteAll(bytes);
    if (failure.empty()) return id;
    // Fails this command's handler too, since it is in the table; if another thread broke the
    // connection first, that thread has taken it. Either way it must not be called here.
    Break(failure, true);
    return 0;
}

bool DevToolsConnection::Send(std::string_view method, const Json& params, std::string_view sessionId,
                              ReplyHandler done) {
    return state_->Send(method, params, sessionId, std::move(done)) != 0;
}

DevToolsReply DevToolsConnection::Call(std::string_view method, const Json& params, std::string_view sessionId,
                                       uint32_t timeoutMs) {
    // Shared with the reply handler, which fills it on another thread. The event has to stay set
    // once signalled, because an answer in time passes both waits below.
    struct Waiter {
        sys::Event done{true};
        DevToolsReply reply;
    };
    auto waiter = std::make_shared<Waiter>();
    const int64_t id = state_->Send(method, params, sessionId, [waiter](DevToolsReply&& reply) {
        waiter->reply = std::move(reply);
        waiter->done.Set();
    });
    if (id != 0 && !waiter->done.Wait(timeoutMs)) {
        bool forgotten = false;
        {
            // Erasing decides the race at the timeout: 1 removed means no handler will run and the
            // timeout is reported, 0 means a thread already holds the handler and the untimed wait
            // below is short of only its run.
            std::lock_guard<std::mutex> guard(state_->lock);
            forgotten = state_->waiting.erase(id) > 0;
        }
        // Not forgotten: its answer is being handed over right now.
        if (forgotten)
            return DevToolsReply{false, {}, "no answer to " + std::string(method) + " within " +
                                                std::to_string(timeoutMs) + " ms"};
    }
    // A refused send has already handed its failure over.
    waiter->done.Wait();
    return std::move(waiter->reply);
}

// The reader is stopped first, so that its descriptor is not closed while it polls. Break then
// refuses new commands, and the write lock makes Close wait for a write in progress before the
// descriptor goes.
void DevToolsConnection::Close() {
    reader_.RequestStop();
    const bool readerEnded = reader_.Join(kReaderStopBoundMs);
    state_->Break("the connection was closed", false);
    std::lock_guard<std::mutex> guard(state_->writeLock);
    if (state_->writeFd >= 0) close(state_->writeFd);
    // The destructor calls Close again after an explicit one; -1 keeps it from closing a number
    // that may since belong to another file.
    state_->writeFd = -1;
    // A reader past its bound still polls its end; it closes with the state.
    if (readerEnded && state_->readFd >= 0) close(state_->readFd);
    if (readerEnded) state_->readFd = -1;
}

// Also true after Close, which breaks the connection silently.
bool DevToolsConnection::Broken() const {
    std::lock_guard<std::mutex> guard(state_->lock);
    return state_->broken;
}

// The first reason the connection broke, empty while it works.
std::string DevToolsConnection::Error() const {
    std::lock_guard<std::mutex> guard(state_->lock);
    return state_->error;
}

}  // namespace platform::web
