#include "platform/sys/quit_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace platform::sys {

namespace {

constexpr uint32_t kStopCheckMs = 100;
constexpr uint32_t kJoinMs = 1000;

// Written by the handler, read by the watcher; made once and kept for the process's life, so a
// late signal never writes into a closed descriptor.
int g_pipe[2] = {-1, -1};
std::atomic<bool> g_received{false};

void OnSignal(int) {
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a pending quit.
    if (g_pipe[1] >= 0 && write(g_pipe[1], &byte, 1) < 0) errno = saved;
    errno = saved;
}

bool OpenPipeOnce() {
    static const bool opened = pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) == 0;
    return opened;
}

void InstallHandlers() {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// True when a byte was read; the rest of a burst goes too.
bool ReadSignals() {
    char bytes[64];
    bool any = false;
    while (read(g_pipe[0], bytes, sizeof bytes) > 0) any = true;
    return any;
}

}  // namespace

QuitSignals::QuitSignals(std::function<void()> onQuit) {
    if (!OpenPipeOnce()) return;
    InstallHandlers();
    watcher_.Start("Quit signals", [onQuit = std::move(onQuit)](const StopToken& stop) {
        pollfd readable{g_pipe[0], POLLIN, 0};
        while (!stop.StopRequested()) {
            if (poll(&readable, 1, kStopCheckMs) <= 0 || !ReadSignals()) continue;
            if (!g_received.exchange(true) && onQuit) onQuit();
        }
    });
}

QuitSignals::~QuitSignals() { watcher_.StopAndJoin(kJoinMs); }

}  // namespace platform::sys
