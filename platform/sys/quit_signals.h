#pragma once
// SIGTERM and SIGINT turned into one ordinary call. The signal handler only writes a byte into a
// pipe; a thread of our own reads it and calls `onQuit` there, so the call may take locks, post to
// the GUI thread and log, wherever the rest of the program is waiting at that moment.
//
//   platform::sys::QuitSignals signals([] { app.RequestQuit(); });  // watched while it lives
//
// Only the first signal calls `onQuit`; later ones are read and change nothing. One object per
// process; the handlers stay installed after it ends, and signals then do nothing.
#include <functional>

#include "platform/sys/thread.h"

namespace platform::sys {

class QuitSignals {
public:
    explicit QuitSignals(std::function<void()> onQuit);
    ~QuitSignals();  // stops the watcher within a bounded wait
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

private:
    Thread watcher_;
};

}  // namespace platform::sys
